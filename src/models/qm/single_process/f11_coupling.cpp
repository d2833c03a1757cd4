// The F11 coupling terms of the second shell set. Plain form:
//   T = u/d, F = -1/2 (T u' + u T'), v = (-1/2 D u)/d - 1/2 D T;
// weighted form with w_i = 1 / (1 + <sum_j Z_ij^2>_group), Z = u/d, T = w Z,
//   Q = -1/2 D u, v = w (Q/d) - 1/2 D T - 2 e (T/d), e_i = <sum_j u_ij (w Q/d)_ij>;
// the x members are their first-order changes. All arrays are caller-owned;
// loops of n n m operations over row-major n x m couplings.
//
// Tests: tests/models/qm/single_process/f11_coupling_test.cpp (v against
// central differences of tr(F D), the x members against central
// differences of F and v, the atom-diagonal form against the plain form per
// atom).
#include "models/qm/single_process/f11_coupling.hpp"

#include <algorithm>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

inline double dpk(const double* D, int i, int j) { return D[packed_index(i, j)]; }

// One coupling problem: rows of the first set starting at r0 of the packed
// matrices (global first-set numbers r0 .. r0 + n), level energies of the
// rows at er, of the columns at ec.
struct Span {
  int n, m, r0;
  const double *er, *ec;
  double g;
  double d(int i, int j) const { return ec[j] - er[i] + g; }
};

// X = A / d.
void divide(double* X, const double* A, const Span& s) {
  for (int i = 0; i < s.n; ++i)
    for (int j = 0; j < s.m; ++j) X[int64_t{i} * s.m + j] = A[int64_t{i} * s.m + j] / s.d(i, j);
}

// F (packed block of rows r0..) = alpha (X Y' + Y X') over the span. A
// row-major n x m array is the column-major m x n matrix of its transpose,
// so the products run as matrix products of those.
void fock(double* F, const double* X, const double* Y, const Span& s, double alpha, bool add) {
  const int n = s.n, m = s.m;
  double* G = arena_alloc<double>(int64_t{n} * n + 1);
  if (m > 0 && n > 0) {
    mulmm_ld(X, m, -1, Y, m, 1, G, n, n, m, n, alpha, 0.0);
    mulmm_ld(Y, m, -1, X, m, 1, G, n, n, m, n, alpha, 1.0);
  } else {
    std::fill_n(G, int64_t{n} * n, 0.0);
  }
  for (int k = 0; k < n; ++k)
    for (int l = 0; l <= k; ++l) {
      const int K = s.r0 + k, L = s.r0 + l;
      double& f = F[int64_t{K} * (K + 1) / 2 + L];
      const double x = G[k + int64_t{n} * l];
      f = add ? f + x : x;
    }
  arena_free(G);
}

// Y (+)= alpha D X, D the span's diagonal block of the packed density: the
// transposes, Y' = X' D.
void dmul(double* Y, const double* D, const double* X, const Span& s, double alpha, bool add) {
  const int n = s.n, m = s.m;
  if (n == 0 || m == 0) return;
  double* Dn = arena_alloc<double>(int64_t{n} * n);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) Dn[i + int64_t{n} * k] = dpk(D, s.r0 + i, s.r0 + k);
  mulmm_ld(X, m, 1, Dn, n, 1, Y, m, m, n, n, alpha, add ? 1.0 : 0.0);
  arena_free(Dn);
}

void plain(double* F, double* v, double* T, const double* D, const double* u, const Span& s, bool add_fock) {
  divide(T, u, s);
  if (!F) return;
  fock(F, T, u, s, -0.5, add_fock);
  const int64_t nm = int64_t{s.n} * s.m;
  double* W = arena_alloc<double>(nm + 1);
  dmul(W, D, u, s, -0.5, false);
  divide(v, W, s);
  dmul(v, D, T, s, -0.5, true);
  arena_free(W);
}

void plain_x(double* dF, double* dv, const double* T, const double* D, const double* dD, const double* u,
             const double* du, const Span& s, bool add_fock) {
  const int64_t nm = int64_t{s.n} * s.m;
  double* Z = arena_alloc<double>(2 * nm + 1);
  double* W = Z + nm;
  divide(Z, du, s);
  fock(dF, T, du, s, -0.5, add_fock);
  fock(dF, Z, u, s, -0.5, true);
  dmul(W, D, du, s, -0.5, false);
  if (dD) dmul(W, dD, u, s, -0.5, true);
  divide(dv, W, s);
  dmul(dv, D, Z, s, -0.5, true);
  if (dD) dmul(dv, dD, T, s, -0.5, true);
  arena_free(Z);
}

Span whole(const double* elev, double g, int n, int m) { return Span{n, m, 0, elev, elev + n, g}; }

}  // namespace

void qm_sm(double* out, const double* in, const int32_t* groups) {
  int64_t at = 0;
  for (const int32_t* g = groups; *g > 0; ++g) {
    double s = 0.0;
    for (int k = 0; k < *g; ++k) s += in[at + k];
    const double mean = s / *g;
    for (int k = 0; k < *g; ++k) out[at + k] = mean;
    at += *g;
  }
}

void qm_w1(double* w, double* dw, int count) {
  for (int i = 0; i < count; ++i) {
    w[i] = 1.0 / (w[i] + 1.0);
    if (dw) dw[i] = -2.0 * w[i] * w[i] * dw[i];
  }
}

void qm_F11(double* F, double* v, double* T, const double* D, const double* u, const double* elev, double g, int n,
            int m) {
  plain(F, v, T, D, u, whole(elev, g, n, m), false);
}

