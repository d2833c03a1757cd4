// The determinant CI for the lowest states: start vectors from a model space,
// then a subspace iteration whose products come from the sigma driver and
// whose new directions are the preconditioned residuals (the reference
// element too once a residual holds nothing else), orthogonalised by
// Gram-Schmidt, a second pass where the first removed most of the vector
// (one pass then leaves the new direction tilted by the rounding of every
// earlier one, and the Ritz residuals stall near 1e-10 in a subspace of a
// few hundred vectors).
//
// The roots carried are the asked ones and guard roots above them
// (guard_carry_count; one root carries its second start vector, the root
// of the other spin where the first is a spin eigenfunction; widened over a
// degenerate level by guard_widen): a
// correction keeps the symmetry of its residual, so a state of another
// symmetry than the start vectors is reached only through a start vector of
// its own. Only the asked roots, and a guard root whose residual interval
// reaches below the highest of them (guard_follow), are corrected and
// decide convergence; the other guard roots cost their start products. Once
// they have converged, a model-space vector that the carried roots hardly
// hold (one root: below it) becomes a direction of its own (each at most
// once; the subspace restarts from the asked roots so that it is carried),
// so that no lower root is missed. Before those, at the first convergence,
// the part probe: the lowest eigenvectors of a wider model space (E0CInI
// over more determinants) that the trial space hardly holds (kGuardHeld)
// and whose model energy lies below a bound are added, each carried as a
// root of its own (within kGuardMargin more) and corrected until its
// residual is below kGuardChase: a part no start vector reached (CS at 2.60 A,
// STO-3G, CI(2) one root: the Sigma ground state, 8.8e-3 Eh below the Pi
// root found; HCP at 2.10 A, CI(3): 9.3e-3), whose lowest root may lie
// far below its first Ritz value's interval. A subspace at 24 vectors per
// root carried restarts from the Ritz vectors with their sigma vectors; the
// iteration ends at convergence, when no correction leaves the subspace (as
// far as the vectors go, said in one line), or after 128 diagonalisations,
// which gives no result, naming the roots not converged. A restart (from
// the CI record) carries the roots it is given and no guard. All vectors are streamed through MT-double
// chunks on the master.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "correlation/determinant_ci/block_coupling.hpp"
#include "correlation/determinant_ci/ci_drivers.hpp"
#include "correlation/determinant_ci/packed_index.hpp"
#include "correlation/determinant_ci/records.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {
constexpr int kSubspaceFactor = 24;  // the subspace restarts at 24 vectors per root carried
// The iteration limit. Measured: CS at 2.60 A, STO-3G, CI(3), two roots: the part probe adds 18 model
// vectors at it. 27 and the ground state's residual then falls about 0.7 an iteration from 1e-8, to
// convergence at it. 122.
constexpr int kDiagonalisations = 128;
constexpr int kModelFactor = 8;      // model-space determinants per start vector
// The part probe's model: this many determinants per vector probed (a wider
// model than the start's, whose eigenvectors of other parts lie low).
constexpr int kProbeFactor = 8;
// Hartree: the least reach of the one root's probe above the root. Measured: HCP (P at
// 2.10 A, STO-3G, CI(3)) needs the model vector 0.137 above the root (the ground state
// 0.0093 below the root found); water, CH2 and H2O+ CISD hold none below 0.31 above.
constexpr double kProbeReach = 0.2;
// Hartree: a start vector whose penalty expectation value lies above this is
// of another spin (the penalty's spins lie 2 Eh and more apart).
constexpr double kOtherSpin = 1.0;
// A root a probe brought is corrected until its residual is below this.
constexpr double kHeld = 1e-4;       // a direction whose part outside the subspace is below this fraction is held
constexpr double kTwice = 0.5;       // square norm kept by one pass above which a second is not needed
// A residual whose part outside the reference element is below this fraction
// of that element has nothing left for the corrections to mend.
constexpr double kReferenceOnly = 1e-2;

// v made even under the flip.
void flip_even(std::vector<double>& v, std::vector<double>& w, const CiFlip& f) {
  for (size_t i = 0; i < v.size(); ++i) w[i] = 0.5 * (v[i] + f.sign[i] * v[f.partner[i]]);
  v.swap(w);
}

// Vector s of record X made even under the flip, in place (master).
void even_in_place(const char* X, int s, int64_t NK, const CiFlip& f) {
  std::vector<double> v(NK), w(NK);
  disk_read(X, 8 * (s * NK), v.data(), 8 * NK);
  flip_even(v, w, f);
  disk_write(X, 8 * (s * NK), v.data(), 8 * NK);
}

