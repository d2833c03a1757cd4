// In-core subspace eigensolver of the configuration-list CI: the class-0
// eigenpairs of the asked roots and of guard roots above them
// (guard_start_count, guard_widen: the iteration never leaves the symmetry
// of its start vectors) start the iteration; every iteration diagonalises the subspace
// matrix, forms the Ritz vectors and residuals rho_r = H t_r - lambda_r t_r,
// preconditions them by (H_kk + 0.01 - lambda_r), and adds the dominant
// direction of the corrections of the roots that decide and have not
// converged (the asked ones and a guard root whose residual reaches below
// them, guard_follow; the leading eigenvector of their overlap), orthogonalised twice and normalised, as the
// single new basis vector; when that lies in the subspace (led by a root whose correction does) while
// roots are open, their corrections one by one. At the first convergence the part probe adds the
// reference-space eigenvectors past those carried that the subspace hardly
// holds (below the guard's retry bound), each a root carried and corrected
// until its residual is below kGuardChase. At convergence the configurations of low diagonal
// that the subspace hardly holds (gci_recheck) are added, after a restart from
// the Ritz vectors of the roots carried; a root they reach below the asked ones
// takes its place. The check comes again at every convergence until two passes
// in a row lower no asked root (gci_recheck_idle). Otherwise the subspace
// restarts only when full (at most 32 vectors per root carried, twice at most),
// from the Ritz vectors of the roots carried. Proved on
// water against Psi4's detci in
// tests/correlation/configuration_ci/subspace_solver_test.cpp.
#include "correlation/configuration_ci/subspace_solver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <utility>
#include <vector>

#include "correlation/configuration_ci/class_products.hpp"
#include "correlation/configuration_ci/explicit_matrices.hpp"
#include "correlation/configuration_ci/hamiltonian_diagonals.hpp"
#include "correlation/configuration_ci/records.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr int64_t kSlice = int64_t{1} << 21;
constexpr int kVectorsPerRoot = 32;
// Restarts of a full subspace; each keeps the Ritz vectors of the roots carried.
constexpr int kRestarts = 2;
constexpr double kOne = 1.0;
// A correction with this fraction of its norm outside the subspace is a new
// direction however small it is.
constexpr double kOutside = 1e-3;

// Vector `at` of X made orthogonal to vectors 0 .. at-1 (two passes, the
// second taking what rounding left of the first); its norm after, not scaled.
// ov holds at overlaps.
double project_out(const char* X, double* ov, int at, int64_t NT) {
  for (int pass = 0; pass < 2; ++pass) {
    gci_dot(X, X, ov, at, 0, 1, at, NT);
    for (int i = 0; i < at; ++i) ov[i] = -ov[i];
    gci_add(X, X, ov, at, 0, 1, at, NT, 1);
  }
  double nu = 0;
  gci_dot(X, X, &nu, at, at, 1, 1, NT);
  return std::sqrt(nu);
}

// Vector `at` of X, written, kept as a new direction of unit norm where more
// than 0.1 of it lies outside vectors 0 .. at-1 (project_out); false: dropped.
bool keep_direction(const char* X, double* ov, int at, int64_t NT) {
  const double nu = project_out(X, ov, at, NT);
  if (nu <= 0.1) return false;
  const double scale = 1 / nu;
  gci_add(X, X, &scale, at, at, 1, 1, NT, 0);
  return true;
}

// The corrections G[open[i]] (i < most) one by one into X from vector at on, each kept where
// its part outside the vectors before it is above 0.1 conv or above kOutside of its norm; the
// number kept.
int keep_each(const char* X, const char* G, const std::vector<int>& open, double* ov, int at, int64_t most,
              double conv, int64_t NT) {
  int kept = 0;
  for (int64_t i = 0; i < most && kept < most; ++i) {
    double whole = 0;
    gci_dot(G, G, &whole, open[i], open[i], 1, 1, NT);
    gci_add(X, G, &kOne, at + kept, open[i], 1, 1, NT, 0);
    const double nu = project_out(X, ov, at + kept, NT);
    if (nu > 0.1 * conv || nu > kOutside * std::sqrt(whole)) {
      const double scale = 1 / nu;
      gci_add(X, X, &scale, at + kept, at + kept, 1, 1, NT, 0);
      ++kept;
    }
  }
  return kept;
}