void qm_F11x(double* dF, double* dv, const double* T, const double* D, const double* dD, const double* u, double g,
             const double* du, const double* elev, int n, int m) {
  plain_x(dF, dv, T, D, dD, u, du, whole(elev, g, n, m), false);
}

void qm_F11w(double* F, double* v, double* T, double* Q, const double* D, const double* u, double g,
             const int32_t* groups, const double* elev, int n, int m) {
  const Span s = whole(elev, g, n, m);
  const int64_t nm = int64_t{n} * m;
  double* Z = arena_alloc<double>(nm + 2 * int64_t{n} + 1);
  double* w = Z + nm;
  double* e = w + n;
  divide(Z, u, s);
  for (int i = 0; i < n; ++i) {
    double x = 0.0;
    for (int j = 0; j < m; ++j) x += Z[int64_t{i} * m + j] * Z[int64_t{i} * m + j];
    w[i] = x;
  }
  qm_sm(w, w, groups);
  qm_w1(w, nullptr, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) T[int64_t{i} * m + j] = w[i] * Z[int64_t{i} * m + j];
  if (F) fock(F, T, u, s, -0.5, false);
  dmul(Q, D, u, s, -0.5, false);
  if (v) {
    divide(v, Q, s);
    for (int i = 0; i < n; ++i) {
      double x = 0.0;
      for (int j = 0; j < m; ++j) {
        v[int64_t{i} * m + j] *= w[i];
        x += u[int64_t{i} * m + j] * v[int64_t{i} * m + j];
      }
      e[i] = x;
    }
    qm_sm(e, e, groups);
    dmul(v, D, T, s, -0.5, true);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < m; ++j) v[int64_t{i} * m + j] -= 2.0 * e[i] * T[int64_t{i} * m + j] / s.d(i, j);
  }
  arena_free(Z);
}

void qm_F11wx(double* dF, double* dv, const double* T, const double* Q, const double* D, const double* dD, double g,
              const double* u, const double* du, const int32_t* groups, const double* elev, int n, int m) {
  const Span s = whole(elev, g, n, m);
  const int64_t nm = int64_t{n} * m;
  double* Z1 = arena_alloc<double>(4 * nm + 4 * int64_t{n} + 1);
  double *Z2 = Z1 + nm, *dT = Z2 + nm, *W = dT + nm, *h = W + nm, *l = h + n, *e1 = l + n, *e2 = e1 + n;
  divide(Z1, u, s);
  divide(Z2, du, s);
  for (int i = 0; i < n; ++i) {
    double a = 0.0, b = 0.0;
    for (int j = 0; j < m; ++j) {
      a += Z1[int64_t{i} * m + j] * Z1[int64_t{i} * m + j];
      b += Z1[int64_t{i} * m + j] * Z2[int64_t{i} * m + j];
    }
    h[i] = a, l[i] = b;
  }
  qm_sm(h, h, groups);
  qm_sm(l, l, groups);
  qm_w1(h, l, n);  // h: w, l: dw
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j)
      dT[int64_t{i} * m + j] = l[i] * Z1[int64_t{i} * m + j] + h[i] * Z2[int64_t{i} * m + j];
  fock(dF, T, du, s, -0.5, false);
  fock(dF, dT, u, s, -0.5, true);
  dmul(W, D, du, s, -0.5, false);
  if (dD) dmul(W, dD, u, s, -0.5, true);
  divide(dv, W, s);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      const int64_t k = int64_t{i} * m + j;
      dv[k] = h[i] * dv[k] + l[i] * Q[k] / s.d(i, j);
    }
  for (int i = 0; i < n; ++i) {
    double a = 0.0, b = 0.0;
    for (int j = 0; j < m; ++j) {
      const int64_t k = int64_t{i} * m + j;
      const double y = h[i] * Q[k] / s.d(i, j);
      a += u[k] * y;
      b += du[k] * y + u[k] * dv[k];
    }
    e1[i] = a, e2[i] = b;
  }
  qm_sm(e1, e1, groups);
  qm_sm(e2, e2, groups);
  dmul(dv, D, dT, s, -0.5, true);
  if (dD) dmul(dv, dD, T, s, -0.5, true);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      const int64_t k = int64_t{i} * m + j;
      dv[k] -= 2.0 * (e1[i] * dT[k] + e2[i] * T[k]) / s.d(i, j);
    }
  arena_free(Z1);
}

void qm_F11a(double* F, double* v, double* T, const double* D, const double* u, const double* elev, double g,
             const int32_t* AtomOffsets, int natoms) {
  const int32_t *o = AtomOffsets, *o2 = AtomOffsets + natoms;
  int64_t at = 0;
  for (int a = 0; a < natoms; ++a) {
    const Span s{o[a + 1] - o[a], o2[a + 1] - o2[a], o[a], elev + o[a], elev + o2[a], g};
    plain(F, v ? v + at : nullptr, T + at, D, u + at, s, false);
    at += int64_t{s.n} * s.m;
  }
}

void qm_F11ax(double* dF, double* dv, const double* T, const double* D, const double* dD, const double* u, double g,
              const double* du, const double* elev, const int32_t* AtomOffsets, int natoms) {
  const int32_t *o = AtomOffsets, *o2 = AtomOffsets + natoms;
  int64_t at = 0;
  for (int a = 0; a < natoms; ++a) {
    const Span s{o[a + 1] - o[a], o2[a + 1] - o2[a], o[a], elev + o[a], elev + o2[a], g};
    plain_x(dF, dv + at, T + at, D, dD, u + at, du + at, s, false);
    at += int64_t{s.n} * s.m;
  }
}

}  // namespace qv
