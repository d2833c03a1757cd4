// CIS-DFT iterations. With F_m the derivative of the sum of the state
// energies with respect to base density m, the derivative of that sum with
// respect to t_k is 2 (Fvv t_k - t_k Foo) (hole slot for Foo, particle slot
// for Fvv); its parts along t_k (the normalisation) and along the lower
// states (their orthogonality) are removed. A run that reaches the iteration
// limit names every state above the threshold with " no convergence!".
// Tests: tests/dft/tddft/cis_dft_test.cpp (the amplitude gradient against
// differences of the state energy, convergence of the iterations).
#include "dft/tddft/cis_dft.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/conventional/subspace_eigen.hpp"
#include "dft/tddft/records.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr int kHistory = 5;
// Hartree: the step's denominators d + s are at least this (s the shift that keeps them so).
constexpr double kLeastDenominator = 0.25;
// A guard state stands above the asked ones when its lead exceeds this many
// times the lowering its step expects (g^2 over the smallest denominator).
constexpr double kGuardSettle = 10.0;
constexpr const char* kTime = "CIS-DFT Energies";
// Hartree: a turned pair replaces a converged one when it lies this much lower.
constexpr double kTurnGain = 1.0e-6;

// Removes from x (length L) its parts along the vectors of `base`.
void project_out(double* x, const double* base, int count, int64_t L) {
  for (int j = 0; j < count; ++j) add(x, base + j * L, L, -dot(base + j * L, x, L));
}

// Master: stores amplitudes and gradients of the c states in the circular
// history and replaces both, state by state, by their DIIS combination (one
// set of weights for all would hold every state to the slowest one's turns,
// such as the grid's slight preference among the orientations of a pair).
void dfcisTK(const char* T, const char* G, const char* TK, const char* GK, int* slot, int* count, int c,
             int64_t L) {
  const int64_t cL = int64_t{c} * L;
  *count = std::min(kHistory, *count + 1);
  std::vector<double> t(cL), g(cL);
  disk_read(T, 0, t.data(), 8 * cL);
  disk_read(G, 0, g.data(), 8 * cL);
  disk_write(TK, 8 * cL * *slot, t.data(), 8 * cL);
  disk_write(GK, 8 * cL * *slot, g.data(), 8 * cL);
  const int n = *count;
  std::vector<double> all(n * cL), allt(n * cL), B(packed_size(n)), w(n);
  disk_read(GK, 0, all.data(), 8 * cL * n);
  disk_read(TK, 0, allt.data(), 8 * cL * n);
  for (int k = 0; k < c; ++k) {
    const int64_t o = k * L;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) B[packed_index(i, j)] = dot(all.data() + i * cL + o, all.data() + j * cL + o, L);
    diiseq(B.data(), w.data(), n);
    std::printf(" diis:");
    prmat(w.data(), 1, n, 0);
    clear(t.data() + o, L, 0.0);
    clear(g.data() + o, L, 0.0);
    for (int i = 0; i < n; ++i) {
      add(t.data() + o, allt.data() + i * cL + o, L, w[i]);
      add(g.data() + o, all.data() + i * cL + o, L, w[i]);
    }
  }
  disk_write(T, 0, t.data(), 8 * cL);
  disk_write(G, 0, g.data(), 8 * cL);
  *slot = *slot + 1 == kHistory ? 0 : *slot + 1;
}

// Master: t_k -= G_k / (d + s), orthogonal to the updated lower states, length 1;
// the states taken in energy order (order[0] the lowest).
void dfcisTvo(const char* T, const char* G, const char* A, const int* order, int n, int v, int c) {
  const int64_t L = int64_t{n} * v;
  std::vector<double> t(c * L), g(c * L), d(L);
  disk_read(T, 0, t.data(), 8 * c * L);
  disk_read(G, 0, g.data(), 8 * c * L);
  disk_read(A, 0, d.data(), 8 * L);
  const double s = std::max(0.0, kLeastDenominator - *std::min_element(d.begin(), d.end()));
  for (int r = 0; r < c; ++r) {
    const int k = order[r];
    double* x = t.data() + k * L;
    for (int64_t q = 0; q < L; ++q) x[q] -= g[k * L + q] / (d[q] + s);
    for (int j = 0; j < r; ++j) project_out(x, t.data() + order[j] * L, 1, L);
    scale(x, L, 1.0 / std::sqrt(dot(x, x, L)));
  }
  disk_write(T, 0, t.data(), 8 * c * L);
}

