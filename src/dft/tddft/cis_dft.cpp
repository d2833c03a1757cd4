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
constexpr const char* kTime = "CIS-DFT Energies";

// Removes from x (length L) its parts along the vectors of `base`.
void project_out(double* x, const double* base, int count, int64_t L) {
  for (int j = 0; j < count; ++j) add(x, base + j * L, L, -dot(base + j * L, x, L));
}

// Master: stores amplitudes and gradients in the circular history and
// replaces both by their DIIS combination.
void dfcisTK(const char* T, const char* G, const char* TK, const char* GK, int* slot, int* count, int64_t L) {
  *count = std::min(kHistory, *count + 1);
  std::vector<double> t(L), g(L);
  disk_read(T, 0, t.data(), 8 * L);
  disk_read(G, 0, g.data(), 8 * L);
  disk_write(TK, 8 * L * *slot, t.data(), 8 * L);
  disk_write(GK, 8 * L * *slot, g.data(), 8 * L);
  const int n = *count;
  std::vector<double> all(n * L), B(packed_size(n)), w(n);
  disk_read(GK, 0, all.data(), 8 * L * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) B[packed_index(i, j)] = dot(all.data() + i * L, all.data() + j * L, L);
  diiseq(B.data(), w.data(), n);
  std::printf(" diis:");
  prmat(w.data(), 1, n, 0);
  for (const auto& [from, to] : {std::pair{TK, T}, std::pair{GK, G}}) {
    disk_read(from, 0, all.data(), 8 * L * n);
    clear(t.data(), L, 0.0);
    for (int i = 0; i < n; ++i) add(t.data(), all.data() + i * L, L, w[i]);
    disk_write(to, 0, t.data(), 8 * L);
  }
  *slot = *slot + 1 == kHistory ? 0 : *slot + 1;
}

// Master: t_k -= G_k / (d + s), orthogonal to the updated lower states, length 1.
void dfcisTvo(const char* T, const char* G, const char* A, int n, int v, int c) {
  const int64_t L = int64_t{n} * v;
  std::vector<double> t(c * L), g(c * L), d(L);
  disk_read(T, 0, t.data(), 8 * c * L);
  disk_read(G, 0, g.data(), 8 * c * L);
  disk_read(A, 0, d.data(), 8 * L);
  const double s = std::max(0.0, 0.25 - *std::min_element(d.begin(), d.end()));
  for (int k = 0; k < c; ++k) {
    double* x = t.data() + k * L;
    for (int64_t q = 0; q < L; ++q) x[q] -= g[k * L + q] / (d[q] + s);
    project_out(x, t.data(), k, L);
    scale(x, L, 1.0 / std::sqrt(dot(x, x, L)));
  }
  disk_write(T, 0, t.data(), 8 * c * L);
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

void dfcisFnn(const char* F, const char* Ca, const char* T, const char* G, double* g, int N, int n, int c) {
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
  for (int k = 0; k < c; ++k) {
    double* Gk = out.data() + k * L;
    project_out(Gk, A.data() + k * L, 1, L);
    project_out(Gk, A.data(), k, L);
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
  const int nb = 2 * c + 1, m = 2 * c;
  timer(kTime, '0');
  timer(kTime, '-');
  std::vector<double> p(int64_t{nb} * 2 * m, 0.0), q(int64_t{m} * c, 0.0), Eh(m), EJ(m), Ex(m), Ec(m), g(c, 0.0),
      Es(c, 0.0);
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
  if (master) {
    std::printf("\n\n CIS-DFT Model for Excited States\n\n");
    disk_alloc(cis::kA, 8 * L);
    disk_alloc(cis::kT, 8 * c * L);
    disk_alloc(cis::kG, 8 * c * L);
    disk_alloc(cis::kD, 8 * nb * t);
    disk_alloc(cis::kF, 8 * nb * t);
    disk_alloc(cis::kTK, 8 * kHistory * c * L);
    disk_alloc(cis::kGK, 8 * kHistory * c * L);
    std::printf(" p:\n");
    prmat(p.data(), nb, 2 * m, 0);
    std::printf(" q:\n");
    prmat(q.data(), m, c, 0);
    T0CISu(cis::kT, cis::kA, ea, ea, 0, n, n, v, v, 1, c, 1);
  }
  int slot = 0, count = 0;
  int32_t converged = 0;
  for (int it = 0; it < iterations; ++it) {
    dfcisDnn(cis::kD, Ca, cis::kT, N, n, c);
    FroDFa(r, cis::kF, cis::kD, Es.data(), p.data(), q.data(), &Enuc, Eh.data(), EJ.data(), Ex.data(), Ec.data(),
           functional, nb, m, c, thr_ints, 0, 0.0);
    dfcisFnn(cis::kF, Ca, cis::kT, cis::kG, g.data(), N, n, c);
    const double seconds = timer(kTime, 't');
    if (master) {
      std::printf(" Iteration %2d: time = %7.1lf\n E =", it, seconds);
      for (double e : Es) std::printf(" %15.8lf", e);
      std::printf("\n g =");
      for (double x : g) std::printf(" %15.8lf", x);
      std::printf("\n");
      std::fflush(stdout);
      converged = thr >= *std::max_element(g.begin(), g.end()) ? 1 : 0;
    }
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    if (converged != 0 || it + 1 == iterations) break;
    if (master) {
      dfcisTK(cis::kT, cis::kG, cis::kTK, cis::kGK, &slot, &count, c * L);
      dfcisTvo(cis::kT, cis::kG, cis::kA, n, v, c);
    }
  }
  if (master && converged == 0) {
    for (int k = 0; k < c; ++k)
      if (!(g[k] <= thr)) std::printf(" state %2d: no convergence!\n", k + 1);
    stop_at_limit("DFCIS states", iterations, "iterations", "iterations", "scf");
  }
  if (master) {
    // The iteration keeps no energy order among the states: they are printed in it.
    std::vector<int> order(c);
    guard_order(Es.data(), order.data(), c);
    if (c > asked)
      std::printf(" %d states solved for the %d asked: a degenerate set is kept whole\n", c, asked);
    for (int k = 0; k < std::min(asked, c); ++k) {
      std::printf(" state %2d: E = %15.8lf, DE = %11.8lf\n", k + 1, Es[k], Es[k] - Escf);
      E[k] = Es[k];
    }
    std::fflush(stdout);
    for (const char* name : {cis::kGK, cis::kTK, cis::kF, cis::kD, cis::kG, cis::kT, cis::kA}) disk_free(name);
  }
  timer(kTime, '+');
  timer(kTime, 'r');
}

}  // namespace qv
