// Record-store solver of the configuration-list CI. The stored elements
// (value, i, j), i <= j, are read in chunks; one pass multiplies every new
// vector at once (k columns side by side, so that each element touches k
// contiguous doubles). Entries of class pair (0, 0) come first in every
// process's share, so the readers of the leading block stop at the first
// entry beyond it. At convergence the in-core solver's final check
// (gci_recheck) adds the configurations of low diagonal the subspace does not
// hold, again at every convergence until two passes in a row lower no asked
// root (gci_recheck_idle); the roots it brings are carried from then on, and
// one below the asked ones takes its place. Proved on water against Psi4's detci and
// against the in-core solver in
// tests/correlation/configuration_ci/disk_solver_test.cpp.
#include "correlation/configuration_ci/disk_solver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "correlation/configuration_ci/explicit_matrices.hpp"
#include "correlation/configuration_ci/records.hpp"
#include "correlation/configuration_ci/subspace_solver.hpp"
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

constexpr int kVectorsPerRoot = 32;
// A full subspace restarts from the roots carried at most this often, as the in-core solver's.
constexpr int kRestarts = 2;

// Calls visit(entry) for the entries of this process's share until one lies
// beyond n (max(i, j) >= n), which ends the reading.
template <class Visit>
void each_entry(const char* HI, int64_t n, Visit visit) {
  int64_t count = 0;
  disk_read(HI, 0, &count, 8);
  const int64_t B = std::max<int64_t>(n, 1024);
  GciElement* chunk = arena_alloc<GciElement>(std::min(B, std::max<int64_t>(count, 1)));
  for (int64_t done = 0; done < count;) {
    const int64_t m = std::min(B, count - done);
    disk_read(HI, 8 + 16 * done, chunk, 16 * m);
    for (int64_t e = 0; e < m; ++e) {
      if (std::max(chunk[e].i, chunk[e].j) >= n) {
        arena_free(chunk);
        return;
      }
      visit(chunk[e]);
    }
    done += m;
  }
  arena_free(chunk);
}

}  // namespace

void gciHnnI(const char* HI, double* M, int n) {
  double* H = master ? M : arena_alloc<double>(std::max<int64_t>(packed_size(n), 1));
  std::fill(H, H + packed_size(n), 0.0);
  each_entry(HI, n, [&](const GciElement& x) { H[x.i + packed_size(x.j)] = x.value; });
  mpi_message(H, packed_size(n), kMsgDouble, 0, '+');
  if (!master) arena_free(H);
}

void gciEnI(const char* HI, const char* D, int64_t n) {
  double* d = arena_alloc<double>(std::max<int64_t>(n, 1));
  std::fill(d, d + n, 0.0);
  each_entry(HI, n, [&](const GciElement& x) {
    if (x.i == x.j) d[x.i] = x.value;
  });
  mpi_message(d, n, kMsgDouble, 0, '+');
  if (master) disk_write(D, 0, d, 8 * n);
  arena_free(d);
}

void gciHTnI(const char* HI, const char* X, const char* Y, int k0, int k, int64_t n) {
  if (k <= 0) return;
  double* Z = arena_alloc<double>(2 * n * k);
  double* W = Z + n * k;
  if (master) {
    double* v = Z;  // scratch before Z is cleared
    for (int r = 0; r < k; ++r) {
      disk_read(X, 8 * (k0 + r) * n, v, 8 * n);
      for (int64_t p = 0; p < n; ++p) W[p * k + r] = v[p];
    }
  }
  mpi_message(W, n * k, kMsgDouble, 0, 'b');
  std::fill(Z, Z + n * k, 0.0);
  each_entry(HI, n, [&](const GciElement& x) {
    const double w = x.i == x.j ? 0.5 * x.value : x.value;
    double *zi = Z + int64_t{x.i} * k, *zj = Z + int64_t{x.j} * k;
    const double *wi = W + int64_t{x.i} * k, *wj = W + int64_t{x.j} * k;
    for (int r = 0; r < k; ++r) {
      zi[r] += w * wj[r];
      zj[r] += w * wi[r];
    }
  });
  mpi_message(Z, n * k, kMsgDouble, 0, '+');
  if (master) {
    for (int r = 0; r < k; ++r) {
      for (int64_t p = 0; p < n; ++p) W[p] = Z[p * k + r];
      disk_write(Y, 8 * (k0 + r) * n, W, 8 * n);
    }
  }
  arena_free(Z);
}