// Hooks of the two forms: class-0 matrix into A, diagonal into A, y_i = H x_i.
struct Hamiltonian {
  void (*dense)(const void* self, const char* A, int NT0);
  void (*diagonal)(const void* self, const char* A);
  void (*product)(const void* self, const char* Y, const char* X, int i);
  const void* self;
};

void solve(const Hamiltonian& H, const char* T0, const char* T, const char* E, double E0, double conv, const char* X,
           const char* Y, const char* G0, const char* A, int64_t NT, int NT0, int nroots, bool collective_start) {
  const char* G = G0;  // the residuals, in a wider record once the final check adds configurations
  // Class 0: the exact solution in the reference space.
  if (master) disk_alloc(A, 8 * packed_size(NT0));
  H.dense(H.self, A, NT0);
  double *block = nullptr, *Vs = nullptr, *es = nullptr;
  if (master) {
    gci_add(T, nullptr, nullptr, 0, 0, nroots, 0, NT, 0);
    block = arena_alloc<double>(packed_size(NT0) + int64_t{NT0} * NT0 + NT0);
    Vs = block + packed_size(NT0);
    es = Vs + int64_t{NT0} * NT0;
    disk_read(A, 0, block, 8 * packed_size(NT0));
    disk_free(A);
  } else if (collective_start) {
    block = arena_alloc<double>(packed_size(NT0) + int64_t{NT0} * NT0 + NT0);
    Vs = block + packed_size(NT0);
    es = Vs + int64_t{NT0} * NT0;
  }
  if (collective_start) {
    mpi_message(block, packed_size(NT0), kMsgDouble, 0, 'b');
    diagonalize(block, Vs, es, NT0);
  } else if (master) {
    diagm(block, Vs, es, NT0);
  }
  // The roots carried: the asked ones and guard roots from the reference space, for one root too
  // (guard_start_count): the part probe and the final check see no root of a symmetry the start
  // lacks whose reference-space vector and configurations lie far above it (H2SiO+ in STO-3G:
  // one root alone gave the second, 4.89e-2 Eh above the lowest). A guard root costs its start
  // product unless its residual reaches below the asked ones.
  int32_t nsolve = nroots;
  if (master && NT0 < NT) nsolve = guard_widen(es, NT0, guard_start_count(nroots, NT0));
  mpi_message(&nsolve, 1, kMsgInt32, 0, 'b');
  if (master) {
    for (int r = 0; r < nroots; ++r) {
      disk_write(T, 8 * r * NT, Vs + int64_t{r} * NT0, 8 * int64_t{NT0});
      if (T0) disk_write(T0, 8 * int64_t{r} * NT0, Vs + int64_t{r} * NT0, 8 * int64_t{NT0});
    }
    std::vector<double> e0(es, es + nroots);
    for (double& x : e0) x += E0;
    disk_write(E, 0, e0.data(), 8 * int64_t{nroots});
  }
  if (NT0 == NT) {
    if (block) arena_free(block);
    return;
  }

  const int Lmax = static_cast<int>(std::min<int64_t>(NT, int64_t{kVectorsPerRoot} * nsolve));
  // The configurations the final check may add (room, set above), as roots carried from then on, and a
  // pair of equal diagonals on top (pair).
  if (master) {
    disk_alloc(A, 8 * NT);
    disk_alloc(G0, 8 * nsolve * NT);
    disk_alloc(X, 8 * Lmax * NT);
    disk_alloc(Y, 8 * Lmax * NT);
    gci_add(X, nullptr, nullptr, 0, 0, nsolve, 0, NT, 0);
    for (int r = 0; r < nsolve; ++r) disk_write(X, 8 * r * NT, Vs + int64_t{r} * NT0, 8 * int64_t{NT0});
  }
  // The part probe's model: the reference space's eigenvectors past those
  // carried, tried once at the first convergence (master).
  const int room = std::max(kGuardMargin, nroots / 2), pair = 2;
  std::vector<double> probe_v, probe_e;
  const int probe_first = nsolve;
  if (master) {
    const int nprobe = std::min(NT0 - nsolve, 2 * room);
    probe_v.assign(Vs + int64_t{nsolve} * NT0, Vs + int64_t{nsolve + std::max(nprobe, 0)} * NT0);
    probe_e.assign(es, es + nsolve + std::max(nprobe, 0));
  }
  if (block) arena_free(block);
  double *Hs = nullptr, *Hc = nullptr, *V = nullptr, *lambda = nullptr, *g = nullptr, *c = nullptr;
  if (master) {
    const int64_t L = Lmax;
    // c: the overlaps of the first products (nsolve x nsolve), of a restart's added vectors with the
    // subspace, and the final check's projections.
    const int64_t most = std::max({L, int64_t{nsolve} * nsolve, (room + pair) * L});
    Hs = arena_alloc<double>(2 * packed_size(L) + L * L + 3 * L + most);
    Hc = Hs + packed_size(L);
    V = Hc + packed_size(L);
    lambda = V + L * L;
    g = lambda + L;
    c = g + L;
    std::fill(Hs, Hs + packed_size(L), 0.0);
  }
  H.diagonal(H.self, A);
  int n = 0, k = nsolve;
  bool converged = false, done = false, probed = false, chasing = false, stalled = false;
  int idle = 0, restarts = 0;
  std::vector<int64_t> tried;  // the configurations the final checks added, ascending
  std::vector<double> before;
  for (int it = 0;; ++it) {
    for (int i = 0; i < k; ++i) H.product(H.self, Y, X, n + i);
    if (master) {
      double* S = c;  // k x (n + k)
      gci_dot(Y, X, S, n, 0, k, n + k, NT);
      for (int j = 0; j < k; ++j)
        for (int i = 0; i <= n + j; ++i) Hs[packed_size(n + j) + i] = S[int64_t{j} * (n + k) + i];
      n += k;
      std::copy(Hs, Hs + packed_size(n), Hc);
      diagm(Hc, V, lambda, n);
      gci_add(T, X, V, 0, 0, nroots, n, NT, 0);
      gci_add(G, Y, V, 0, 0, nsolve, n, NT, 0);
      double* coef = arena_alloc<double>(n);
      for (int r = 0; r < nsolve; ++r) {
        if (r < nroots) {
          const double minus = -lambda[r];
          gci_add(G, T, &minus, r, r, 1, 1, NT, 1);
        } else {
          // A guard root: its Ritz vector is not kept, so the residual comes from the subspace.
          for (int i = 0; i < n; ++i) coef[i] = -lambda[r] * V[int64_t{r} * n + i];
          gci_add(G, X, coef, r, 0, 1, n, NT, 1);
        }
        gci_dot(G, G, g + r, r, r, 1, 1, NT);
        g[r] = std::sqrt(g[r]);
        gci_div(G, G, A, r, r, NT, 0.01 - lambda[r]);
      }
      arena_free(coef);
      // The roots that decide: the asked ones and a guard root whose residual
      // reaches below them; the new direction serves those not yet converged.
      int follow = guard_follow(lambda, g, nsolve, nroots);
      // And the roots the part probe brought, until their residuals are small.
      follow = guard_chase(g, nsolve, follow, &chasing);
      std::vector<int> open;
      for (int r = 0; r < follow; ++r)
        if (g[r] > conv) open.push_back(r);
      if (open.empty()) open.push_back(0);
      // One block for the overlap of the corrections, its packed negative and eigenpairs.
      const int64_t q = static_cast<int64_t>(open.size());
      double* O = arena_alloc<double>(2 * q * q + packed_size(q) + 2 * q);
      double *Oe = O + q * q, *Op = Oe + q * q, *w = Op + packed_size(q), *u = w + q;
      // The dominant direction of the corrections: the leading eigenvector of their overlap.
      for (int64_t i = 0; i < q; ++i)
        for (int64_t t = 0; t <= i; ++t) {
          double x = 0;
          gci_dot(G, G, &x, open[i], open[t], 1, 1, NT);
          Op[packed_size(i) + t] = -x;
        }
      diagm(Op, Oe, w, static_cast<int>(q));
      std::copy(Oe, Oe + q, u);
      for (int64_t i = 0; i < q; ++i) gci_add(X, G, u + i, n, open[i], 1, 1, NT, i > 0 ? 1 : 0);
      const double whole = -w[0];  // the direction's squared norm: the overlap's largest eigenvalue
      arena_free(O);
      double* ov = V + int64_t{n} * n;  // n overlaps after the n x n eigenvectors
      const double nu = project_out(X, ov, n, NT);
      k = 0;
      // Kept where its part outside the subspace is above 0.1 conv, or where
      // more than kOutside of it lies outside: near convergence the correction
      // itself is small (distorted ketene, six roots: residuals 1e-7, the
      // direction's part outside below 1e-9 at vector 115, the run ended).
      if (nu > 0.1 * conv || nu > kOutside * std::sqrt(whole)) {
        const double scale = 1 / nu;
        gci_add(X, X, &scale, n, n, 1, 1, NT, 0);
        k = 1;
      }
      converged = *std::max_element(g, g + follow) <= conv;
      if (converged) k = 0;
      // The merged direction dropped while roots are open: their corrections one by one, each kept by
      // the same bound against the subspace and those kept before (nitrosomethane, state=4,6: the
      // merged one lay in the subspace at vector 101 with three residuals at 6e-8 above 1e-8).
      if (!converged && k == 0) k = keep_each(X, G, open, ov, n, std::min(q, int64_t{Lmax} - n), conv, NT);
      stalled = !converged && k == 0;
      // The energies of the final check or of a restart, before the asked ones take E0.
      std::vector<double> theta;
      const bool full = !converged && k >= 1 && n + k >= Lmax && restarts < kRestarts;
      if ((converged && !done) || full) theta.assign(lambda, lambda + nsolve);
      for (int r = 0; r < nroots; ++r) lambda[r] += E0;
      disk_write(E, 0, lambda, 8 * int64_t{nroots});
      std::printf(" it. %2d, N=%3d: E=", it, n);
      for (int r = 0; r < nroots; ++r) std::printf(" %13.8lf", lambda[r]);
      std::printf(", g=");
      for (int r = 0; r < nroots; ++r) std::printf(" %8.6lf", g[r]);
      std::printf("\n");
      // The check repeats at every convergence, each pass at most room (C3 in STO-3G, four roots: 64
      // configurations not held below the bound; one pass left three roots skipped, 2.8e-2).
      // A full subspace restarts from the Ritz vectors of the roots carried, the new vector after them
      // (it is orthogonal to all): C3 in STO-3G, seven roots, reached a pair by rounding at vector 200
      // and ran out at 352 with every residual at 1e-8.
      if (full) {
        ++restarts;
        restart_subspace(X, Y, rec::gci::kGw, V, Hs, theta.data(), n, nsolve, nsolve, NT);
        G = rec::gci::kGw;
        for (int t = 0; t < k; ++t) gci_add(X, X, &kOne, nsolve + t, n + t, 1, 1, NT, 0);
        n = nsolve;
        std::printf(" configuration-list CI: the subspace restarts from the %d roots carried\n", nsolve);
      }
      // The part probe, once, at the first convergence: a reference-space eigenvector past those
      // carried that the subspace hardly holds, its energy below the guard's retry bound (the
      // reference space's lowest as the roots' lead), becomes a root carried (HCP, P at 2.50 A,
      // three roots: the second led by a part no carried start had, 1.4e-2 Eh below).
      if (converged && !done && !probed) {
        probed = true;
        const int fit = std::min(room, Lmax - 1 - nsolve);
        const double bound = guard_retry_bound(probe_e.data(), theta.data(), nroots, theta[nroots - 1]);
        std::vector<int> take;
        std::vector<double> head(NT0);
        for (int r = probe_first; r < static_cast<int>(probe_e.size()) && static_cast<int>(take.size()) < fit; ++r) {
          if (!(probe_e[r] < bound)) continue;
          const double* v = probe_v.data() + int64_t{r - probe_first} * NT0;
          double held = 0;
          for (int i = 0; i < n; ++i) {
            disk_read(X, 8 * int64_t{i} * NT, head.data(), 8 * int64_t{NT0});
            const double x = std::inner_product(head.begin(), head.end(), v, 0.0);
            held += x * x;
          }
          if (held < kGuardHeld) take.push_back(r);
        }
        if (!take.empty()) {
          const int keep = nsolve, more = static_cast<int>(take.size());
          restart_subspace(X, Y, rec::gci::kGw, V, Hs, theta.data(), n, keep, keep + more, NT);
          G = rec::gci::kGw;
          int m = 0;
          for (const int r : take) {
            const int at = keep + m;
            gci_add(X, nullptr, nullptr, at, 0, 1, 0, NT, 0);
            disk_write(X, 8 * int64_t{at} * NT, probe_v.data() + int64_t{r - probe_first} * NT0, 8 * int64_t{NT0});
            if (keep_direction(X, c, at, NT)) ++m;
          }
          n = keep;
          nsolve = keep + m;
          if (m > 0) {
            std::printf(" configuration-list CI: %d reference-space vectors of a part the roots lack; added\n", m);
            k = m;
            converged = false;
            chasing = true;
          }
        }
      }
      if (converged && !done) done = gci_recheck_idle(theta.data(), nroots, before, idle);
      if (converged && !done) {
        const int fit = std::min(room, Lmax - 1 - nsolve);
        const int m = gci_recheck(T, X, Y, rec::gci::kGw, A, V, Hs, theta.data(), c, tried, n, nsolve, nroots, fit,
                                  std::min(pair, Lmax - 1 - nsolve - fit), NT);
        if (m >= 0) G = rec::gci::kGw;
        if (m > 0) {
          std::printf(" configuration-list CI: %d configurations the roots do not hold; added\n", m);
          k = m;
          converged = false;
        } else {
          done = true;
        }
      }
      std::fflush(stdout);
    }
    // The master's k and n keep every process in step.
    mpi_message(&k, 1, kMsgInt32, 0, 'b');
    mpi_message(&n, 1, kMsgInt32, 0, 'b');
    if (k == 0 || n + k >= Lmax) break;
  }
  if (master) {
    bool unconverged = false;
    for (int r = 0; r < nroots; ++r)
      if (g[r] > conv) {
        std::printf(" configuration-list CI: root %d did not converge (g=%.1e above %g)\n", r, g[r], conv);
        unconverged = true;
      }
    std::fflush(stdout);
    // A run whose corrections all lie in the subspace ends there, short of its limit.
    if (unconverged && stalled)
      stop_together(" configuration-list CI not converged: no correction outside the %d subspace vectors: no energy"
                    " is given as a result\n",
                    n);
    if (unconverged) stop_at_limit("configuration-list CI", Lmax, "subspace vectors", nullptr, nullptr);
    arena_free(Hs);
    if (G != G0) disk_free(G);
    disk_free(Y);
    disk_free(X);
    disk_free(G0);
    disk_free(A);
  }
}

