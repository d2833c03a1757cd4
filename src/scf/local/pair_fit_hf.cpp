// The pair-fit SCF drivers le_EHF_n3 and le2_EHF_n3 (pair_fit_hf.hpp).
//
// One pass: the densities of the current orbitals, the Coulomb matrix of
// the total density, the half transforms of the occupied orbitals and the
// exchange, the energy and Fock matrices; then quasi-Newton plane rotations
// with a step limit of 0.25, the orbitals made canonical in the first pass
// and in the last. Plain form: J = C V C^T D and the exchange of the
// pair-fitted (m|mu i). Robust form, with w = (m|mu nu) D and d = C^T D:
// J = (mu nu|d) + C (w - V d), and the exchange of pair_fit_exchange.cpp,
// so that the fitting error enters each term only to second order. Open
// shells take the exchange per spin (a restricted open shell's beta part
// over the first nb orbitals of Ca).
// Tests: tests/decks/scf/le_*.in and le2_*.in (against RIHF on the same fit
// set) and tests/decks/scf/le_gradient_differences.py.
#include "scf/local/pair_fit_hf.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/local/pair_fit_blocks.hpp"
#include "scf/local/records.hpp"
#include "scf/ri/fit_coulomb.hpp"
#include "scf/ri/fitted_exchange.hpp"
#include "scf/ri/gradient_densities.hpp"
#include "scf/ri/mo_transforms.hpp"