// Streaming over records of NK-double vectors on the master, in chunks of MT.
struct Stream {
  int64_t NK, MT;
  double *a, *b;  // two chunks of MT doubles
  // Y[iy] = sum_j v[j] X[j], j < m.
  void combine(const char* Y, int iy, const char* X, const double* v, int m) const {
    for (int64_t c = 0; c < NK; c += MT) {
      const int64_t len = std::min(MT, NK - c);
      std::fill(a, a + len, 0.0);
      for (int j = 0; j < m; ++j) {
        disk_read(X, 8 * (j * NK + c), b, 8 * len);
        for (int64_t k = 0; k < len; ++k) a[k] += v[j] * b[k];
      }
      disk_write(Y, 8 * (iy * NK + c), a, 8 * len);
    }
  }
  void copy(const char* Y, int iy, const char* X, int ix) const {
    for (int64_t c = 0; c < NK; c += MT) {
      const int64_t len = std::min(MT, NK - c);
      disk_read(X, 8 * (ix * NK + c), a, 8 * len);
      disk_write(Y, 8 * (iy * NK + c), a, 8 * len);
    }
  }
  double dot(const char* X, int ix, const char* Y, int iy) const {
    double s = 0;
    for (int64_t c = 0; c < NK; c += MT) {
      const int64_t len = std::min(MT, NK - c);
      disk_read(X, 8 * (ix * NK + c), a, 8 * len);
      disk_read(Y, 8 * (iy * NK + c), b, 8 * len);
      for (int64_t k = 0; k < len; ++k) s += a[k] * b[k];
    }
    return s;
  }
  // Trial M = vector ix of X made orthogonal to trials 0 .. M-1 and
  // normalised; false when it is held by them already. A second pass follows
  // when the first removed more than half the square norm (twice is enough:
  // then the rounding of the first pass is no longer small beside what is left).
  bool add(const char* X, int ix, int M, double* ov) const {
    using namespace rec::ci;
    copy(kTrials, M, X, ix);
    const double n0 = std::sqrt(dot(kTrials, M, kTrials, M));
    if (!(n0 > 0)) return false;
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1 && dot(kTrials, M, kTrials, M) > kTwice * n0 * n0) break;
      for (int j = 0; j < M; ++j) ov[j] = dot(kTrials, M, kTrials, j);
      for (int64_t c = 0; c < NK; c += MT) {
        const int64_t len = std::min(MT, NK - c);
        disk_read(kTrials, 8 * (int64_t{M} * NK + c), a, 8 * len);
        for (int j = 0; j < M; ++j) {
          disk_read(kTrials, 8 * (j * NK + c), b, 8 * len);
          for (int64_t k = 0; k < len; ++k) a[k] -= ov[j] * b[k];
        }
        disk_write(kTrials, 8 * (int64_t{M} * NK + c), a, 8 * len);
      }
    }
    const double norm = std::sqrt(dot(kTrials, M, kTrials, M));
    if (kHeld * n0 > norm) return false;
    for (int64_t c = 0; c < NK; c += MT) {
      const int64_t len = std::min(MT, NK - c);
      disk_read(kTrials, 8 * (int64_t{M} * NK + c), a, 8 * len);
      for (int64_t k = 0; k < len; ++k) a[k] /= norm;
      disk_write(kTrials, 8 * (int64_t{M} * NK + c), a, 8 * len);
    }
    return true;
  }
};