struct Restricted {
  const char *Fm, *Rmm, *Ko;
  const int32_t* NTo;
  const ExcitationClass* classes;
  int nclass, Nm, na, nb, No, Nf;
};

struct SpinOrbital {
  const char *H, *R, *Ko;
  const int32_t* NTo;
  const SpinExcitationClass* classes;
  int nclass, S, nof, nw;
};

}  // namespace

void restart_subspace(const char* X, const char* Y, const char* W, const double* V, double* Hs, const double* lambda,
                      int n, int keep, int width, int64_t NT) {
  disk_alloc(W, 8 * int64_t{width} * NT);
  gci_add(W, X, V, 0, 0, keep, n, NT, 0);
  for (int t = 0; t < keep; ++t) gci_add(X, W, &kOne, t, t, 1, 1, NT, 0);
  gci_add(W, Y, V, 0, 0, keep, n, NT, 0);
  for (int t = 0; t < keep; ++t) gci_add(Y, W, &kOne, t, t, 1, 1, NT, 0);
  std::fill(Hs, Hs + packed_size(width), 0.0);
  for (int t = 0; t < keep; ++t) Hs[packed_size(t) + t] = lambda[t];
}

void gci_add(const char* X, const char* Y, const double* C, int ix, int iy, int nx, int ny, int64_t len, int acc) {
  if (nx <= 0 || len <= 0) return;
  const int64_t s = std::min(len, kSlice);
  double* block = arena_alloc<double>((nx + 1) * s);
  double* src = block + nx * s;
  for (int64_t at = 0; at < len; at += s) {
    const int64_t m = std::min(s, len - at);
    for (int j = 0; j < nx; ++j) {
      double* t = block + j * s;
      if (acc)
        disk_read(X, 8 * ((ix + j) * len + at), t, 8 * m);
      else
        std::fill(t, t + m, 0.0);
    }
    for (int i = 0; i < ny; ++i) {
      disk_read(Y, 8 * ((iy + i) * len + at), src, 8 * m);
      for (int j = 0; j < nx; ++j) {
        const double x = C[int64_t{j} * ny + i];
        double* t = block + j * s;
        for (int64_t p = 0; p < m; ++p) t[p] += x * src[p];
      }
    }
    for (int j = 0; j < nx; ++j) disk_write(X, 8 * ((ix + j) * len + at), block + j * s, 8 * m);
  }
  arena_free(block);
}