void DiskCI(const char* HI, const char* T, const char* E, const char* X, const char* Y, const char* A, double E0,
            double conv, int nroots, int64_t NT, int NT0) {
  // Class 0: the exact solution of the reference space.
  double* block = nullptr;
  if (master) block = arena_alloc<double>(packed_size(NT0) + int64_t{NT0} * NT0 + NT0 + nroots * NT);
  gciHnnI(HI, block, NT0);
  // The roots carried from the start: the asked ones and guard roots of the
  // reference space, as the in-core solver carries, for one root too (C2 in STO-3G, four
  // roots over o and f: from the four alone the final checks took other
  // configurations first, and two idle passes ended them with the fourth
  // root 5.2e-2 Eh high); a guard root costs its start product unless its
  // residual reaches below the asked ones.
  int32_t carried = nroots;
  std::vector<double> guard;  // master: the guard roots over the whole list
  if (master) {
    double *V = block + packed_size(NT0), *e = V + int64_t{NT0} * NT0, *t = e + NT0;
    diagm(block, V, e, NT0);
    if (NT0 < NT) carried = guard_widen(e, NT0, guard_start_count(nroots, NT0));
    guard.assign(int64_t{carried - nroots} * NT, 0.0);
    for (int r = nroots; r < carried; ++r)
      std::copy(V + int64_t{r} * NT0, V + int64_t{r + 1} * NT0, guard.begin() + int64_t{r - nroots} * NT);
    std::fill(t, t + nroots * NT, 0.0);
    for (int r = 0; r < nroots; ++r) {
      e[r] += E0;
      std::copy(V + int64_t{r} * NT0, V + int64_t{r + 1} * NT0, t + r * NT);
    }
    disk_write(E, 0, e, 8 * int64_t{nroots});
    disk_write(T, 0, t, 8 * nroots * NT);
    arena_free(block);
  }
  if (NT0 == NT) return;

  // Room for the roots the final checks add, as many as the in-core solver's guard roots (C3 in STO-3G,
  // two roots: 32 vectors per root asked ran out in the second pass; one root keeps its 32).
  const int Lmax = static_cast<int>(std::min<int64_t>(NT, int64_t{kVectorsPerRoot} * guard_carry_count(nroots, NT)));
  double *Hs = nullptr, *Hc = nullptr, *V = nullptr, *lambda = nullptr, *g = nullptr, *ov = nullptr;
  if (master) {
    const int64_t L = Lmax;
    Hs = arena_alloc<double>(2 * packed_size(L) + L * L + 3 * L);
    Hc = Hs + packed_size(L);
    V = Hc + packed_size(L);
    lambda = V + L * L;
    g = lambda + L;
    ov = g + L;  // the final check's projections
    std::fill(Hs, Hs + packed_size(L), 0.0);
    disk_alloc(X, 8 * L * NT);
    disk_alloc(Y, 8 * L * NT);
    disk_alloc(A, 8 * NT);
    double* buf = arena_alloc<double>(NT);
    for (int r = 0; r < nroots; ++r) {
      disk_read(T, 8 * r * NT, buf, 8 * NT);
      disk_write(X, 8 * r * NT, buf, 8 * NT);
    }
    for (int r = nroots; r < carried; ++r) disk_write(X, 8 * r * NT, guard.data() + int64_t{r - nroots} * NT, 8 * NT);
    arena_free(buf);
  }
  mpi_message(&carried, 1, kMsgInt32, 0, 'b');
  gciEnI(HI, A, NT);
  // The roots carried: the asked ones and their guard roots, and those the final check adds.
  int n = 0, k = carried, nsolve = carried;
  bool done = false;
  int idle = 0, restarts = 0;
  std::vector<int64_t> tried;  // the configurations the final checks added, ascending
  std::vector<double> before;
  for (int it = 0;; ++it) {
    gciHTnI(HI, X, Y, n, k, NT);
    if (master) {
      double* R1 = arena_alloc<double>(2 * int64_t{nsolve} * NT + NT);
      double *R2 = R1 + int64_t{nsolve} * NT, *buf = R2 + int64_t{nsolve} * NT;
      for (int r = 0; r < k; ++r) disk_read(Y, 8 * (n + r) * NT, R2 + r * NT, 8 * NT);
      const int m = n + k;
      for (int i = 0; i < m; ++i) {
        disk_read(X, 8 * i * NT, R1, 8 * NT);
        for (int j = std::max(n, i); j < m; ++j) {
          const double* y = R2 + (j - n) * NT;
          double s = 0;
          for (int64_t p = 0; p < NT; ++p) s += R1[p] * y[p];
          Hs[packed_size(j) + i] = s;
        }
      }
      std::copy(Hs, Hs + packed_size(m), Hc);
      diagm(Hc, V, lambda, m);
      std::fill(R1, R1 + 2 * int64_t{nsolve} * NT, 0.0);
      for (int i = 0; i < m; ++i) {
        disk_read(Y, 8 * i * NT, buf, 8 * NT);
        for (int r = 0; r < nsolve; ++r) {
          const double v = V[int64_t{r} * m + i];
          double* t = R2 + r * NT;
          for (int64_t p = 0; p < NT; ++p) t[p] += v * buf[p];
        }
        disk_read(X, 8 * i * NT, buf, 8 * NT);
        for (int r = 0; r < nsolve; ++r) {
          const double v = V[int64_t{r} * m + i];
          double* t = R1 + r * NT;
          for (int64_t p = 0; p < NT; ++p) t[p] += v * buf[p];
        }
      }
      disk_write(T, 0, R1, 8 * nroots * NT);
      disk_read(A, 0, buf, 8 * NT);
      for (int r = 0; r < nsolve; ++r) {
        double *t = R1 + r * NT, *h = R2 + r * NT, sq = 0;
        for (int64_t p = 0; p < NT; ++p) {
          const double rho = h[p] - lambda[r] * t[p];
          sq += rho * rho;
          t[p] = rho / (buf[p] + 0.01 - lambda[r]);
        }
        g[r] = std::sqrt(sq);
        double nn = 0;
        for (int64_t p = 0; p < NT; ++p) nn += t[p] * t[p];
        if (nn > 0)
          for (int64_t p = 0; p < NT; ++p) t[p] /= std::sqrt(nn);
      }
      // The roots that decide: the asked ones and a carried root whose residual reaches below them.
      const int follow = guard_follow(lambda, g, nsolve, nroots);
      for (int i = 0; i < m; ++i) {
        disk_read(X, 8 * i * NT, buf, 8 * NT);
        for (int r = 0; r < follow; ++r) {
          double* t = R1 + r * NT;
          double c = 0;
          for (int64_t p = 0; p < NT; ++p) c += buf[p] * t[p];
          for (int64_t p = 0; p < NT; ++p) t[p] -= c * buf[p];
        }
      }
      int accepted = 0;
      for (int r = 0; r < follow && m + accepted < Lmax; ++r) {
        if (g[r] <= conv) continue;
        double* t = R1 + r * NT;
        for (int a = 0; a < accepted; ++a) {
          const double* u = R1 + a * NT;
          double c = 0;
          for (int64_t p = 0; p < NT; ++p) c += u[p] * t[p];
          for (int64_t p = 0; p < NT; ++p) t[p] -= c * u[p];
        }
        double nu = 0;
        for (int64_t p = 0; p < NT; ++p) nu += t[p] * t[p];
        nu = std::sqrt(nu);
        if (nu < 0.1 * conv) continue;
        double* dst = R1 + accepted * NT;
        for (int64_t p = 0; p < NT; ++p) dst[p] = t[p] / nu;
        ++accepted;
      }
      // The energies of the final check, before the asked ones take E0.
      // A full subspace restarts from the roots carried, the corrections after
      // them (orthogonal to the subspace, so to its Ritz vectors): C2 in
      // STO-3G, one root, found its way to the ground state past the final
      // check and ran out at 32 vectors (g 2e-2).
      const bool full = accepted > 0 && m + accepted + nroots > Lmax && restarts < kRestarts;
      std::vector<double> theta;
      if ((accepted == 0 && !done) || full) theta.assign(lambda, lambda + nsolve);
      for (int r = 0; r < nroots; ++r) lambda[r] += E0;
      int at = m;
      if (full) {
        ++restarts;
        restart_subspace(X, Y, rec::gci::kGw, V, Hs, theta.data(), m, nsolve, nsolve, NT);
        disk_free(rec::gci::kGw);
        at = nsolve;
      }
      for (int a = 0; a < accepted; ++a) disk_write(X, 8 * (at + a) * NT, R1 + a * NT, 8 * NT);
      disk_write(E, 0, lambda, 8 * int64_t{nroots});
      arena_free(R1);
      std::printf(" it. %2d, N=%3d: E=", it, m);
      for (int r = 0; r < nroots; ++r) std::printf(" %13.8lf", lambda[r]);
      std::printf(", g=");
      for (int r = 0; r < nroots; ++r) std::printf(" %8.6lf", g[r]);
      std::printf("\n");
      if (full) std::printf(" configuration-list CI: the subspace restarts from the %d roots carried\n", nsolve);
      n = at;
      k = accepted;
      // As in the in-core solver, the check repeats at every convergence.
      if (k == 0 && !done && *std::max_element(g, g + follow) <= conv)
        done = gci_recheck_idle(theta.data(), nroots, before, idle);
      if (k == 0 && !done && *std::max_element(g, g + follow) <= conv) {
        const int room = std::min(std::max(kGuardMargin, nroots / 2), Lmax - nroots - 1 - nsolve);
        const int added = gci_recheck(T, X, Y, rec::gci::kGw, A, V, Hs, theta.data(), ov, tried, n, nsolve, nroots,
                                      room, std::min(2, Lmax - nroots - 1 - nsolve - room), NT);
        if (added >= 0) disk_free(rec::gci::kGw);
        if (added > 0) {
          std::printf(" configuration-list CI: %d configurations the roots do not hold; added\n", added);
          k = added;
        } else {
          done = true;
        }
      }
      std::fflush(stdout);
    }
    mpi_message(&n, 1, kMsgInt32, 0, 'b');
    mpi_message(&k, 1, kMsgInt32, 0, 'b');
    if (k == 0 || n + k + nroots > Lmax) break;
  }
  if (master) {
    bool unconverged = false;
    for (int r = 0; r < nroots; ++r)
      if (g[r] > conv) {
        std::printf(" configuration-list CI: root %d did not converge (g=%.1e above %g)\n", r, g[r], conv);
        unconverged = true;
      }
    std::fflush(stdout);
    // No correction outside the subspace: the run ends there, short of its limit.
    if (unconverged && k == 0)
      stop_together(" configuration-list CI not converged: no correction outside the %d subspace vectors: no energy"
                    " is given as a result\n",
                    n);
    if (unconverged) stop_at_limit("configuration-list CI", Lmax, "subspace vectors", nullptr, nullptr);
    disk_free(A);
    disk_free(Y);
    disk_free(X);
    arena_free(Hs);
  }
}

}  // namespace qv
