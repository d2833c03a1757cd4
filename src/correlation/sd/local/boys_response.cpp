// Boys localisation response. With T_c(a, b, k) = (P_aa - (P_kk + P_bb)/2)
// P_bk + 2 P_ak P_ab the Hessian product at x = 0 is
//   (H v)_pq = sum_c [sum_{k != q} T_c(q, p, k) V_qk - sum_{k != p} T_c(p, q, k) V_pk],
// V the antisymmetric matrix of v (V_ab = v_ab = -V_ba, a > b); the
// gradient is g_ij = sum_c P_ij (P_jj - P_ii) and the diagonal
// H_pq,pq = sum_c [(P_pp - P_qq)^2 - 4 P_pq^2].
//
// local3oo1 guards its divisions: an exactly zero right-hand side has the
// solution z = 0 (no iteration); a pair whose Hessian diagonal vanishes and
// whose right-hand side does too is left out (z = 0 there: the pseudo-
// inverse); one with a right-hand side, or a curvature d.H.d that vanishes,
// stops the run with one line naming it.
//
// Tests: tests/correlation/sd/boys_response_test.cpp (the Hessian forms
// against each other and against second differences of f, the weights
// against differences of the localisation, localC1no on water).
#include "correlation/sd/local/boys_response.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

// A Hessian diagonal element below this fraction of the largest one counts as zero.
constexpr double kVanishing = 1e-14;
// The right-hand side of such a pair below this fraction of the largest one
// (or below the solve's tolerance) counts as none.
constexpr double kUnforced = 1e-8;

int64_t pair_count(int n) { return int64_t{n} * (n - 1) / 2; }
int64_t pair_index(int64_t i, int64_t j) { return i * (i - 1) / 2 + j; }  // i > j

// P_c(a, b) of the triple.
struct Triple {
  const double* P;
  int64_t np;
  double operator()(int c, int64_t a, int64_t b) const { return P[c * np + packed_index(a, b)]; }
};

double Tc(const Triple& P, int c, int64_t a, int64_t b, int64_t k) {
  return (P(c, a, a) - 0.5 * (P(c, k, k) + P(c, b, b))) * P(c, b, k) + 2.0 * P(c, a, k) * P(c, a, b);
}

// Column (i, j) of H into out: out += s H e_ij.
void add_column(double* out, const Triple& P, int n, int64_t i, int64_t j, double s) {
  for (int c = 0; c < 3; ++c)
    for (int64_t p = 1; p < n; ++p)
      for (int64_t q = 0; q < p; ++q) {
        double x = 0.0;
        if (q == i) x += Tc(P, c, i, p, j);
        if (q == j) x -= Tc(P, c, j, p, i);
        if (p == i) x -= Tc(P, c, i, q, j);
        if (p == j) x += Tc(P, c, j, q, i);
        out[pair_index(p, q)] += s * x;
      }
}

void right_hand_side(double* y, const double* A, int n) {
  for (int64_t i = 1; i < n; ++i)
    for (int64_t j = 0; j < i; ++j) y[pair_index(i, j)] = 2.0 * A[packed_size(i) + j];
}

}  // namespace

void h_local3oo(double* h, const double* P, int n) {
  const Triple T{P, packed_size(n)};
  for (int64_t p = 1; p < n; ++p)
    for (int64_t q = 0; q < p; ++q) {
      double s = 0.0;
      for (int c = 0; c < 3; ++c) {
        const double d = T(c, p, p) - T(c, q, q), o = T(c, p, q);
        s += d * d - 4.0 * o * o;
      }
      h[pair_index(p, q)] = s;
    }
}

void Hx_local3oo(double* out, const double* v, const double* P, int n) {
  const Triple T{P, packed_size(n)};
  auto V = [v](int64_t a, int64_t b) { return a > b ? v[pair_index(a, b)] : a < b ? -v[pair_index(b, a)] : 0.0; };
  for (int64_t p = 1; p < n; ++p)
    for (int64_t q = 0; q < p; ++q) {
      double s = 0.0;
      for (int c = 0; c < 3; ++c)
        for (int64_t k = 0; k < n; ++k) {
          if (k != q) s += Tc(T, c, q, p, k) * V(q, k);
          if (k != p) s -= Tc(T, c, p, q, k) * V(p, k);
        }
      out[pair_index(p, q)] = s;
    }
}

void Hx_local3oo_n4(double* out, const double* v, const double* P, int n) {
  const Triple T{P, packed_size(n)};
  std::fill(out, out + pair_count(n), 0.0);
  for (int64_t i = 1; i < n; ++i)
    for (int64_t j = 0; j < i; ++j) add_column(out, T, n, i, j, v[pair_index(i, j)]);
}

void H_local3oo(double* Hp, const double* P, int n) {
  const Triple T{P, packed_size(n)};
  const int64_t np = pair_count(n);
  double* col = arena_alloc<double>(std::max<int64_t>(np, 1));
  for (int64_t i = 1; i < n; ++i)
    for (int64_t j = 0; j < i; ++j) {
      std::fill(col, col + np, 0.0);
      add_column(col, T, n, i, j, 1.0);
      const int64_t s = pair_index(i, j);
      for (int64_t r = s; r < np; ++r) Hp[packed_size(r) + s] = col[r];
    }
  arena_free(col);
}