// Master: the largest amount by which the excitation Es[k] - Escf of a
// unit start vector lies below the difference of its configuration.
double dfcis_shift(const char* T, const char* A, const double* Es, double Escf, int c, int64_t L) {
  std::vector<double> t(c * L), d(L), ds(c), as(c);
  disk_read(T, 0, t.data(), 8 * c * L);
  disk_read(A, 0, d.data(), 8 * L);
  for (int k = 0; k < c; ++k) {
    const double* x = t.data() + k * L;
    int64_t at = 0;
    for (int64_t q = 1; q < L; ++q)
      if (std::fabs(x[q]) > std::fabs(x[at])) at = q;
    ds[k] = d[at];
    as[k] = Es[k] - Escf;
  }
  return guard_shift(ds.data(), as.data(), c);
}

// Master: the configurations the c states t hold less than half of whose
// difference lies below bound (at most kGuardMargin, and a degenerate set
// of differences whole), ascending in difference.
std::vector<int64_t> dfcis_missed(const double* t, int c, const char* A, int64_t L, double bound) {
  std::vector<double> d(L), held(L, 0.0);
  disk_read(A, 0, d.data(), 8 * L);
  for (int k = 0; k < c; ++k) guard_hold(t + k * L, L, held.data());
  std::vector<int64_t> all = guard_missed(d.data(), held.data(), L, bound, static_cast<int>(L));
  size_t keep = std::min<size_t>(all.size(), kGuardMargin);
  while (keep > 0 && keep < all.size() && d[all[keep]] - d[all[keep - 1]] < kGuardDegenerate) ++keep;
  all.resize(keep);
  return all;
}

// x, y orthonormal: x <- (x + sign y) / sqrt 2, y <- (y - sign x) / sqrt 2.
void turn_pair(double* x, double* y, double sign, int64_t L) {
  const double h = 1.0 / std::sqrt(2.0);
  for (int64_t q = 0; q < L; ++q) {
    const double a = x[q], b = y[q];
    x[q] = h * (a + sign * b);
    y[q] = h * (b - sign * a);
  }
}

// The degenerate pairs among the lowest `need` states (sorted energies, order
// their states): consecutive ones within kGuardDegenerate, each state in one.
std::vector<int> dfcis_pairs(const double* sorted, const int* order, int need) {
  std::vector<int> pairs;
  for (int r = 0; r + 1 < need; ++r)
    if (sorted[r + 1] - sorted[r] < kGuardDegenerate) {
      pairs.push_back(order[r]);
      pairs.push_back(order[r + 1]);
      ++r;
    }
  return pairs;
}

// Master: the c vectors of record X less their parts along the nf fixed
// ones; g given: X holds gradients and g their norms; order given: X holds
// states, each then orthogonal to those before it in order and of length 1.
void dfcis_orthogonal(const char* X, const double* fixed, int nf, const int* order, double* g, int c, int64_t L) {
  std::vector<double> x(c * L);
  disk_read(X, 0, x.data(), 8 * c * L);
  for (int r = 0; r < c; ++r) {
    const int k = order != nullptr ? order[r] : r;
    double* y = x.data() + k * L;
    project_out(y, fixed, nf, L);
    if (order != nullptr) {
      for (int j = 0; j < r; ++j) project_out(y, x.data() + order[j] * L, 1, L);
      scale(y, L, 1.0 / std::sqrt(dot(y, y, L)));
    }
    if (g != nullptr) g[k] = std::sqrt(dot(y, y, L));
  }
  disk_write(X, 0, x.data(), 8 * c * L);
}

}  // namespace

