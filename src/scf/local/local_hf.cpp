// The local sparse SCF drivers ri_EHF and le2_EHF (local_hf.hpp).
//
// One iteration: localise the occupied orbitals (centroid criterion), the
// densities, the Coulomb matrix, then per spin the chain of sparse records
// (half transform by basis block, per orbital, gathered on the owner, to
// the local occupied orbitals) and the fitted exchange from it in "no"
// form, completed to a Fock matrix over the local orbitals (FnoSno: exact
// on their rows, which is all the energy and the orbital gradient read);
// the last iteration builds the full exchange matrix, since it diagonalises
// for canonical orbitals. A restricted open shell takes its beta exchange
// over the doubly occupied local orbitals, the first nb of the localised
// set (the two shells are localised apart, so the first nb span them).
// Records are freed newest first: the store frees only its newest record.
// Tests: tests/decks/scf/ril*.in (against RIHF with the thresholds at 0 and
// within them at the defaults, 1 to 4 processes) and
// tests/decks/scf/local_gradient_differences.py.
#include "scf/local/local_hf.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "scf/kernels/centroid_localisation.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/record_arithmetic.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/local/local_exchange.hpp"
#include "scf/local/pair_fit_blocks.hpp"
#include "scf/local/records.hpp"
#include "scf/local/sparse_orbital_transforms.hpp"
#include "scf/local/sparse_sorts.hpp"
#include "scf/local/sparse_transforms.hpp"
#include "scf/ri/fit_coulomb.hpp"
#include "scf/ri/fitted_exchange.hpp"