void W_local3oo(double* W, const double* P, const double* z, int n) {
  const int64_t np = packed_size(n);
  const Triple T{P, np};
  std::fill(W, W + 3 * np, 0.0);
  for (int c = 0; c < 3; ++c)
    for (int64_t i = 1; i < n; ++i)
      for (int64_t j = 0; j < i; ++j) {
        const double zij = z[pair_index(i, j)], pij = T(c, i, j);
        W[c * np + packed_size(j) + j] += pij * zij;
        W[c * np + packed_size(i) + i] -= pij * zij;
        W[c * np + packed_size(i) + j] += 0.5 * (T(c, j, j) - T(c, i, i)) * zij;
      }
}

double f_local3oo(const double* P, const double* x, int n) {
  const int64_t nn = int64_t{n} * n, np = packed_size(n);
  double* K = arena_alloc<double>(4 * nn + 1);
  double* U = K + nn;
  double* PU = U + nn;
  double* Pc = PU + nn;
  std::fill(K, K + nn, 0.0);
  for (int64_t i = 1; i < n; ++i)
    for (int64_t j = 0; j < i; ++j) {
      K[j + n * i] = x[pair_index(i, j)];
      K[i + n * j] = -x[pair_index(i, j)];
    }
  std::copy(K, K + nn, U);
  for (int64_t k = 0; k < n; ++k) U[k + n * k] += 1.0;
  mulmm(K, K, U, n, n, n, 0.5, 1.0, kStoreFull, kStoreFull, kStoreFull);
  double f = 0.0;
  for (int c = 0; c < 3; ++c) {
    for (int64_t a = 0; a < n; ++a)
      for (int64_t b = 0; b < n; ++b) Pc[a + n * b] = P[c * np + packed_index(a, b)];
    mulmm(Pc, U, PU, n, n, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    for (int64_t k = 0; k < n; ++k) {
      const double d = dotseq(U + n * k, PU + n * k, n);
      f -= 0.25 * d * d;
    }
  }
  arena_free(K);
  return f;
}

void local3oo1(const double* P, double* W, const double* A, int n, double tolerance) {
  const int64_t np = pair_count(n);
  std::fill(W, W + 3 * packed_size(n), 0.0);
  if (np == 0) return;
  double* y = arena_alloc<double>(6 * np);
  double* h = y + np;
  double* x = h + np;
  double* r = x + np;
  double* d = r + np;
  double* t = d + np;
  right_hand_side(y, A, n);
  if (std::all_of(y, y + np, [](double v) { return v == 0.0; })) {
    arena_free(y);
    return;
  }
  h_local3oo(h, P, n);
  double hmax = 0.0, ymax = 0.0;
  for (int64_t p = 0; p < np; ++p) {
    hmax = std::max(hmax, std::fabs(h[p]));
    ymax = std::max(ymax, std::fabs(y[p]));
  }
  // A pair whose Hessian diagonal vanishes has, at a minimum of f, a whole
  // vanishing row: the rotation leaves f unchanged (orbitals of one atom
  // share its centre). With no right-hand side it drops out (z = 0 there).
  std::vector<char> null(static_cast<size_t>(np), 0);
  for (int64_t i = 1; i < n; ++i)
    for (int64_t j = 0; j < i; ++j) {
      const int64_t p = pair_index(i, j);
      if (std::fabs(h[p]) > kVanishing * hmax) continue;
      if (!(std::fabs(y[p]) <= std::max(kUnforced * ymax, tolerance)))
        stopf("local3oo1: the localisation Hessian vanishes for the orbital pair (%d, %d)", static_cast<int>(i),
              static_cast<int>(j));
      null[static_cast<size_t>(p)] = 1;
      y[p] = 0.0;
      h[p] = 1.0;
    }
  if (std::all_of(y, y + np, [](double v) { return v == 0.0; })) {
    arena_free(y);
    return;
  }
  const auto drop_null = [&](double* v) {
    for (int64_t p = 0; p < np; ++p)
      if (null[static_cast<size_t>(p)] != 0) v[p] = 0.0;
  };
  std::fill(x, x + np, 0.0);
  std::copy(y, y + np, r);
  for (int64_t p = 0; p < np; ++p) d[p] = r[p] / h[p];
  for (int it = 0;;) {
    Hx_local3oo(t, d, P, n);
    drop_null(t);
    const double kappa = dotseq(d, t, np);
    if (kappa == 0.0 || !std::isfinite(kappa))
      stopf("local3oo1: the curvature d.H.d of the search direction is %g at it=%d", kappa, it);
    const double alpha = -dotseq(d, r, np) / kappa;
    for (int64_t p = 0; p < np; ++p) {
      x[p] += alpha * d[p];
      r[p] += alpha * t[p];
    }
    const double g = std::sqrt(dotseq(r, r, np));
    std::printf(" it=%3d: g=%7.1e\n", it, g);
    if (g < tolerance) break;
    if (++it == n * (n - 1)) break;
    // s in y's place: y is not needed again.
    for (int64_t p = 0; p < np; ++p) y[p] = r[p] / h[p];
    const double beta = -dotseq(y, t, np) / kappa;
    for (int64_t p = 0; p < np; ++p) d[p] = y[p] + beta * d[p];
  }
  std::fflush(stdout);
  for (int64_t p = 0; p < np; ++p) x[p] = -x[p];
  W_local3oo(W, P, x, n);
  arena_free(y);
}

void local3oo1_n6(const double* P, double* W, const double* A, int n) {
  const int64_t np = pair_count(n);
  std::fill(W, W + 3 * packed_size(n), 0.0);
  if (np == 0) return;
  double* H = arena_alloc<double>(packed_size(np) + np * np + 4 * np);
  double* V = H + packed_size(np);
  double* w = V + np * np;
  double* y = w + np;
  double* z = y + np;
  H_local3oo(H, P, n);
  std::printf("H:\n");
  prmat(H, static_cast<int>(np), 0, 0);
  diagm(H, V, w, static_cast<int>(np));
  normv(V, w, static_cast<int>(np), static_cast<int>(np), 1);
  right_hand_side(y, A, n);
  std::fill(z, z + np, 0.0);
  for (int64_t k = 0; k < np; ++k) {
    const double s = dotseq(V + np * k, y, np);
    for (int64_t p = 0; p < np; ++p) z[p] += s * V[p + np * k];
  }
  std::printf("y:\n");
  prmat(y, n - 1, 0, 0);
  std::printf("z:\n");
  prmat(z, n - 1, 0, 0);
  W_local3oo(W, P, z, n);
  std::printf("W:\n");
  for (int c = 0; c < 3; ++c) prmat(W + c * packed_size(n), n, 0, 0);
  std::fflush(stdout);
  arena_free(H);
}

void localC1no(const char* dipoles, const char* canonical, const char* localised, const char* overlap, const char* gin,
               const char* gout, const char* weights, int first, int n, int N, int accumulate) {
  timer("Localization(1)", '-');
  const int64_t Nn = int64_t{N} * n, nn = int64_t{n} * n, npn = packed_size(n), npN = packed_size(N);
  const int64_t at = 8 * int64_t{N} * first;
  // Block quantities: P (three packed), W (three packed), A, U, a work n x n.
  double* P = arena_alloc<double>(7 * npn + 2 * nn + 1);
  double* Wt = P + 3 * npn;
  double* A = Wt + 3 * npn;
  double* U = A + npn;
  double* M = U + nn;
  {
    double* C = arena_alloc<double>(npN + 3 * Nn + 1);
    double* Cl = C + Nn;
    double* T = Cl + Nn;
    double* S = T + Nn;
    if (master) {
      disk_read(canonical, at, C, 8 * Nn);
      disk_read(localised, at, Cl, 8 * Nn);
      disk_read(overlap, 0, S, 8 * npN);
    }
    multiply(S, Cl, T, N, N, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(C, T, U, n, N, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    for (int c = 0; c < 3; ++c) {
      if (master) disk_read(dipoles, 8 * c * npN, S, 8 * npN);
      multiply(S, Cl, T, N, N, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      multiply(Cl, T, P + c * npn, n, N, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    }
    if (master) disk_read(gin, at, T, 8 * Nn);
    multiply(Cl, T, M, n, N, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    arena_free(C);
  }
  if (master) {
    for (int64_t i = 0; i < n; ++i) {
      A[packed_size(i) + i] = 0.0;
      for (int64_t j = 0; j < i; ++j) A[packed_size(i) + j] = 0.5 * (M[j + n * i] - M[i + n * j]);
    }
    local3oo1(P, Wt, A, n, 1e-12);
  }
  {
    double* C = arena_alloc<double>(npN + 4 * Nn + npn + 1);
    double* Y = C + Nn;
    double* G = Y + Nn;
    double* R = G + Nn;
    double* T = R + Nn;
    double* Wp = T + npN;
    if (master) {
      disk_read(canonical, at, C, 8 * Nn);
      disk_read(gin, at, Y, 8 * Nn);
    }
    multiply(Y, U, G, N, n, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
    for (int c = 0; c < 3; ++c) {
      multiply(U, Wt + c * npn, M, n, n, n, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
      multiply(M, U, Wp, n, n, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
      if (master) disk_read(dipoles, 8 * c * npN, T, 8 * npN);
      multiply(C, Wp, R, N, n, n, -1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
      multiply(T, R, G, N, N, n, 2.0, 1.0, kStorePacked, kStoreFull, kStoreFull);
      if (master) {
        if (accumulate != 0)
          disk_read(weights, 8 * c * npN, T, 8 * npN);
        else
          std::fill(T, T + npN, 0.0);
      }
      multiply(R, C, T, N, n, N, 1.0, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
      if (master) disk_write(weights, 8 * c * npN, T, 8 * npN);
    }
    if (master) disk_write(gout, at, G, 8 * Nn);
    arena_free(C);
  }
  arena_free(P);
  timer("Localization(1)", '+');
}

}  // namespace qv