namespace qv {

namespace {

constexpr double kStepLimit = 0.25;  // radians
constexpr double kShift = 0.25;      // smallest preconditioner denominator
constexpr const char* kCoulomb = "Coulomb Matrix";
constexpr const char* kHalf = "Transformation (m|nn) -> (m|no)";
constexpr const char* kExchange = "Exchange Matrix";
constexpr const char* kScf = "SCF Equations";
constexpr const char* kOccupied = "Transformation (m|no) -> (m|oo)";
constexpr const char* kBack = "Transformation (m|oo) -> (m|no)";
constexpr const char* kPairs = "Transformation (m|no) -> (m|nn)";

struct Run {
  const PairFitScf& s;
  bool robust;
  bool closed() const { return s.restricted != 0 && s.na == s.nb; }
  bool rohf() const { return s.restricted != 0 && s.na != s.nb; }
  bool uhf() const { return s.restricted == 0; }
  const char* beta() const { return s.restricted != 0 ? s.Ca : s.Cb; }
};

// Master: out = x + y (packed n).
void add_packed(const char* out, const char* x, const char* y, int n) {
  if (!master) return;
  const int64_t np = packed_size(n);
  std::vector<double> a(np), b(np);
  disk_read(x, 0, a.data(), 8 * np);
  disk_read(y, 0, b.data(), 8 * np);
  for (int64_t k = 0; k < np; ++k) a[k] += b[k];
  disk_write(out, 0, a.data(), 8 * np);
}

void coulomb(const Run& r) {
  const PairFitScf& s = r.s;
  timer(kCoulomb, '-');
  le_CmnnDnn(s.pair_index, s.pair_blocks, s.D, pair_fit::kFitDensity, 1);
  if (r.robust) {
    riVmnnDnn(s.index, s.values, s.D, pair_fit::kFitPotential, 1);
    le_VmmDm(s.metric, pair_fit::kFitDensity, pair_fit::kFitPotential, s.nfit, 1, -1.0, 1.0);
    riVmnnDm(s.index, s.values, s.FJ, pair_fit::kFitDensity, 1);
    le_CmnnDm(s.pair_index, s.pair_blocks, pair_fit::kCoulombWork, pair_fit::kFitPotential, 1);
    add_packed(s.FJ, s.FJ, pair_fit::kCoulombWork, s.n);
  } else {
    le_VmmDm(s.metric, pair_fit::kFitDensity, pair_fit::kFitPotential, s.nfit, 1, 1.0, 0.0);
    le_CmnnDm(s.pair_index, s.pair_blocks, s.FJ, pair_fit::kFitPotential, 1);
  }
  timer(kCoulomb, '+');
}

// The per-pass half transforms, created in the order alpha pair fit,
// alpha exact, beta pair fit, beta exact.
void half_transforms(const Run& r) {
  const PairFitScf& s = r.s;
  timer(kHalf, '-');
  le_Cmon(pair_fit::kHalfA, s.pair_index, s.pair_blocks, s.Ca, 0, s.na);
  if (r.robust) riRmon(pair_fit::kExactA, s.index, s.values, s.Ca, 0, s.na, 1);
  if (r.uhf()) {
    le_Cmon(pair_fit::kHalfB, s.pair_index, s.pair_blocks, s.Cb, 0, s.nb);
    if (r.robust) riRmon(pair_fit::kExactB, s.index, s.values, s.Cb, 0, s.nb, 1);
  }
  timer(kHalf, '+');
}

void free_half_transforms(const Run& r) {
  if (r.uhf()) {
    if (r.robust) disk_free(pair_fit::kExactB);
    disk_free(pair_fit::kHalfB);
  }
  if (r.robust) disk_free(pair_fit::kExactA);
  disk_free(pair_fit::kHalfA);
}

void exchange(const Run& r) {
  const PairFitScf& s = r.s;
  const char* RA = r.robust ? pair_fit::kExactA : nullptr;
  const char* RB = r.robust ? pair_fit::kExactB : nullptr;
  timer(kExchange, '-');
  if (r.rohf()) {
    le_FKnn2_n3(s.Fa, s.Fb, RA, pair_fit::kHalfA, s.metric, s.na, s.nb);
  } else {
    le_FKnn2_n3(s.Fa, nullptr, RA, pair_fit::kHalfA, s.metric, s.na, 0);
    if (r.uhf()) le_FKnn2_n3(s.Fb, nullptr, RB, pair_fit::kHalfB, s.metric, s.nb, 0);
  }
  timer(kExchange, '+');
}

void build(const Run& r) {
  const PairFitScf& s = r.s;
  scfDnn(s.Da, nullptr, s.Ca, s.n, s.na);
  if (!r.closed()) scfDnn(s.Db, nullptr, r.beta(), s.n, s.nb);
  add_packed(s.D, s.Da, r.closed() ? s.Da : s.Db, s.n);
  coulomb(r);
  half_transforms(r);
  exchange(r);
  free_half_transforms(r);
  scfEnn(s.H, nullptr, s.FJ, s.Fa, s.Fb, s.Fa, 1.0, s.Fb, s.Da, r.closed() ? s.Da : s.Db, s.D, s.enn, s.e1, s.ej,
         s.ex, s.e, s.n, r.closed() ? 1 : 0);
}

void canonical(const Run& r) {
  const PairFitScf& s = r.s;
  if (r.closed()) {
    diagFnn(s.Fa, s.Fa, s.Ca, s.ea, nullptr, s.n, s.na, 0);
  } else if (r.rohf()) {
    diagFnn(s.Fa, s.Fb, s.Ca, s.ea, nullptr, s.n, s.nb, s.na - s.nb);
  } else {
    diagFnn(s.Fa, s.Fa, s.Ca, s.ea, nullptr, s.n, s.na, 0);
    diagFnn(s.Fb, s.Fb, s.Cb, s.eb, nullptr, s.n, s.nb, 0);
  }
}

// The gradient densities of the last orbitals: PMM, and dE/dC over the
// pair-fit block record (robust: dE/d(m|mu nu) over the stored values too).
// Coulomb: P(m|j i) = delta_ij f_i v_m; exchange per spin from (m|j i).
void gradient_densities(const Run& r) {
  const PairFitScf& s = r.s;
  const int M = s.nfit;
  for (const char* t : {kOccupied, kBack, kPairs}) timer(t, '0');
  const bool uhf = r.uhf(), robust = r.robust;
  const char* QA = pair_fit::kHalfA;
  const char* QB = pair_fit::kHalfB;
  const char* RA = pair_fit::kExactA;
  const char* RB = pair_fit::kExactB;
  // Half transforms, every one kept to the end of the block.
  timer(kHalf, '-');
  le_Cmon(QA, s.pair_index, s.pair_blocks, s.Ca, 0, s.na);
  if (robust) riRmon(RA, s.index, s.values, s.Ca, 0, s.na, 1);
  if (uhf) {
    le_Cmon(QB, s.pair_index, s.pair_blocks, s.Cb, 0, s.nb);
    if (robust) riRmon(RB, s.index, s.values, s.Cb, 0, s.nb, 1);
  }
  timer(kHalf, '+');
  timer(kOccupied, '-');
  riRmvo(pair_fit::kOccA, QA, s.Ca, 0, s.na, s.na);
  if (robust) riRmvo(pair_fit::kExactOccA, RA, s.Ca, 0, s.na, s.na);
  if (uhf) {
    riRmvo(pair_fit::kOccB, QB, s.Cb, 0, s.nb, s.nb);
    if (robust) riRmvo(pair_fit::kExactOccB, RB, s.Cb, 0, s.nb, s.nb);
  }
  timer(kOccupied, '+');
  // Coulomb parts. Plain: E_J = d^T V d / 2, dE/dV = d d^T / 2, dE/dC =
  // D v. Robust: E_J = w^T d - d^T V d / 2, dE/dV = -d d^T / 2, dE/d(m|mu nu)
  // = D d and dE/dC = D (w - V d).
  riDmDm(s.PMM, pair_fit::kFitDensity, M, 1, robust ? -0.5 : 0.5, 0.0);
  const double f1 = uhf ? 1.0 : 1.0, f2 = uhf ? 1.0 : 2.0;
  const int nda = uhf ? s.na : s.nb;
  if (robust) riDmoo(pair_fit::kExactDensA, pair_fit::kFitDensity, s.na, nda, M, f1, f2);
  riDmoo(pair_fit::kDensA, pair_fit::kFitPotential, s.na, nda, M, f1, f2);
  if (uhf) {
    if (robust) riDmoo(pair_fit::kExactDensB, pair_fit::kFitDensity, s.nb, s.nb, M, 1.0, 1.0);
    riDmoo(pair_fit::kDensB, pair_fit::kFitPotential, s.nb, s.nb, M, 1.0, 1.0);
  }
  // Exchange parts: E_x = -(b/2) sum (m|ji) V (n|ji) per orbital set.
  const auto exchange_part = [&](const char* D, const char* P, const char* R, const char* Q, double b, int n, int h) {
    if (robust)
      le2_PKmoo(D, P, s.PMM, R, Q, s.metric, b, n, h, M);
    else
      le_PKmoo(P, s.PMM, Q, s.metric, n, h, b, M);
  };
  using namespace pair_fit;
  if (r.closed()) {
    exchange_part(kExactDensA, kDensA, kExactOccA, kOccA, 2.0, s.na, s.na);
  } else if (r.rohf()) {
    exchange_part(kExactDensA, kDensA, kExactOccA, kOccA, 1.0, s.na, s.na);
    exchange_part(kExactDensA, kDensA, kExactOccA, kOccA, 1.0, s.nb, s.na);
  } else {
    exchange_part(kExactDensA, kDensA, kExactOccA, kOccA, 1.0, s.na, s.na);
    exchange_part(kExactDensB, kDensB, kExactOccB, kOccB, 1.0, s.nb, s.nb);
  }
  // Back to the three-index layouts.
  timer(kBack, '-');
  riPmvo(kDensA, QA, QA, s.Ca, 0, s.na, s.na, 0);
  if (robust) riPmvo(kExactDensA, RA, RA, s.Ca, 0, s.na, s.na, 0);
  if (uhf) {
    riPmvo(kDensB, QB, QB, s.Cb, 0, s.nb, s.nb, 0);
    if (robust) riPmvo(kExactDensB, RB, RB, s.Cb, 0, s.nb, s.nb, 0);
  }
  timer(kBack, '+');
  timer(kPairs, '-');
  le_Pmon(QA, s.pair_index, s.pair_blocks, s.Ca, 0, s.na, 0);
  if (robust) riPmon(RA, s.index, s.values, s.Ca, 0, s.na, 0);
  if (uhf) {
    le_Pmon(QB, s.pair_index, s.pair_blocks, s.Cb, 0, s.nb, 1);
    if (robust) riPmon(RB, s.index, s.values, s.Cb, 0, s.nb, 1);
  }
  timer(kPairs, '+');
  // Newest first.
  if (uhf) disk_free(kDensB);
  if (uhf && robust) disk_free(kExactDensB);
  disk_free(kDensA);
  if (robust) disk_free(kExactDensA);
  if (uhf && robust) disk_free(kExactOccB);
  if (uhf) disk_free(kOccB);
  if (robust) disk_free(kExactOccA);
  disk_free(kOccA);
  free_half_transforms(r);
  for (const char* t : {kOccupied, kBack, kPairs}) timer(t, 'r');
}

// The robust energy of the orbitals as they stand: one pass of the robust
// form over scratch density and Fock records, the fit density and potential
// kept, so that every record the SCF leaves stays as it was, bit for bit.
double robust_pass(const PairFitScf& s) {
  PairFitScf t = s;
  double e = 0.0, e1 = 0.0, ej = 0.0, ex = 0.0;
  t.e = &e;
  t.e1 = &e1;
  t.ej = &ej;
  t.ex = &ex;
  t.Da = pair_fit::kRobustDa;
  t.Db = pair_fit::kRobustDb;
  t.D = pair_fit::kRobustD;
  t.Fa = pair_fit::kRobustFa;
  t.Fb = pair_fit::kRobustFb;
  t.FJ = pair_fit::kRobustFJ;
  const int64_t np = packed_size(s.n), M = s.nfit;
  std::vector<double> kept(master ? 2 * M : 0);
  if (master) {
    disk_read(pair_fit::kFitDensity, 0, kept.data(), 8 * M);
    disk_read(pair_fit::kFitPotential, 0, kept.data() + M, 8 * M);
    for (const char* f : {t.Da, t.Db, t.D, t.Fa, t.Fb, t.FJ, pair_fit::kCoulombWork}) disk_alloc(f, 8 * np);
  }
  build(Run{t, true});
  if (master) {
    for (const char* f : {pair_fit::kCoulombWork, t.FJ, t.Fb, t.Fa, t.D, t.Db, t.Da}) disk_free(f);
    disk_write(pair_fit::kFitDensity, 0, kept.data(), 8 * M);
    disk_write(pair_fit::kFitPotential, 0, kept.data() + M, 8 * M);
  }
  mpi_message(&e, 1, kMsgDouble, 0, 'b');
  return e;
}

double solve(const PairFitScf& s, bool robust) {
  const Run r{s, robust};
  for (const char* t : {kCoulomb, kHalf, kExchange, kScf}) timer(t, '0');
  timer(kScf, '-');
  orthCnn(s.S, s.Ca, s.n);
  if (r.uhf()) orthCnn(s.S, s.Cb, s.n);
  const int64_t P = rotation_count(s.n, s.na, s.nb, s.restricted);
  if (master) {
    std::printf("\n\n HF: No=%d,%d N=%d M=%d\n", s.na, s.nb, s.n, s.nfit);
    std::fflush(stdout);
    if (robust) disk_alloc(pair_fit::kCoulombWork, 8 * packed_size(s.n));
    disk_alloc(pair_fit::kFitDensity, 8 * int64_t{s.nfit});
    disk_alloc(pair_fit::kFitPotential, 8 * int64_t{s.nfit});
    disk_alloc(hf::kScfG, 8 * 3 * std::max<int64_t>(P, 1));
    disk_alloc(hf::kScfX, 8 * std::max<int64_t>(P, 1));
    disk_alloc(hf::kScfZ, 8 * (2 * int64_t{std::max(s.iterations, 0)} + 1) * std::max<int64_t>(P, 1));
  }
  int32_t last = s.iterations < 1 ? 1 : 0, converged = 0;
  int pairs = 0;
  for (int pass = 0;; ++pass) {
    build(r);
    if (pass == 0 || last != 0) {
      canonical(r);
      scfAvo(hf::kScfZ, nullptr, s.ea, s.eb, 0, s.n, kShift, s.na, s.nb, s.restricted, 0);
      pairs = 0;
    }
    double g = 0.0;
    scfGvo(hf::kScfG, s.Fa, s.Fb, s.Ca, r.beta(), &g, s.n, 0, s.n, s.na, s.nb, s.restricted);
    mpi_message(&g, 1, kMsgDouble, 0, 'b');
    double x = kStepLimit;
    updatHX(hf::kScfX, hf::kScfG, hf::kScfZ, &x, &pairs, P, pass > 0 ? 1 : 0);
    const double t = timer(kScf, 't');
    if (master) {
      std::printf(" it=%3d: E=%15.12lf g=%10.8lf x=%10.8lf t=%8.1lf\n", pass, s.e[0], g, x, t);
      std::fflush(stdout);
    }
    if (last != 0) break;
    scfXvo(hf::kScfX, s.Ca, r.beta(), s.n, 0, s.n, s.na, s.nb, s.restricted);
    if (master) {
      if (s.threshold > g) {
        std::printf(" converged!\n");
        last = converged = 1;
      } else if (pass + 1 >= s.iterations) {
        last = 1;
      }
    }
    mpi_message(&last, 1, kMsgInt32, 0, 'b');
  }
  mpi_message(&converged, 1, kMsgInt32, 0, 'b');
  if (master) {
    // The run goes on with the last orbitals; the caller's result check
    // reads the flag.
    if (converged == 0) std::printf(" SCF not converged in %d iterations\n", s.iterations);
    std::fflush(stdout);
    if (disk_inquire(hf::kScfConverged) != 0) disk_write_int32(hf::kScfConverged, converged);
  }
  scfWnn(s.W, s.Fa, s.Fb, s.Ca, r.beta(), s.n, s.na, s.nb, s.restricted);
  if (!robust && s.estimate != nullptr) *s.estimate = robust_pass(s);
  if (s.gradient != 0) gradient_densities(r);
  if (master) {
    disk_free(hf::kScfZ);
    disk_free(hf::kScfX);
    disk_free(hf::kScfG);
    disk_free(pair_fit::kFitPotential);
    disk_free(pair_fit::kFitDensity);
    if (robust) disk_free(pair_fit::kCoulombWork);
  }
  timer(kScf, '+');
  for (const char* t : {kCoulomb, kExchange, kHalf}) timer(t, 'r');
  return timer(kScf, 'r');
}

}  // namespace

double le_EHF_n3(const PairFitScf& s) { return solve(s, false); }

double le2_EHF_n3(const PairFitScf& s) { return solve(s, true); }

}  // namespace qv