void gci_dot(const char* X, const char* Y, double* S, int ix, int iy, int nx, int ny, int64_t len) {
  std::fill(S, S + int64_t{nx} * ny, 0.0);
  if (nx <= 0 || ny <= 0 || len <= 0) return;
  const int64_t s = std::min(len, kSlice);
  double* block = arena_alloc<double>((nx + 1) * s);
  double* src = block + nx * s;
  for (int64_t at = 0; at < len; at += s) {
    const int64_t m = std::min(s, len - at);
    for (int j = 0; j < nx; ++j) disk_read(X, 8 * ((ix + j) * len + at), block + j * s, 8 * m);
    for (int i = 0; i < ny; ++i) {
      disk_read(Y, 8 * ((iy + i) * len + at), src, 8 * m);
      for (int j = 0; j < nx; ++j) {
        const double* x = block + j * s;
        double d = 0;
        for (int64_t p = 0; p < m; ++p) d += x[p] * src[p];
        S[int64_t{j} * ny + i] += d;
      }
    }
  }
  arena_free(block);
}

void gci_div(const char* X, const char* Y, const char* D, int ix, int iy, int64_t len, double s) {
  if (len <= 0) return;
  const int64_t sl = std::min(len, kSlice);
  double* block = arena_alloc<double>(3 * sl);
  double *y = block, *d = block + sl;
  for (int64_t at = 0; at < len; at += sl) {
    const int64_t m = std::min(sl, len - at);
    disk_read(Y, 8 * (iy * len + at), y, 8 * m);
    disk_read(D, 8 * at, d, 8 * m);
    for (int64_t p = 0; p < m; ++p) y[p] /= d[p] + s;
    disk_write(X, 8 * (ix * len + at), y, 8 * m);
  }
  arena_free(block);
}