// The one root's own check at convergence (its model space gives two start
// vectors, of one symmetry at most pair): the determinants the iteration
// never reached, by the weights of every trial vector and product (C2 in
// STO-3G: the Pi pair of singles lies below the reference, and the root went
// to a Pi state 0.115 Eh above the ground state, whose symmetry no product
// holds); the lowest of them is tried when its diagonal lies below
// guard_retry_bound of the root, one at a time, as each reaches a symmetry
// whole. Before any, a determinant below the root that the root hardly holds
// (the diagonal is the matrix's own, so it proves a lower root), and next the
// first determinant, the reference, where the root hardly holds it (BN in
// STO-3G: the subspace held a little of it, so the iteration had reached it,
// but the root went to the Pi state 0.066 Eh above the ground state, the
// Sigma vectors' Ritz values lying above it and never corrected). Each comes
// once (tried); returned on the master, the lowest first, at most room.
// A determinant counts as reached once any trial vector or product of an
// earlier check held it (reached, NK flags kept on the master): the
// subspace restarts that each addition makes drop the symmetry the last one
// explored, and the check went on to its other determinants one by one
// (N2+ at 1.60 A, STO-3G, ROHF, CI(3): nine of them, after the root had
// converged at it. 69, until the iteration limit).
std::vector<int64_t> one_root_added(const char* one, const char* two, int Na, int Nb, int n, int K, const Stream& io,
                                    int M, int nsolve, double root, const std::vector<int64_t>& tried,
                                    std::vector<char>& reached, int room) {
  using namespace rec::ci;
  std::vector<double> held, reach;
  if (master) {
    held.resize(io.MT);
    reach.resize(io.MT);
  }
  struct Low {
    int64_t id = -1;
    double d = 0;
  };
  std::vector<Low> missed;
  Low unreached, lead;
  double largest = -1, held_first = 1.0;
  const auto visit = [&](int64_t at, const double* d, int64_t size) {
    std::fill(held.begin(), held.begin() + size, 0.0);
    std::fill(reach.begin(), reach.begin() + size, 0.0);
    const auto weigh = [&](const char* X, int count, std::vector<double>& w, bool first) {
      for (int j = 0; j < count; ++j) {
        disk_read(X, 8 * (j * io.NK + at), io.a, 8 * size);
        for (int64_t p = 0; p < size; ++p) w[p] += io.a[p] * io.a[p];
        if (first && j == 0)
          for (int64_t p = 0; p < size; ++p)
            if (std::fabs(io.a[p]) > largest) {
              largest = std::fabs(io.a[p]);
              lead = {at + p, d[p]};
            }
      }
    };
    weigh(kRitzVectors, nsolve, held, true);
    weigh(kTrials, M, reach, false);
    weigh(kTrialSigmas, M, reach, false);
    if (at == 0) held_first = held[0];
    for (int64_t p = 0; p < size; ++p) {
      const int64_t id = at + p;
      if (std::find(tried.begin(), tried.end(), id) != tried.end()) continue;
      if (reach[p] >= kGuardReached) reached[id] = 1;
      if (!reached[id] && (unreached.id < 0 || d[p] < unreached.d)) unreached = {id, d[p]};
      if (d[p] < root && held[p] < kGuardHeld) {
        auto at_k = std::find_if(missed.begin(), missed.end(), [&](const Low& l) { return l.d > d[p]; });
        if (at_k - missed.begin() < room) {
          missed.insert(at_k, {id, d[p]});
          if (static_cast<int>(missed.size()) > room) missed.pop_back();
        }
      }
    }
  };
  ciDn(one, two, Na, Nb, n, K, visit);
  std::vector<int64_t> out;
  if (!master) return out;
  for (const Low& l : missed) out.push_back(l.id);
  if (out.empty() && held_first < kGuardHeld && std::find(tried.begin(), tried.end(), 0) == tried.end())
    out.push_back(0);
  if (out.empty() && unreached.id >= 0 && unreached.d < guard_retry_bound(&lead.d, &root, 1, root))
    out.push_back(unreached.id);
  return out;
}

// The energies e of the count model vectors of record X with the penalty:
// e plus its expectation value (master).
void lift(const char* X, double* e, int count, int64_t NK, const CiPenalty& penalty) {
  std::vector<double> c(NK), y(NK);
  for (int r = 0; r < count; ++r) {
    disk_read(X, 8 * (r * NK), c.data(), 8 * NK);
    std::fill(y.begin(), y.end(), 0.0);
    penalty(c.data(), y.data());
    double p = 0;
    for (int64_t k = 0; k < NK; ++k) p += c[k] * y[k];
    e[r] += p;
  }
}

// The nstart model vectors of lowest energy with the penalty (lift) moved
// to the front of record X, in that order (a stable order), their energies
// into start and their penalty's expectation values into raised (master).
void spin_start(const char* X, const double* e, int nmodel, int nstart, int64_t NK, const CiPenalty& penalty,
                double* start, std::vector<double>& raised) {
  std::vector<double> c(NK), lifted(e, e + nmodel);
  lift(X, lifted.data(), nmodel, NK, penalty);
  std::vector<int> order(nmodel);
  for (int r = 0; r < nmodel; ++r) order[r] = r;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return lifted[a] < lifted[b]; });
  using namespace rec::ci;
  disk_alloc(kProbeVectors, 8 * nstart * NK);
  for (int r = 0; r < nstart; ++r) {
    disk_read(X, 8 * (order[r] * NK), c.data(), 8 * NK);
    disk_write(kProbeVectors, 8 * (r * NK), c.data(), 8 * NK);
    start[r] = lifted[order[r]];
    raised[r] = lifted[order[r]] - e[order[r]];
  }
  for (int r = 0; r < nstart; ++r) {
    disk_read(kProbeVectors, 8 * (r * NK), c.data(), 8 * NK);
    disk_write(X, 8 * (r * NK), c.data(), 8 * NK);
  }
  disk_free(kProbeVectors);
}

}  // namespace