namespace qv {

namespace {

using local_rec::Chain;

constexpr double kStepLimit = 0.25;  // radians
constexpr double kShift = 0.25;      // smallest preconditioner denominator
constexpr const char* kCoulomb = "Coulomb";
constexpr const char* kExchange = "Exchange";
constexpr const char* kRobustCoulomb = "Coulomb Matrix";
constexpr const char* kScf = "SCF Equations";

struct Shape {
  const LocalScf& s;
  bool closed() const { return s.restricted != 0 && s.na == s.nb; }
  bool rohf() const { return s.restricted != 0 && s.na != s.nb; }
  bool uhf() const { return s.restricted == 0; }
  const char* beta() const { return uhf() ? s.Cb : s.Ca; }
  // The local orbitals of the beta exchange.
  const char* local_beta() const { return uhf() ? local_rec::kLocCb : local_rec::kLocCa; }
};

// The transforms of one chain, up to the orbital-listed blocks.
void transform_chain(const Chain& c, const char* index, const char* values, const char* orbitals, int no, double tau,
                     bool pair_fit) {
  if (pair_fit)
    le_QmnnCno(c.half, c.half_index, values, index, orbitals, 0, tau, no);
  else
    le_RmnnCno(c.half, c.half_index, values, index, orbitals, 0, tau, no);
  le_Rmon_sort(c.local, c.local_index, c.half, c.half_index);
  le_Rmno_sort(c.owned, c.owned_index, c.local, c.local_index);
  le_RmnoCnv(c.pair, c.pair_index, c.owned, c.owned_index, orbitals, 0, tau, no);
}

// The fitted exchange of one chain: -V^-1 (m|v o), Koo, EK, -K C in "no" form.
void exchange_chain(const Chain& c, const LocalScf& s, HeldMetric& metric, const char* Koo, const char* no_form) {
  ri_EKoo(c.pair, c.exchange, c.pair_index, metric, Koo, s.ex);
  le_RmnoYnv(c.exchange, c.pair_index, c.owned, c.owned_index, no_form, 0, 0);
}

void free_transforms(const Chain& c) {
  for (const char* r : {c.pair, c.pair_index, c.owned, c.owned_index, c.local, c.local_index, c.half, c.half_index})
    disk_free(r);
}

void localise(const Shape& r) {
  const LocalScf& s = r.s;
  if (r.rohf()) {
    // The doubly and the singly occupied shell apart: each stays a shell.
    if (s.nb > 0) localCno(local_rec::kLocCa, nullptr, s.Ca, s.Sxyz, 0, s.nb, s.n);
    localCno(local_rec::kLocCa, nullptr, s.Ca, s.Sxyz, s.nb, s.na - s.nb, s.n);
  } else {
    localCno(local_rec::kLocCa, nullptr, s.Ca, s.Sxyz, 0, s.na, s.n);
    if (r.uhf() && s.nb > 0) localCno(local_rec::kLocCb, nullptr, s.Cb, s.Sxyz, 0, s.nb, s.n);
  }
  scfDnn(s.Da, nullptr, s.Ca, s.n, s.na);
  if (!r.closed()) scfDnn(s.Db, nullptr, r.beta(), s.n, s.nb);
}

void canonical(const Shape& r) {
  const LocalScf& s = r.s;
  if (r.closed()) {
    diagFnn(s.Fa, s.Fa, s.Ca, s.ea, nullptr, s.n, s.na, 0);
  } else if (r.rohf()) {
    diagFnn(s.Fa, s.Fb, s.Ca, s.ea, nullptr, s.n, s.nb, s.na - s.nb);
  } else {
    diagFnn(s.Fa, s.Fa, s.Ca, s.ea, nullptr, s.n, s.na, 0);
    diagFnn(s.Fb, s.Fb, s.Cb, s.eb, nullptr, s.n, s.nb, 0);
  }
}

// The robust Coulomb matrix J = (mu nu|d) + C (w - V d), d = C^T D and w =
// (m|D), in the first half of "Fnn" (the second half scratch).
void robust_coulomb(const LocalScf& s) {
  using namespace local_rec;
  timer(kRobustCoulomb, '-');
  riVmnnDnn(s.index, s.values, s.D, kRobustV, 1);
  le_CmnnDnn(s.pair_index, s.pair_blocks, s.D, kRobustD, 1);
  le_VmmDm(s.metric, kRobustD, kRobustV, s.nfit, 1, -1.0, 1.0);
  le_CmnnDm(s.pair_index, s.pair_blocks, kRobustJ, kRobustV, 1);
  const int64_t np = packed_size(s.n);
  if (master) disk_copy(kRobustJ, kRobustJ, 8 * np, 0, 8 * np);
  riVmnnDm(s.index, s.values, kRobustJ, kRobustD, 1);
  if (master) add_Xn(kRobustJ, kRobustJ, kRobustJ, 0, 0, np, 1.0, 1.0, np);
  timer(kRobustCoulomb, '+');
}

// Master: the run records, in the order they are freed in reverse.
void allocate_run(const LocalScf& s, int64_t P, bool robust) {
  if (!master) return;
  using namespace local_rec;
  const int64_t no = std::max(s.na, 1), n = s.n, R = std::max<int64_t>(P, 1);
  disk_alloc(kLocCa, 8 * no * n);
  disk_alloc(kLocCb, 8 * no * n);
  if (robust) disk_alloc(kRobustJ, 8 * 2 * packed_size(s.n));
  disk_alloc(kFna, 8 * no * n);
  disk_alloc(kFnb, 8 * no * n);
  disk_alloc(hf::kScfG, 8 * 3 * R);
  disk_alloc(hf::kScfX, 8 * R);
  disk_alloc(hf::kScfZ, 8 * (2 * int64_t{std::max(s.iterations, 0)} + 1) * R);
  if (robust) {
    disk_alloc(kRobustD, 8 * int64_t{s.nfit});
    disk_alloc(kRobustV, 8 * int64_t{s.nfit});
  } else {
    disk_alloc(kQna, 8 * no * n);
    disk_alloc(kQnb, 8 * no * n);
  }
}

void free_run(bool robust) {
  if (!master) return;
  using namespace local_rec;
  if (robust) {
    disk_free(kRobustV);
    disk_free(kRobustD);
  } else {
    disk_free(kQnb);
    disk_free(kQna);
  }
  for (const char* r : {hf::kScfZ, hf::kScfX, hf::kScfG, kFnb, kFna}) disk_free(r);
  if (robust) disk_free(kRobustJ);
  disk_free(kLocCb);
  disk_free(kLocCa);
}

void free_iteration(const Shape& r, bool robust) {
  using namespace local_rec;
  if (robust) {
    disk_free(kPairChainA.exchange);
    disk_free(kExactChainA.exchange);
    free_transforms(kExactChainA);
    free_transforms(kPairChainA);
    return;
  }
  if (!r.closed()) disk_free(kChainB.exchange);
  disk_free(kChainA.exchange);
  if (!r.closed()) free_transforms(kChainB);
  free_transforms(kChainA);
}

// The exchange records of one iteration: Fa (Fb) -K over the local
// orbitals, in full in the last iteration (plain form, over the held
// inverse metric).
void exchange(const Shape& r, bool robust, bool last, bool& held, HeldMetric& metric) {
  const LocalScf& s = r.s;
  using namespace local_rec;
  timer(robust ? kRobustCoulomb : kExchange, '-');
  if (robust) {
    if (held) free_iteration(r, robust);
    transform_chain(kPairChainA, s.pair_index, s.pair_blocks, kLocCa, s.na, s.tau, true);
    transform_chain(kExactChainA, s.index, s.values, kLocCa, s.na, s.tau, false);
    le_EKoo(kExactChainA.pair, kExactChainA.exchange, kExactChainA.pair_index, kPairChainA.pair,
            kPairChainA.exchange, kPairChainA.pair_index, s.metric, s.ex);
    le_RmnoYnv(kExactChainA.exchange, kExactChainA.pair_index, kExactChainA.owned, kExactChainA.owned_index, kFna, 0,
               0);
    le_RmnoYnv(kPairChainA.exchange, kPairChainA.pair_index, kPairChainA.owned, kPairChainA.owned_index, kFna, 0, 1);
    timer(kRobustCoulomb, '+');
    FnoSno(s.Fa, s.S, kFna, kLocCa, s.n, s.na);
    held = true;
    return;
  }
  if (held) free_iteration(r, robust);
  if (r.closed()) le_Qno(kQna, s.estimates, kLocCa, s.index, s.na);
  transform_chain(kChainA, s.index, s.values, kLocCa, s.na, s.tau, false);
  if (!r.closed()) transform_chain(kChainB, s.index, s.values, r.local_beta(), s.nb, s.tau, false);
  exchange_chain(kChainA, s, metric, kLocEaa, kFna);
  if (!r.closed()) exchange_chain(kChainB, s, metric, kLocEbb, kFnb);
  held = true;
  if (last) {
    ri_FKnn(kChainA.owned, kChainA.owned_index, metric, s.Fa);
    if (!r.closed()) ri_FKnn(kChainB.owned, kChainB.owned_index, metric, s.Fb);
    timer(kExchange, '+');
    return;
  }
  timer(kExchange, '+');
  FnoSno(s.Fa, s.S, kFna, kLocCa, s.n, s.na);
  if (!r.closed()) FnoSno(s.Fb, s.S, kFnb, r.local_beta(), s.n, s.nb);
}

// The closed-shell gradient densities of the last iteration: the exchange
// blocks become b (X + delta_vo d) with PMM, and go back through the
// chain to the layout of the stored integrals, over the stored values.
void gradient_densities(const LocalScf& s) {
  using namespace local_rec;
  const Chain& c = kChainA;
  ri_PJKmoo(c.exchange, c.pair_index, s.PMM, kFitDensity, 1.0, 2.0);
  le_PmvoCnv(c.exchange, c.pair_index, c.owned, c.owned_index, kLocCa, 0);
  le_Pmno_sort(c.owned, c.owned_index, c.local, c.local_index);
  le_Pmon_sort(c.local, c.local_index, c.half, c.half_index);
  le_PmonCno(c.half, c.half_index, s.values, s.index, kLocCa, 0);
}

double solve(const LocalScf& s, bool robust) {
  const Shape r{s};
  for (const char* t : {kCoulomb, kExchange, kRobustCoulomb, kScf}) timer(t, '0');
  timer(kScf, '-');
  orthCnn(s.S, s.Ca, s.n);
  if (r.uhf()) orthCnn(s.S, s.Cb, s.n);
  const int64_t P = rotation_count(s.n, s.na, s.nb, s.restricted);
  allocate_run(s, P, robust);
  if (master) {
    std::printf(robust ? "    HF:\n it.      E        dE    g   x    time\n"
                       : " ri-HF:\n it.      E        dE    g   x    time\n");
    std::fflush(stdout);
  }
  HeldMetric metric = robust ? HeldMetric{} : hold_inverse_metric(s.metric, s.nfit);
  int32_t last = s.iterations < 1 ? 1 : 0, converged = 0;
  int pairs = 0;
  bool held = false;
  double e_prev = 0.0;
  for (int i = 0;;) {
    localise(r);
    if (robust) {
      // D = 2 Da for the Coulomb matrix.
      if (master) add_Xn(s.D, s.Da, s.Da, 0, 0, 0, 1.0, 1.0, packed_size(s.n));
      robust_coulomb(s);
    } else {
      timer(kCoulomb, '-');
      riFJmnn(s.FJ, s.Da, r.closed() ? s.Da : s.Db, s.index, s.values, s.metric, local_rec::kFitDensity);
      timer(kCoulomb, '+');
    }
    exchange(r, robust, last != 0, held, metric);
    scfEnn(s.H, nullptr, robust ? local_rec::kRobustJ : s.FJ, s.Fa, s.Fb, s.Fa, 1.0, s.Fb, s.Da,
           r.closed() ? s.Da : s.Db, s.D, s.enn, s.e1, s.ej, s.ex, s.e, s.n, r.closed() ? 1 : 0);
    if (i == 0 || last != 0) {
      canonical(r);
      scfAvo(hf::kScfZ, nullptr, s.ea, s.eb, 0, s.n, kShift, s.na, s.nb, s.restricted, 0);
      pairs = 0;
    }
    double g = 0.0;
    scfGvo(hf::kScfG, s.Fa, s.Fb, s.Ca, r.beta(), &g, s.n, 0, s.n, s.na, s.nb, s.restricted);
    mpi_message(&g, 1, kMsgDouble, 0, 'b');
    double x = kStepLimit;
    updatHX(hf::kScfX, hf::kScfG, hf::kScfZ, &x, &pairs, P, i > 0 ? 1 : 0);
    const double t = timer(kScf, 't');
    if (master) {
      std::printf(" %3d%18.10lf%15.10lf%13.8lf%13.8lf%9.1lf\n", i, s.e[0], i > 0 ? s.e[0] - e_prev : 0.0, g, x, t);
      std::fflush(stdout);
      e_prev = s.e[0];
    }
    if (last != 0) break;
    scfXvo(hf::kScfX, s.Ca, r.beta(), s.n, 0, s.n, s.na, s.nb, s.restricted);
    ++i;
    if (master) {
      if (s.threshold > g) {
        std::printf(" converged!\n");
        last = converged = 1;
      } else if (i >= s.iterations) {
        last = 1;
      }
    }
    mpi_message(&last, 1, kMsgInt32, 0, 'b');
  }
  metric = HeldMetric{};  // its memory back before the gradient densities
  mpi_message(&converged, 1, kMsgInt32, 0, 'b');
  if (master) {
    // The run goes on with the last orbitals; the caller's result check
    // reads the flag.
    if (converged == 0) std::printf(" SCF not converged in %d iterations\n", s.iterations);
    std::fflush(stdout);
    if (disk_inquire(hf::kScfConverged) != 0) disk_write_int32(hf::kScfConverged, converged);
  }
  scfWnn(s.W, s.Fa, s.Fb, s.Ca, r.beta(), s.n, s.na, s.nb, s.restricted);
  if (!robust && s.gradient != 0 && r.closed()) gradient_densities(s);
  if (held) free_iteration(r, robust);
  free_run(robust);
  timer(kScf, '+');
  if (robust) {
    timer(kRobustCoulomb, 'r');
  } else {
    timer(kCoulomb, 'r');
    timer(kExchange, 'r');
  }
  return timer(kScf, 'r');
}

}  // namespace

double ri_EHF(const LocalScf& s) { return solve(s, false); }

double le2_EHF(const LocalScf& s) { return solve(s, true); }

}  // namespace qv