bool gci_recheck_idle(const double* theta, int nroots, std::vector<double>& before, int& idle) {
  bool lowered = before.empty();
  for (size_t r = 0; r < before.size(); ++r) lowered = lowered || theta[r] < before[r] - kGuardDegenerate;
  idle = lowered ? 0 : idle + 1;
  before.assign(theta, theta + nroots);
  return idle >= 2;
}

int gci_recheck(const char* T, const char* X, const char* Y, const char* W, const char* A, const double* V, double* Hs,
                const double* lambda, double* ov, std::vector<int64_t>& tried, int& n, int& nsolve, int nroots,
                int room, int pair, int64_t NT) {
  if (room <= 0) return -1;
  const int64_t s = std::min(NT, kSlice);
  std::vector<double> d(s), held(s), x(s), top(nroots);
  // The diagonal of each asked root's largest configuration, against the root.
  for (int t = 0; t < nroots; ++t) {
    int64_t p = 0;
    double big = -1;
    for (int64_t at = 0; at < NT; at += s) {
      const int64_t m = std::min(s, NT - at);
      disk_read(T, 8 * (int64_t{t} * NT + at), x.data(), 8 * m);
      for (int64_t q = 0; q < m; ++q)
        if (std::abs(x[q]) > big) big = std::abs(x[q]), p = at + q;
    }
    disk_read(A, 8 * p, &top[t], 8);
  }
  // The guard's retry bound (guard_retry_bound): P2's pair in STO-3G comes from configurations
  // 0.115 Eh above the fifth root (the bound: 0.45 above it); on N2 it also takes configurations
  // 0.153 above the fourth, which hold no lower root (ten iterations more).
  const double bound = guard_retry_bound(top.data(), lambda, nroots, lambda[nroots - 1]);
  // Slice by slice, those below the bound with the weight the subspace holds of each.
  struct Below {
    double d, held;
    int64_t p;
  };
  std::vector<Below> below;
  for (int64_t at = 0; at < NT; at += s) {
    const int64_t m = std::min(s, NT - at);
    disk_read(A, 8 * at, d.data(), 8 * m);
    std::fill(held.begin(), held.end(), 0.0);
    for (int i = 0; i < n; ++i) {
      disk_read(X, 8 * (int64_t{i} * NT + at), x.data(), 8 * m);
      guard_hold(x.data(), m, held.data());
    }
    for (int64_t q = 0; q < m; ++q)
      if (d[q] < bound) below.push_back({d[q], held[q], at + q});
  }
  std::stable_sort(below.begin(), below.end(), [](const Below& a, const Below& b) { return a.d < b.d; });
  // A set of equal diagonals is also judged whole: in exact symmetry the subspace may hold one
  // combination of a pair and part of the other, each member above kGuardHeld, while a root leads
  // with the other (CF2 in STO-3G: a pair held 0.64 each, its diagonal 0.13 Eh above the seventh
  // root, which came out as the eighth). The lowest such set, of at most pair members, comes on top.
  std::vector<std::pair<double, int64_t>> low, set;
  for (size_t i = 0; i < below.size() && set.empty();) {
    size_t j = i + 1;
    while (j < below.size() && below[j].d - below[j - 1].d < kGuardDegenerate) ++j;
    double missing = 0;
    bool any = false;
    bool again = false;
    for (size_t q = i; q < j; ++q) {
      missing += 1 - below[q].held, any = any || below[q].held < kGuardHeld;
      again = again || std::binary_search(tried.begin(), tried.end(), below[q].p);
    }
    if (!any && !again && missing > 1 - kGuardHeld && static_cast<int>(j - i) <= pair)
      for (size_t q = i; q < j; ++q) set.emplace_back(below[q].d, below[q].p);
    i = j;
  }
  for (const Below& b : below)
    if (b.held < kGuardHeld && !std::binary_search(tried.begin(), tried.end(), b.p)) low.emplace_back(b.d, b.p);
  // At most room, and a set of equal diagonals (a degenerate pair's configurations) whole or not at all.
  if (static_cast<int>(low.size()) > room) {
    int cut = room;
    while (cut > 0 && low[cut].first - low[cut - 1].first < kGuardDegenerate) --cut;
    low.resize(cut > 0 ? cut : room);
  }
  low.insert(low.end(), set.begin(), set.end());
  if (low.empty()) return -1;
  const int keep = nsolve, more = static_cast<int>(low.size());
  restart_subspace(X, Y, W, V, Hs, lambda, n, keep, keep + more, NT);
  int m = 0;
  for (const auto& q : low) {
    tried.insert(std::upper_bound(tried.begin(), tried.end(), q.second), q.second);
    const int at = keep + m;
    gci_add(X, nullptr, nullptr, at, 0, 1, 0, NT, 0);
    disk_write(X, 8 * (int64_t{at} * NT + q.second), &kOne, 8);
    if (keep_direction(X, ov, at, NT)) ++m;
  }
  n = keep;
  nsolve = keep + m;
  return m;
}