void ECInI(const char* one, const char* two, const char* da, const char* db, const char* d, const char* d2,
           double threshold, const char* civ, const char* energy, const double* core, const double* weights, int Na,
           int Nb, int n, int K, int nstates, int bra, int ket, int restart, int print, const CiFlip* even,
           const CiPenalty* penalty) {
  using namespace rec::ci;
  // The string lists of the space, built once for every product and density of the run.
  const ci::StringListScope lists;
  const CiBlockTable t = ciNT(Na, Nb, n, K);
  if (nstates < 1 || nstates > t.NK)
    stopf(" determinant CI: %d states asked for in a space of %lld determinants\n", nstates,
          static_cast<long long>(t.NK));
  if (!(threshold > 0)) stopf(" determinant CI: the convergence threshold %g is not positive\n", threshold);
  if (even && (nstates != 1 || Na != Nb))
    stopf(" determinant CI: the even spin-flip parity is for one state of as many alpha as beta electrons\n");
  if (print > 0 && master) {
    std::printf(" Configuration Interaction:\n");
    for (int k = 0; k <= t.K; ++k)
      std::printf(" K = %2d: NTa = %6d, NTb = %6d, NT = %8d\n", k, t.NTa[k], t.NTb[k], t.NT[k]);
    std::printf(" NK = %9lld, MT = %6d\n", static_cast<long long>(t.NK), t.MT);
    std::fflush(stdout);
  }
  const int64_t NK = t.NK, MT = t.MT;
  // The start: the model-space vectors (twice the asked and guard roots, for
  // the widening over a degenerate level and the final check), or the record.
  // One root carries no guard root, and its model space stays the one of a
  // single start vector, so that the default path keeps its products.
  const int carry = guard_carry_count(nstates, NK);
  int nstart = restart ? nstates : static_cast<int>(std::min<int64_t>(2 * int64_t{carry}, NK));
  const int model = kModelFactor * (carry == 1 ? 1 : nstart);
  double* start = arena_alloc<double>(nstart);
  double E0 = 0;
  int32_t nsolve = nstates;
  // The start vectors of another spin than the penalty's (master): never
  // tried as vectors the roots lack.
  std::vector<char> other_spin(nstart, 0);
  if (!restart) {
    // With a penalty, twice as many model vectors, ordered by their energies
    // with it, of which the nstart lowest start: the model's vectors are spin
    // eigenfunctions, so those of other spins (lifted 2 Eh and more) would
    // carry guard roots far above the roots asked, which the preconditioner,
    // blind to the penalty, brings down over many iterations (P2 in STO-3G at
    // 1.89 A, CAS(10,8), ten singlets: the limit of 128 reached).
    const int nmodel = penalty && !even ? static_cast<int>(std::min<int64_t>(2 * int64_t{nstart}, NK)) : nstart;
    if (master) disk_alloc(kStartVectors, 8 * nmodel * NK);
    std::vector<double> model_e(nmodel);
    E0CInI(one, two, kStartVectors, &E0, model_e.data(), Na, Nb, n, K, nmodel, std::max(model, nmodel));
    std::copy(model_e.begin(), model_e.begin() + nstart, start);
    if (nmodel > nstart && master) {
      std::vector<double> raised(nstart);
      spin_start(kStartVectors, model_e.data(), nmodel, nstart, NK, *penalty, start, raised);
      for (int r = 0; r < nstart; ++r) other_spin[r] = raised[r] > kOtherSpin;
    }
    if (even) {
      // The even parity starts from the closed-shell reference alone, a
      // singlet (relative energy 0): the lowest even vector of the model
      // space may be a quintet's (N2 at 2 A, CAS(6,6) in cc-pVDZ: the
      // orbitals went on to the quintet, 30 mEh above the singlet).
      nstart = 1;
      start[0] = 0.0;
      if (master) {
        std::vector<double> v(NK, 0.0);
        v[0] = 1.0;
        disk_write(kStartVectors, 0, v.data(), 8 * NK);
      }
    }
    // One root carries the second start vector as well: the model-space
    // vectors are spin eigenfunctions, so from the first alone a lower root
    // of the other spin is never reached, and the final check, which
    // compares model-space energies with the root, does not see it (singlet
    // CH2: the Ms=0 triplet came out 8e-4 above the singlet ground state).
    const int lead = nstates == 1 ? nstart : carry;
    if (master) nsolve = guard_widen(start, nstart, std::min(lead, nstart));
    mpi_message(&nsolve, 1, kMsgInt32, 0, 'b');
  }
  const int Lmax = static_cast<int>(std::min<int64_t>(int64_t{kSubspaceFactor} * nsolve, NK));
  // Room for the roots the part probe's vectors add to those carried.
  const int nroom = restart || even ? nsolve : static_cast<int>(std::min<int64_t>(int64_t{nsolve} + kGuardMargin, NK));
  double *sub = nullptr, *e = nullptr, *vec = nullptr, *A = nullptr, *g = nullptr, *ov = nullptr, *Ac = nullptr;
  double* chunk = nullptr;
  if (master) {
    disk_alloc(kResiduals, 8 * nroom * NK);
    disk_alloc(kCorrections, 8 * nroom * NK);
    disk_alloc(kTrials, 8 * Lmax * NK);
    disk_alloc(kTrialSigmas, 8 * Lmax * NK);
    disk_alloc(kRitzVectors, 8 * nroom * NK);
    disk_alloc(kRitzSigmas, 8 * nroom * NK);
    const int64_t L = Lmax, tri = packed_size(L);
    sub = arena_alloc<double>(L + L * L + tri + L + (L + 1) + tri);
    e = sub;
    vec = e + L;
    A = vec + L * L;
    g = A + tri;
    ov = g + L;
    Ac = ov + L + 1;
    std::fill(A, A + tri, 0.0);
    chunk = arena_alloc<double>(2 * MT);
  }
  const Stream io{NK, MT, chunk, chunk ? chunk + MT : nullptr};
  if (master)
    for (int s = 0; s < nsolve; ++s) {
      io.copy(kTrials, s, restart ? civ : kStartVectors, s);
      if (restart && even) {
        even_in_place(kTrials, s, NK, *even);
        const double norm = std::sqrt(io.dot(kTrials, s, kTrials, s));
        std::vector<double> v(NK);
        disk_read(kTrials, 8 * (s * NK), v.data(), 8 * NK);
        for (double& x : v) x /= norm;
        disk_write(kTrials, 8 * (s * NK), v.data(), 8 * NK);
      }
    }
  // flags: a root converged, then a start vector wanted; tried: a start vector added once.
  // reference: the root's correction takes the reference element (master).
  int32_t* flags = arena_alloc<int32_t>(2 * nroom + 2 * nstart);
  int32_t* wanted = flags + nroom;
  int32_t* tried = wanted + nstart;
  int32_t* reference = tried + nstart;
  std::fill(flags, flags + 2 * nroom + 2 * nstart, 0);
  for (int r = 0; r < nstart; ++r) tried[r] = other_spin[r];
  int32_t M = nsolve, f = 0;
  bool converged = false, at_limit = false;
  std::vector<int64_t> tried_dets;  // the determinants the one root's check added (master)
  std::vector<char> reached;        // the determinants its checks found reached (master, one_root_added)
  // The part probe's vectors and their model energies (tried once, master).
  int nprobe = 0;
  bool chasing = false, probes_open = true;  // master
  std::vector<double> probe_e;
  for (int it = 0;; ++it) {
    for (int j = f; j < M; ++j) {
      HCInI(kTrialSigmas, kTrials, one, two, &E0, j, Na, Nb, n, K);
      if (master && penalty) {
        std::vector<double> c(NK), y(NK);
        disk_read(kTrials, 8 * (j * NK), c.data(), 8 * NK);
        disk_read(kTrialSigmas, 8 * (j * NK), y.data(), 8 * NK);
        (*penalty)(c.data(), y.data());
        disk_write(kTrialSigmas, 8 * (j * NK), y.data(), 8 * NK);
      }
    }
    int32_t all = 0;
    if (master) {
      E0 += *core;
      for (int i = f; i < M; ++i)
        for (int j = 0; j <= i; ++j) A[packed_size(i) + j] = io.dot(kTrialSigmas, i, kTrials, j);
      std::copy(A, A + packed_size(M), Ac);
      diagm(Ac, vec, e, M);
      for (int s = 0; s < nsolve; ++s) {
        // The Ritz vector and its sigma vector, and the residual into ci.G.
        io.combine(kRitzVectors, s, kTrials, vec + int64_t{s} * M, M);
        io.combine(kRitzSigmas, s, kTrialSigmas, vec + int64_t{s} * M, M);
        double sq = 0, r0 = 0;
        for (int64_t c = 0; c < NK; c += MT) {
          const int64_t len = std::min(MT, NK - c);
          disk_read(kRitzSigmas, 8 * (s * NK + c), io.a, 8 * len);
          disk_read(kRitzVectors, 8 * (s * NK + c), io.b, 8 * len);
          for (int64_t k = 0; k < len; ++k) {
            io.a[k] -= e[s] * io.b[k];
            sq += io.a[k] * io.a[k];
          }
          if (c == 0) r0 = io.a[0];
          disk_write(kResiduals, 8 * (s * NK + c), io.a, 8 * len);
        }
        g[s] = std::sqrt(sq);
        flags[s] = threshold > g[s];
        // A correction leaves the reference element at 0, so a Ritz vector
        // holds no more of the reference determinant than the vector the
        // subspace started from (a CASSCF restart whose orbitals moved may
        // hold little): it converges with that weight held down, above the
        // root, its residual on that element alone (NH2, CAS(5,6): 6e-5 for
        // 90 iterations). The reference then enters the correction.
        reference[s] = !flags[s] && sq - r0 * r0 < kReferenceOnly * kReferenceOnly * r0 * r0;
      }
      // The asked roots, and a guard root whose residual reaches below the
      // highest of them, are corrected and decide; the other guard roots
      // only keep their start vectors' symmetries in the subspace.
      int follow = guard_follow(e, g, nsolve, nstates);
      // And the roots a probe brought, until their residuals are small.
      follow = guard_chase(g, nsolve, follow, &chasing);
      all = 1;
      for (int s = 0; s < follow; ++s) all &= flags[s];
      for (int s = follow; s < nsolve; ++s) flags[s] = 1;
      if (print >= 0) {
        std::printf(" it. %2d: E =", it);
        for (int s = 0; s < nstates; ++s) std::printf(" %9.6lf", e[s]);
        std::printf("  g =");
        for (int s = 0; s < nstates; ++s) std::printf(" %5.0e", g[s]);
        std::printf("\n");
        std::fflush(stdout);
      }
    }
    mpi_message(&all, 1, kMsgInt32, 0, 'b');
    if (!all && it == kDiagonalisations - 1) {
      at_limit = true;
      break;
    }
    mpi_message(flags, nsolve, kMsgInt32, 0, 'b');
    if (!all)
      for (int s = 0; s < nsolve; ++s)
        if (!flags[s]) TCInI(one, two, kCorrections, kResiduals, s, Na, Nb, n, K, reference[s] != 0);
    // The one root's own check (collective: the diagonal is built again).
    std::vector<int64_t> dets;
    std::vector<int> probes;
    if (all && !restart && nstates == 1 && !even) {
      if (master && reached.empty()) reached.assign(NK, 0);
      dets = one_root_added(one, two, Na, Nb, n, K, io, M, nsolve, master ? e[0] : 0.0, tried_dets, reached,
                            kGuardMargin);
    }
    // The part probe, once, at the first convergence (collective: the wider
    // model's vectors into kProbeVectors).
    int32_t probe_now = all && !restart && !even && nprobe == 0;
    mpi_message(&probe_now, 1, kMsgInt32, 0, 'b');
    if (probe_now) {
      nprobe = static_cast<int>(std::min<int64_t>(2 * int64_t{std::max(nstart, guard_start_count(nstates, NK))}, NK));
      probe_e.assign(nprobe, 0.0);
      if (master) disk_alloc(kProbeVectors, 8 * nprobe * NK);
      double Ep = 0;
      E0CInI(one, two, kProbeVectors, &Ep, probe_e.data(), Na, Nb, n, K, nprobe,
             static_cast<int>(std::min<int64_t>(int64_t{kProbeFactor} * nprobe, NK)));
      // With the penalty, their energies with it: a model vector of another
      // spin lies 2 Eh and more above its model energy, beyond the bound,
      // and is not chased as a root the roots lack (water cc-pVDZ, CAS(8,18)
      // to doubles, two singlets: two triplet vectors at 0.277 came in).
      if (master && penalty) lift(kProbeVectors, probe_e.data(), nprobe, NK, *penalty);
    }
    int32_t ctl[3] = {M, M, nsolve};  // the new size, the first trial without a sigma vector, the roots carried
    if (master) {
      // The start vectors that the roots carried hardly hold (guard_retry).
      // More than one root tries each, at any energy: a model-space energy
      // lies far above its root (BF3: 0.1 Eh, and the second root's symmetry
      // had none of its start vectors below the second root); one root keeps
      // those below it.
      int want = 0, grow = nsolve;
      if (all && !restart)
        for (int r = 0; r < nstart; ++r) {
          wanted[r] = 0;
          // Tried before, or above one root: no dot products for it.
          if (!guard_retry(start[r], 0.0, tried[r], nstates, e[nstates - 1])) continue;
          double held = 0;
          for (int s = 0; s < nsolve; ++s) {
            const double x = io.dot(kStartVectors, r, kRitzVectors, s);
            held += x * x;
          }
          if (guard_retry(start[r], held, tried[r], nstates, e[nstates - 1])) {
            wanted[r] = 1;
            ++want;
          }
        }
      // The part probe, at the first convergence (before the checks above
      // restart the subspace): a wider model's vector the trial space hardly
      // holds (a part the iteration never reached) and whose energy lies
      // below the bound is added, and carried as a root of its own.
      if (all && nprobe > 0 && probes_open) {
        // One root: the guard's retry bound with the model's lowest energy
        // as the root's lead and a floor of kProbeReach; several: kGuardBelow
        // above the last (their start vectors are tried at any energy).
        const double bound = nstates == 1 ? e[0] + std::max(kProbeReach, kGuardBeyond * (probe_e[0] - e[0]))
                                           : e[nstates - 1] + kGuardBelow;
        for (int r = 0; r < nprobe; ++r) {
          if (!(probe_e[r] < bound)) continue;
          double held = 0;
          for (int s = 0; s < M; ++s) {
            const double x = io.dot(kProbeVectors, r, kTrials, s);
            held += x * x;
          }
          if (held < kGuardHeld) probes.push_back(r);
        }
        want += static_cast<int>(probes.size());
        probes_open = false;
      }
      if (want > 0) dets.clear();  // the start vectors and probes first
      want += static_cast<int>(dets.size());
      if (!all)
        for (int s = 0; s < nsolve; ++s) want += !flags[s];
      // Restart from the first count Ritz vectors: the subspace matrix is their energies.
      const auto restart = [&](int count) {
        for (int s = 0; s < count; ++s) {
          io.copy(kTrials, s, kRitzVectors, s);
          io.copy(kTrialSigmas, s, kRitzSigmas, s);
        }
        std::fill(A, A + packed_size(Lmax), 0.0);
        for (int s = 0; s < count; ++s) A[packed_size(s) + s] = e[s];
        M = count;
      };
      if (want > 0 && M + want > Lmax && M > nsolve) {
        restart(nsolve);
        if (print >= 0) std::printf(" determinant CI: the subspace restarts from the %d Ritz vectors\n", nsolve);
      }
      int32_t first = M;
      if (!all) {
        for (int s = 0; s < nsolve && M < Lmax; ++s) {
          if (flags[s]) continue;
          // A correction is even but for the rounding, which would grow into an odd root.
          if (even) even_in_place(kCorrections, s, NK, *even);
          if (io.add(kCorrections, s, M, ov)) ++M;
        }
      } else if (want > 0) {
        // The subspace restarts from the asked roots' Ritz vectors and as many
        // guard ones as leave room, so that a start vector, whose Ritz value
        // lies above the converged guard roots, is among the roots carried
        // and is corrected (kept beside them, it was dropped at once).
        // A determinant of the one root's check takes the slot of the root's
        // degenerate partner, if need be: a level above the root is not carried.
        // So do the part probe's vectors for one root (the root's level may fill the carried slots).
        const int taken = static_cast<int>(dets.size() + (nstates == 1 ? probes.size() : 0));
        const int keep = taken == 0 ? guard_keep(e, nsolve, nstates, want) : std::max(1, nsolve - taken);
        restart(keep);
        first = keep;
        for (int r = 0; r < nstart && M < Lmax; ++r)
          if (wanted[r]) {
            tried[r] = 1;
            if (io.add(kStartVectors, r, M, ov)) {
              if (print >= 0)
                std::printf(" determinant CI: start vector %d (%.6lf) is not held by the roots; added\n", r,
                            start[r]);
              ++M;
            }
          }
        for (const int r : probes)
          if (M < Lmax && io.add(kProbeVectors, r, M, ov)) {
            if (print >= 0)
              std::printf(" determinant CI: model vector %d (%.6lf) of a part the roots lack; added\n", r,
                          probe_e[r]);
            ++M;
            chasing = true;
          }
        // Each probe is a root carried, within the room.
        if (chasing) grow = std::min(nroom, std::max<int>(nsolve, M));
        for (const int64_t id : dets) {
          if (M >= Lmax) break;
          tried_dets.push_back(id);
          for (int64_t c = 0; c < NK; c += MT) {
            const int64_t len = std::min(MT, NK - c);
            std::fill(io.a, io.a + len, 0.0);
            if (id >= c && id < c + len) io.a[id - c] = 1.0;
            disk_write(kCorrections, 8 * c, io.a, 8 * len);
          }
          if (io.add(kCorrections, 0, M, ov)) {
            if (print >= 0)
              std::printf(" determinant CI: determinant %lld is not held by the root; added\n",
                          static_cast<long long>(id));
            ++M;
          }
        }
        // Start vectors the subspace held already give their slots back to guard roots.
        for (int s = keep; s < nsolve && M < nsolve; ++s)
          if (io.add(kRitzVectors, s, M, ov)) ++M;
      }
      ctl[0] = M;
      ctl[1] = first;
      ctl[2] = grow;
    }
    mpi_message(ctl, 3, kMsgInt32, 0, 'b');
    M = ctl[0];
    f = ctl[1];
    nsolve = ctl[2];
    if (M == f) {
      converged = all != 0;
      if (!all && master && print >= 0) {
        // Every correction lies in the subspace: the roots are as converged as the vectors allow.
        double worst = 0;
        for (int s = 0; s < nstates; ++s) worst = std::max(worst, g[s]);
        std::printf(" determinant CI: no correction leaves the subspace; largest residual %.1e\n", worst);
      }
      break;
    }
  }
  if (master && !converged && at_limit) {
    std::printf(" determinant CI: threshold %.1e\n", threshold);
    // The roots that decide and are not converged (asked, or a guard or probe root followed).
    for (int s = 0; s < nsolve; ++s)
      if (!flags[s])
        std::printf(" determinant CI: %s root %d did not converge (E = %.8lf, g = %.1e)\n",
                    s < nstates ? "asked" : "guard", s, e[s] + E0, g[s]);
    stop_at_limit("determinant CI", kDiagonalisations, "iterations", nullptr, nullptr);
  }
  arena_free(flags);
  if (master) {
    for (int s = 0; s < nstates; ++s) io.copy(civ, s, kRitzVectors, s);
    for (int s = 0; s < nstates; ++s) e[s] += E0;
    disk_write(energy, 0, e, 8 * int64_t{nstates});
  }
  int32_t null_weights = master ? (weights == nullptr) : 0;
  mpi_message(&null_weights, 1, kMsgInt32, 0, 'b');
  if (null_weights) {
    DCInI(civ, da, db, d, d2, 0, 1.0, 0.0, bra, ket, Na, Nb, n, K);
  } else {
    double factor = 0;
    for (int s = 0; s < nstates; ++s) {
      double w = master ? weights[s] : 0.0;
      mpi_message(&w, 1, kMsgDouble, 0, 'b');
      DCInI(civ, da, db, d, d2, 0, w, factor, s, s, Na, Nb, n, K);
      if (w != 0) factor = 1;
    }
  }
  if (print > 0 && master) {
    const int64_t np = ci::packed_size(n);
    double* buf = arena_alloc<double>(MT + np);
    for (int s = 0; s < nstates; ++s) {
      std::printf("\n CI State %2d: E = %18.12lf Ec = %15.12lf\n", s, e[s], e[s] - E0);
      for (int L = 0; L <= t.K; ++L)
        for (int ib = 0; ib <= L; ++ib) {
          const int ia = L - ib;
          if (!t.size(ia, ib)) continue;
          disk_read(civ, 8 * (s * NK + t.at(ia, ib)), buf, 8 * t.size(ia, ib));
          ciTprn(buf, Na, Nb, n, ia, ib, NK > 50 ? 0.05 : 0.0);
        }
    }
    std::printf(" density matrix:\n");
    disk_read(d, 0, buf + MT, 8 * np);
    prmat(buf + MT, n, 0, 0);
    arena_free(buf);
  }
  if (master) {
    if (nprobe > 0) disk_free(kProbeVectors);
    disk_free(kRitzSigmas);
    disk_free(kRitzVectors);
    disk_free(kTrialSigmas);
    disk_free(kTrials);
    disk_free(kCorrections);
    disk_free(kResiduals);
    if (!restart) disk_free(kStartVectors);
  }
  arena_free(start);
  arena_free(t.base);
}

}  // namespace qv