void dfcisDnn(const char* D, const char* Ca, const char* T, int N, int n, int c) {
  const int v = N - n;
  const int64_t t = packed_size(N), L = int64_t{n} * v;
  std::vector<double> C(master ? int64_t{N} * N : 0), A(master ? c * L : 0), out(master ? (2 * c + 1) * t : 0);
  if (master) {
    disk_read(Ca, 0, C.data(), 8 * int64_t{N} * N);
    disk_read(T, 0, A.data(), 8 * c * L);
  }
  const double* Co = master ? C.data() : nullptr;
  const double* Cv = master ? C.data() + int64_t{N} * n : nullptr;
  multiply(Co, Co, out.data(), N, n, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  std::vector<double> O(master ? int64_t{n} * n : 0), V(master ? int64_t{v} * v : 0),
      X(master ? int64_t{N} * std::max(n, v) : 0);
  for (int k = 0; k < c; ++k) {
    const double* tk = master ? A.data() + k * L : nullptr;
    double* hole = master ? out.data() + (2 * k + 1) * t : nullptr;
    double* particle = master ? out.data() + (2 * k + 2) * t : nullptr;
    multiply(tk, tk, O.data(), n, v, n, -1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    multiply(Co, O.data(), X.data(), N, n, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    multiply(X.data(), Co, hole, N, n, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
    multiply(tk, tk, V.data(), v, n, v, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
    multiply(Cv, V.data(), X.data(), N, v, v, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    multiply(X.data(), Cv, particle, N, v, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  }
  if (master) disk_write(D, 0, out.data(), 8 * (2 * c + 1) * t);
}

void dfcisFnn(const char* F, const char* Ca, const char* T, const char* G, double* g, int N, int n, int c,
              const int* order) {
  const int v = N - n;
  const int64_t t = packed_size(N), L = int64_t{n} * v;
  std::vector<double> C(master ? int64_t{N} * N : 0), A(master ? c * L : 0), Fm(master ? (2 * c + 1) * t : 0),
      out(master ? c * L : 0);
  if (master) {
    disk_read(Ca, 0, C.data(), 8 * int64_t{N} * N);
    disk_read(T, 0, A.data(), 8 * c * L);
    disk_read(F, 0, Fm.data(), 8 * (2 * c + 1) * t);
  }
  const double* Co = master ? C.data() : nullptr;
  const double* Cv = master ? C.data() + int64_t{N} * n : nullptr;
  std::vector<double> Y(master ? int64_t{N} * std::max(n, v) : 0), Foo(master ? int64_t{n} * n : 0),
      Fvv(master ? int64_t{v} * v : 0);
  for (int k = 0; k < c; ++k) {
    const double* tk = master ? A.data() + k * L : nullptr;
    double* Gk = master ? out.data() + k * L : nullptr;
    multiply(master ? Fm.data() + (2 * k + 1) * t : nullptr, Co, Y.data(), N, N, n, 1.0, 0.0, kStorePacked,
             kStoreFull, kStoreFull);
    multiply(Co, Y.data(), Foo.data(), n, N, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    multiply(master ? Fm.data() + (2 * k + 2) * t : nullptr, Cv, Y.data(), N, N, v, 1.0, 0.0, kStorePacked,
             kStoreFull, kStoreFull);
    multiply(Cv, Y.data(), Fvv.data(), v, N, v, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    multiply(Fvv.data(), tk, Gk, v, v, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    multiply(tk, Foo.data(), Gk, v, n, n, -1.0, 1.0, kStoreFull, kStoreFull, kStoreFull);
  }
  if (!master) return;
  // The parts along the states below in energy, from the unprojected G_k
  // (the t orthonormal). A degenerate partner above is not projected: its
  // turn into the state is a real change of the state's energy (the grid
  // orients a pair slightly, and a pair of one orbital pair's hole and
  // particle orientations changes with it), so it is converged as any other.
  std::vector<double> M(c);
  std::vector<int> rank(c);
  for (int r = 0; r < c; ++r) rank[order != nullptr ? order[r] : r] = r;
  for (int k = 0; k < c; ++k) {
    double* Gk = out.data() + k * L;
    for (int j = 0; j < c; ++j) M[j] = rank[j] <= rank[k] ? dot(A.data() + j * L, Gk, L) : 0.0;
    for (int j = 0; j < c; ++j)
      if (rank[j] <= rank[k]) add(Gk, A.data() + j * L, L, -M[j]);
    g[k] = std::sqrt(dot(Gk, Gk, L));
  }
  disk_write(G, 0, out.data(), 8 * c * L);
}

void EDFCIS(const ConfigurationRecords& r, const char* Ca, const char* ea, const FunctionalDescriptor& functional,
            double Enuc, double Escf, double* E, double thr_ints, int asked, int Na, int N, int iterations,
            double thr) {
  if (iterations < 1) stopf(" theory DFCIS: \"$scf iterations\"=%d, at least 1 is needed\n", iterations);
  const int n = Na, v = N - n;
  const int64_t L = int64_t{n} * v, t = packed_size(N);
  if (L <= 0 || asked < 1)
    stopf(" theory DFCIS: no occupied-virtual pair or no state (Na=%d, N=%d, states=%d)\n", n, N, asked);
  // The states solved: those asked, widened so that the unit start vectors
  // never split a degenerate set of differences (the partner of a pair is of
  // another symmetry, which the iteration could never reach, and the state
  // between them would turn without converging).
  int c = static_cast<int>(std::min<int64_t>(asked, L));
  if (master) {
    std::vector<double> e(N), d;
    disk_read(ea, 0, e.data(), 8 * int64_t{N});
    for (int i = 0; i < n; ++i)
      for (int a = n; a < N; ++a) d.push_back(e[a] - e[i]);
    std::sort(d.begin(), d.end());
    c = guard_widen(d.data(), static_cast<int>(L), c);
  }
  mpi_message(&c, 1, kMsgInt32, 0, 'b');
  int nb = 0, m = 0;
  timer(kTime, '0');
  timer(kTime, '-');
  std::vector<double> p, q, Eh, EJ, Ex, Ec, g, Es;
  // The density combinations and weights of c states, and their records (master).
  auto layout = [&] {
    nb = 2 * c + 1;
    m = 2 * c;
    p.assign(int64_t{nb} * 2 * m, 0.0);
    q.assign(int64_t{m} * c, 0.0);
    for (auto* x : {&Eh, &EJ, &Ex, &Ec}) x->assign(m, 0.0);
    g.assign(c, 0.0);
    Es.assign(c, 0.0);
    for (int k = 0; k < c; ++k) {
      const int mixed = 2 * k, triplet = 2 * k + 1, hole = 2 * k + 1, particle = 2 * k + 2;
      auto P = [&](int d, int col) -> double& { return p[int64_t{col} * nb + d]; };
      P(0, 2 * mixed) = P(hole, 2 * mixed) = P(particle, 2 * mixed) = 1.0;
      P(0, 2 * mixed + 1) = 1.0;
      P(0, 2 * triplet) = P(particle, 2 * triplet) = 1.0;
      P(0, 2 * triplet + 1) = P(hole, 2 * triplet + 1) = 1.0;
      q[int64_t{k} * m + mixed] = 2.0;
      q[int64_t{k} * m + triplet] = -1.0;
    }
    if (!master) return;
    disk_alloc(cis::kT, 8 * c * L);
    disk_alloc(cis::kG, 8 * c * L);
    disk_alloc(cis::kD, 8 * nb * t);
    disk_alloc(cis::kF, 8 * nb * t);
    disk_alloc(cis::kTK, 8 * kHistory * c * L);
    disk_alloc(cis::kGK, 8 * kHistory * c * L);
  };
  if (master) {
    std::printf("\n\n CIS-DFT Model for Excited States\n\n");
    disk_alloc(cis::kA, 8 * L);
  }
  layout();
  if (master) {
    std::printf(" p:\n");
    prmat(p.data(), nb, 2 * m, 0);
    std::printf(" q:\n");
    prmat(q.data(), m, c, 0);
    T0CISu(cis::kT, cis::kA, ea, ea, 0, n, n, v, v, 1, c, 1);
  }
  int slot = 0, count = 0;
  int32_t converged = 0;
  // order: the states by energy; need: the asked ones in it, widened to a whole degenerate set.
  std::vector<int> order(c);
  std::vector<double> sorted(c);
  int need = std::min(asked, c);
  auto rank = [&] {
    order.resize(c);
    sorted = Es;
    guard_order(sorted.data(), order.data(), c);
    // Within a degenerate set the lower index first, so that near ties do not turn the order each step.
    for (int a = 0, b = 1; a < c; a = b++) {
      while (b < c && sorted[b] - sorted[b - 1] < kGuardDegenerate) ++b;
      std::sort(order.begin() + a, order.begin() + b);
    }
    need = guard_widen(sorted.data(), c, std::min(asked, c));
  };
  auto asked_converged = [&](double within) {
    for (int r = 0; r < need; ++r)
      if (!(g[order[r]] <= within)) return false;
    return true;
  };
  // The shift of the missed-root check: how far a start configuration's own
  // excitation lay below its difference (root_guard.hpp).
  double shift = 0.0;
  // The guard phase: the states of the configurations the check added are
  // solved alone, orthogonal to the fixed ones (the states solved before, the
  // asked the lowest needfix of them, energies Efix ascending); if one ends
  // below the highest asked, all are solved again together.
  int32_t guarding = 0, unchecked = 0, done = 0;
  // The turn check, on the start vectors and once the asked states converge:
  // each degenerate pair of them is turned by +-45 degrees within itself (the
  // probes evaluated as states for one iteration), and a turn lower than both
  // takes their place. A state's energy depends only on its own densities, so
  // a pair of one orbital-energy difference (N2's pi->pi* ones) can converge
  // on a saddle of that turn, which the gradient never leaves.
  int32_t turning = 0;
  bool checked = false, at_start = false;
  std::vector<int> pairs, held_rank;
  std::vector<double> held, held_E;
  std::vector<double> fixed, Efix;
  int nf = 0, needfix = 0, solved = c;
  double dmin = 0.0;  // the smallest denominator of the step
  if (master) {
    std::vector<double> d(L);
    disk_read(cis::kA, 0, d.data(), 8 * L);
    dmin = std::max(kLeastDenominator, *std::min_element(d.begin(), d.end()));
  }
  // Master: c states of T replace the active ones, their records sized anew.
  auto rebuild = [&](const std::vector<double>& T, int count_new) {
    for (const char* name : {cis::kGK, cis::kTK, cis::kF, cis::kD, cis::kG, cis::kT}) disk_free(name);
    c = count_new;
    layout();
    disk_write(cis::kT, 0, T.data(), 8 * c * L);
  };
  // Master: unit vectors at the missed configurations, orthogonal to base and to one another.
  auto guard_vectors = [&](const std::vector<int64_t>& missed, const std::vector<double>& base) {
    const int nb0 = static_cast<int>(base.size() / L), a = static_cast<int>(missed.size());
    std::vector<double> all(base), out(int64_t{a} * L, 0.0);
    all.resize(int64_t{nb0 + a} * L, 0.0);
    for (int k = 0; k < a; ++k) {
      double* x = all.data() + int64_t{nb0 + k} * L;
      x[missed[k]] = 1.0;
      project_out(x, all.data(), nb0 + k, L);
      scale(x, L, 1.0 / std::sqrt(dot(x, x, L)));
      copy(out.data() + k * L, x, L);
    }
    std::printf(" guard: %d configurations below the %d-th state that the states do not hold: solved as states\n",
                a, guarding != 0 ? needfix : need);
    return out;
  };
  for (int it = 0; it < iterations; ++it) {
    dfcisDnn(cis::kD, Ca, cis::kT, N, n, c);
    FroDFa(r, cis::kF, cis::kD, Es.data(), p.data(), q.data(), &Enuc, Eh.data(), EJ.data(), Ex.data(), Ec.data(),
           functional, nb, m, c, thr_ints, 0, 0.0);
    if (master) rank();
    dfcisFnn(cis::kF, Ca, cis::kT, cis::kG, g.data(), N, n, c, order.data());
    const double seconds = timer(kTime, 't');
    int32_t action = 0;  // 1: the active states replaced, 2: the asked ones known
    if (master) {
      if (nf > 0) dfcis_orthogonal(cis::kG, fixed.data(), nf, nullptr, g.data(), c, L);
      const char* label = turning != 0 ? " turn" : guarding != 0 ? " guard" : "";
      std::printf(" Iteration %2d: time = %7.1lf\n%s E =", it, seconds, label);
      for (double e : Es) std::printf(" %15.8lf", e);
      std::printf("\n%s g =", label);
      for (double x : g) std::printf(" %15.8lf", x);
      std::printf("\n");
      std::fflush(stdout);
      converged = thr >= *std::max_element(g.begin(), g.end()) ? 1 : 0;
      if (it == 0) shift = dfcis_shift(cis::kT, cis::kA, Es.data(), Escf, c, L);
      std::vector<double> T(c * L);
      disk_read(cis::kT, 0, T.data(), 8 * c * L);
      if (turning != 0) {
        // Es: the probes' energies. A pair turned lower takes the turn; the
        // other pairs and states go back to where they converged.
        bool turned = false;
        std::vector<double> back(held);
        for (size_t x = 0; x < pairs.size(); x += 2) {
          const int a = pairs[x], b = pairs[x + 1];
          const double plus = Es[x], minus = Es[x + 1];
          const double best = std::min(held_E[a], held_E[b]);
          if (std::min(plus, minus) >= best - kTurnGain) continue;
          const double sign = plus <= minus ? 1.0 : -1.0;
          std::printf(" turn: states %d and %d turned by 45 degrees: %.8f below %.8f\n", held_rank[a] + 1,
                      held_rank[b] + 1, std::min(plus, minus), best);
          turn_pair(back.data() + a * L, back.data() + b * L, sign, L);
          turned = true;
        }
        turning = 0;
        // The start's check leaves the converged states one of their own.
        checked = !turned && !at_start;
        rebuild(back, static_cast<int>(back.size() / L));
        action = 1;
      } else if (guarding == 0 && !checked && (it == 0 || asked_converged(thr))) {
        pairs = dfcis_pairs(sorted.data(), order.data(), need);
        at_start = it == 0;
        checked = pairs.empty() && !at_start;
        if (!pairs.empty()) {
          held = T;
          held_E = Es;
          held_rank.assign(c, 0);
          for (int r2 = 0; r2 < c; ++r2) held_rank[order[r2]] = r2;
          std::vector<double> probes(pairs.size() * L), partner(L);
          for (size_t x = 0; x < pairs.size(); x += 2)
            for (const double sign : {1.0, -1.0}) {
              double* probe = probes.data() + (x + (sign > 0 ? 0 : 1)) * L;
              copy(probe, T.data() + pairs[x] * L, L);
              copy(partner.data(), T.data() + pairs[x + 1] * L, L);
              turn_pair(probe, partner.data(), sign, L);
            }
          turning = 1;
          rebuild(probes, static_cast<int>(pairs.size()));
          action = 1;
        }
      } else if (guarding == 0 && asked_converged(thr)) {
        const std::vector<int64_t> missed = dfcis_missed(T.data(), c, cis::kA, L, sorted[need - 1] - Escf + shift);
        if (!missed.empty()) {
          fixed = T;
          nf = solved = c;
          Efix = sorted;
          needfix = need;
          guarding = 1;
          rebuild(guard_vectors(missed, fixed), static_cast<int>(missed.size()));
          action = 1;
        } else if (converged != 0) {
          action = 2;
        }
      } else if (guarding != 0) {
        // Settled: converged, or so far above the highest asked that the
        // step's own estimate of what is left, g^2 / min(d + s), many times
        // over cannot bring it down to it.
        bool settled = true;
        for (int k = 0; k < c; ++k)
          settled = settled && (g[k] <= thr || Es[k] - Efix[needfix - 1] >= kGuardSettle * g[k] * g[k] / dmin);
        if (sorted[0] < Efix[needfix - 1] + kGuardDegenerate) {
          std::printf(" guard: a state below the %d-th: all %d states solved again\n", needfix, nf + c);
          fixed.insert(fixed.end(), T.begin(), T.end());
          guarding = 0;
          const int all = nf + c;
          nf = 0;
          rebuild(fixed, all);
          solved = c;
          fixed.clear();
          action = 1;
        } else if (settled) {
          std::vector<double> held(fixed);
          held.insert(held.end(), T.begin(), T.end());
          const std::vector<int64_t> missed =
              dfcis_missed(held.data(), nf + c, cis::kA, L, Efix[needfix - 1] - Escf + shift);
          if (!missed.empty()) {
            fixed = held;
            nf += c;
            rebuild(guard_vectors(missed, fixed), static_cast<int>(missed.size()));
            action = 1;
          } else {
            action = 2;
          }
        }
      }
    }
    mpi_message(&action, 1, kMsgInt32, 0, 'b');
    mpi_message(&guarding, 1, kMsgInt32, 0, 'b');
    mpi_message(&turning, 1, kMsgInt32, 0, 'b');
    if (action == 1) {
      int32_t count_new = c;
      mpi_message(&count_new, 1, kMsgInt32, 0, 'b');
      if (!master) {
        c = count_new;
        layout();
      }
      converged = 0;
      slot = count = 0;
      if (it + 1 < iterations) continue;
      unchecked = 1;
      break;
    }
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    if (action == 2) {
      done = 1;
      break;
    }
    if (it + 1 == iterations) break;
    if (master) {
      dfcisTK(cis::kT, cis::kG, cis::kTK, cis::kGK, &slot, &count, c, L);
      dfcisTvo(cis::kT, cis::kG, cis::kA, order.data(), n, v, c);
      if (nf > 0) dfcis_orthogonal(cis::kT, fixed.data(), nf, order.data(), nullptr, c, L);
    }
  }
  // At the limit the asked states stand when they converged and the check
  // found nothing missed: each is the lowest orthogonal to those below it,
  // whatever the states above do.
  int32_t stands = master && (done != 0 || (guarding == 0 && unchecked == 0 && asked_converged(thr))) ? 1 : 0;
  mpi_message(&stands, 1, kMsgInt32, 0, 'b');
  if (master && stands == 0) {
    if (turning != 0) std::printf(" turn: the turned pairs were not tried\n");
    else if (unchecked != 0 || guarding != 0) std::printf(" guard: the states it added were not solved\n");
    for (int k = 0; k < need && unchecked == 0 && guarding == 0; ++k)
      if (!(g[order[k]] <= thr)) std::printf(" state %2d: no convergence!\n", k + 1);
    stop_at_limit("DFCIS states", iterations, "iterations", "iterations", "scf");
  }
  if (master) {
    if (guarding != 0) {
      std::printf(" guard: no state of the %d configurations it added lies below the %d-th\n", c, needfix);
      sorted = Efix;
      need = needfix;
    } else {
      solved = c;
      if (converged == 0)
        std::printf(" %d states above the %d asked not converged: the asked ones do not depend on them\n",
                    c - need, need);
    }
    if (solved > asked)
      std::printf(" %d states solved for the %d asked: a degenerate set is kept whole\n", solved, asked);
    for (int k = 0; k < std::min(asked, solved); ++k) {
      std::printf(" state %2d: E = %15.8lf, DE = %11.8lf\n", k + 1, sorted[k], sorted[k] - Escf);
      E[k] = sorted[k];
    }
    std::fflush(stdout);
    for (const char* name : {cis::kGK, cis::kTK, cis::kF, cis::kD, cis::kG, cis::kT, cis::kA}) disk_free(name);
  }
  timer(kTime, '+');
  timer(kTime, 'r');
}

}  // namespace qv