void gci2_En(const char* Fm, const char* Rmm, const char* Ko, const char* /*Kf*/, const char* T, const char* E,
             double E0, double conv, const char* X, const char* Y, const char* G, const char* A, const int32_t* NT,
             const int32_t* NTo, const int32_t* /*NTf*/, const ExcitationClass* classes, int nclass, int Nm, int na,
             int nb, int No, int Nf, int nroots) {
  const Restricted data{Fm, Rmm, Ko, NTo, classes, nclass, Nm, na, nb, No, Nf};
  const Hamiltonian H{[](const void* p, const char* A, int NT0) {
                        const Restricted& d = *static_cast<const Restricted*>(p);
                        gci_Hnn(A, d.Fm, d.Rmm, d.Ko, d.No + d.Nf, d.na, d.nb, NT0);
                      },
                      [](const void* p, const char* A) {
                        const Restricted& d = *static_cast<const Restricted*>(p);
                        gci2_Hn(A, d.Fm, d.Rmm, d.Ko, d.NTo, d.classes, d.Nm, d.na, d.nb, d.No + d.Nf, d.nclass);
                      },
                      [](const void* p, const char* Y, const char* X, int i) {
                        const Restricted& d = *static_cast<const Restricted*>(p);
                        gci2_HTn(Y, X, d.Fm, d.Rmm, d.Ko, d.NTo, d.classes, d.Nm, d.na, d.nb, d.No + d.Nf, d.nclass, i,
                                 i);
                      },
                      &data};
  solve(H, nullptr, T, E, E0, conv, X, Y, G, A, NT[nclass], NT[1], nroots, false);
}

void gsci2_En(const char* Hn, const char* R, const char* Ko, const char* T0, const char* T, const char* E, double E0,
              double conv, const char* X, const char* Y, const char* G, const char* A, const int32_t* NT,
              const int32_t* NTo, const SpinExcitationClass* classes, int nclass, int S, int nof, int nw, int nroots) {
  const SpinOrbital data{Hn, R, Ko, NTo, classes, nclass, S, nof, nw};
  const Hamiltonian H{[](const void* p, const char* A, int NT0) {
                        const SpinOrbital& d = *static_cast<const SpinOrbital*>(p);
                        gsci_Hnn(A, d.H, d.R, d.Ko, d.nof, d.nw, NT0);
                      },
                      [](const void* p, const char* A) {
                        const SpinOrbital& d = *static_cast<const SpinOrbital*>(p);
                        gsci2_Hn(A, d.H, d.R, d.Ko, d.NTo, d.classes, d.nclass, d.S, d.nw, d.nof);
                      },
                      [](const void* p, const char* Y, const char* X, int i) {
                        const SpinOrbital& d = *static_cast<const SpinOrbital*>(p);
                        gsci2_HTn(Y, X, d.H, d.R, d.Ko, d.NTo, d.classes, d.nclass, d.S, d.nof, d.nw, i, i);
                      },
                      &data};
  solve(H, T0, T, E, E0, conv, X, Y, G, A, NT[nclass], NT[1], nroots, true);
}

}  // namespace qv
