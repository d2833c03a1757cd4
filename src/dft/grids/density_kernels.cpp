// Orbital-basis density kernels. Every kernel is one pass over the rows of
// the listed part of D: row i, D[idx_i, idx_k] for k <= i, is gathered from the
// packed row of function idx_i (inside the row because the function numbers
// ascend) and serves all products u = D v of the kernel at once:
// u[i] = row . v[0..i], u[k] += v[i] row[k] for k < i. Packed offsets are
// 64-bit (i (i + 1)/2 passes 2^31 beyond 46340 functions).
// Point formulas (D symmetric): rho = phi . D phi, rho_c = 2 phi_c . D phi,
// rho_ab = 2 (phi_ab . D phi + phi_a . D phi_b),
// rho_abc = 2 (phi_abc . D phi + phi_ab . D phi_c + phi_ac . D phi_b + phi_bc . D phi_a).
// Nuclear derivatives (d phi_k/dA_a = -phi_{a,k} for the functions k of atom A):
//   d rho/dA_a    = -2 sum_{k in A} phi_a,k (D phi)_k,
//   d rho_c/dA_a  = -2 sum_{k in A} (phi_a,k (D phi_c)_k + phi_ac,k (D phi)_k),
//   d2 rho/dA_a dB_b   = 2 sum_{k in B} phi_b,k t_Aa[k]  (+ 2 sum_{k in A} phi_ab,k (D phi)_k if A = B),
//   d2 rho_c/dA_a dB_b = 2 (sum_{k in B} phi_bc,k t_Aa[k] + sum_{k in A} phi_ac,k t_Bb[k])
//                        (+ 2 sum_{k in A} (phi_abc,k (D phi)_k + phi_ab,k (D phi_c)_k) if A = B),
// with t_Aa = D (phi_a restricted to the functions of A).
// Tests: tests/dft/grids/point_kernels_test.cpp.
#include "dft/grids/density_kernels.hpp"

#include "dft/grids/basis_values.hpp"
#include "dft/grids/fitted_kernels.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kD2[3][3] = {{kDxx, kDxy, kDxz}, {kDxy, kDyy, kDyz}, {kDxz, kDyz, kDzz}};
constexpr int kD3[3][3][3] = {
    {{kDxxx, kDxxy, kDxxz}, {kDxxy, kDxyy, kDxyz}, {kDxxz, kDxyz, kDxzz}},
    {{kDxxy, kDxyy, kDxyz}, {kDxyy, kDyyy, kDyyz}, {kDxyz, kDyyz, kDyzz}},
    {{kDxxz, kDxyz, kDxzz}, {kDxyz, kDyyz, kDyzz}, {kDxzz, kDyzz, kDzzz}}};

inline int64_t row_start(int32_t f) { return int64_t{f} * (int64_t{f} + 1) / 2; }

// Components 0 .. nc-1 of the listed functions as component-major vectors
// (component c of function k at c n + k).
void take(double* phi, const double* values, int ncomp, int n, int nc) {
  for (int k = 0; k < n; ++k)
    for (int c = 0; c < nc; ++c) phi[int64_t{c} * n + k] = values[int64_t{k} * ncomp + c];
}

// U = D_sub V for m vectors of n (component-major); row: n doubles of scratch.
void products(double* U, const double* D, const int32_t* index, const double* V, int m, int n, double* row) {
  clear(U, int64_t{m} * n, 0.0);
  for (int i = 0; i < n; ++i) {
    const double* Di = D + row_start(index[i]);
    for (int k = 0; k <= i; ++k) row[k] = Di[index[k]];
    for (int t = 0; t < m; ++t) {
      const double* v = V + int64_t{t} * n;
      double* u = U + int64_t{t} * n;
      u[i] += dot(row, v, i + 1);
      add(u, row, i, v[i]);
    }
  }
}

inline double vdot(const double* a, const double* b, int n) { return dot(a, b, n); }

// The point results shared by the analysis and grid forms: phi (nc
// components), Dphi = D phi_c for the first nd components.
struct Point {
  double* phi;
  double* Dphi;
  double* store;
  int n;
  const double* c(int k) const { return phi + int64_t{k} * n; }
  const double* Dc(int k) const { return Dphi + int64_t{k} * n; }
};

Point point(const double* D, const double* values, const int32_t* index, int ncomp, int n, int nc, int nd,
            int extra) {
  Point p;
  p.n = n;
  const int64_t nn = n > 0 ? n : 1;
  p.store = arena_alloc<double>(nn * (nc + nd + 1 + extra));
  p.phi = p.store;
  p.Dphi = p.phi + nn * nc;
  take(p.phi, values, ncomp, n, nc);
  products(p.Dphi, D, index, p.phi, nd, n, p.Dphi + nn * nd);
  return p;
}

}  // namespace

namespace {

// rho and its gradient from the values as they come (the four components of
// a function side by side, one vector), rows in eights: one load of index[k]
// and of function k's values serves eight rows, whose sums are eight
// independent chains. Each row still adds its terms in ascending k, so the
// grouping does not change a bit of the result.
template <int R>
inline void lower_rows(double (*out)[4], const double* D, const double* values, const int32_t* index, int ncomp,
                       int i) {
  const double* Dr[R];
  double s[R][4];  // local: the output may alias D for all the compiler knows
  for (int j = 0; j < R; ++j) {
    Dr[j] = D + row_start(index[i + j]);
    for (int c = 0; c < 4; ++c) s[j][c] = 0.0;
  }
  for (int k = 0; k < i; ++k) {
    const int32_t f = index[k];
    const double* a = values + int64_t{ncomp} * k;
#pragma GCC unroll 8
    for (int j = 0; j < R; ++j) {
      const double d = Dr[j][f];
#pragma GCC unroll 4
      for (int c = 0; c < 4; ++c) s[j][c] += d * a[c];
    }
  }
#pragma GCC unroll 8
  for (int j = 1; j < R; ++j)
#pragma GCC unroll 8
    for (int k = i; k < i + j; ++k) {
      const double d = Dr[j][index[k]];
      const double* a = values + int64_t{ncomp} * k;
      for (int c = 0; c < 4; ++c) s[j][c] += d * a[c];
    }
  for (int j = 0; j < R; ++j)
    for (int c = 0; c < 4; ++c) out[j][c] = s[j][c];
}

__attribute__((target_clones("avx2", "default"), flatten)) void lower_gradient(double* rho, double* g, const double* D,
                                                                       const double* values, const int32_t* index,
                                                                       int ncomp, int n) {
  double r = 0.0, gx = 0.0, gy = 0.0, gz = 0.0;
  const auto finish = [&](int i, const double* s) {
    const double* b = values + int64_t{ncomp} * i;
    const double t = s[0] + D[row_start(index[i]) + index[i]] * b[0];
    r += b[0] * (s[0] + t);
    gx += b[1] * t + b[0] * s[1];
    gy += b[2] * t + b[0] * s[2];
    gz += b[3] * t + b[0] * s[3];
  };
  double s[8][4];
  int i = 0;
  for (; i + 7 < n; i += 8) {
    lower_rows<8>(s, D, values, index, ncomp, i);
    for (int j = 0; j < 8; ++j) finish(i + j, s[j]);
  }
  if (i + 3 < n) {
    lower_rows<4>(s, D, values, index, ncomp, i);
    for (int j = 0; j < 4; ++j) finish(i + j, s[j]);
    i += 4;
  }
  if (i + 1 < n) {
    lower_rows<2>(s, D, values, index, ncomp, i);
    finish(i, s[0]);
    finish(i + 1, s[1]);
    i += 2;
  }
  if (i < n) {
    lower_rows<1>(s, D, values, index, ncomp, i);
    finish(i, s[0]);
  }
  *rho = r;
  g[0] = 2.0 * gx;
  g[1] = 2.0 * gy;
  g[2] = 2.0 * gz;
}

// rho (and with nc = 4 its gradient) straight from the lower triangle, the
// hot case of every walk: row i gives s_c = sum_{k<i} D_ik phi_c,k, and each
// off-diagonal element serves both of its pair, so no product vector is
// formed and the row is read once:
//   rho   = sum_i phi_i (2 s_0 + D_ii phi_i),
//   rho_c = 2 sum_i (phi_c,i (s_0 + D_ii phi_i) + phi_i s_c).
// Rows go in pairs: one load of index[k] and of phi_k serves both.
void lower_sums(double* rho, double* g, const double* D, const double* values, const int32_t* index, int ncomp,
                int n, int nc) {
  if (nc == 4) {
    lower_gradient(rho, g, D, values, index, ncomp, n);
    return;
  }
  const auto phi = [&](int k) { return values[int64_t{ncomp} * k]; };
  double r = 0.0;
  int i = 0;
  for (; i + 1 < n; i += 2) {
    const double* D0 = D + row_start(index[i]);
    const double* D1 = D + row_start(index[i + 1]);
    // Two partial sums per row: the additions of one chain wait on each other.
    double s0 = 0.0, t0 = 0.0, s1 = 0.0, t1 = 0.0;
    int k = 0;
    for (; k + 1 < i; k += 2) {
      const int32_t f = index[k], h = index[k + 1];
      const double p = phi(k), q = phi(k + 1);
      s0 += D0[f] * p;
      s1 += D1[f] * p;
      t0 += D0[h] * q;
      t1 += D1[h] * q;
    }
    if (k < i) {
      const double p = phi(k);
      s0 += D0[index[k]] * p;
      s1 += D1[index[k]] * p;
    }
    const double p0 = phi(i), p1 = phi(i + 1);
    s1 += D1[index[i]] * p0;
    r += p0 * (2.0 * (s0 + t0) + D0[index[i]] * p0);
    r += p1 * (2.0 * (s1 + t1) + D1[index[i + 1]] * p1);
  }
  if (i < n) {
    const double* Di = D + row_start(index[i]);
    double s0 = 0.0, t0 = 0.0;
    int k = 0;
    for (; k + 1 < i; k += 2) {
      s0 += Di[index[k]] * phi(k);
      t0 += Di[index[k + 1]] * phi(k + 1);
    }
    if (k < i) s0 += Di[index[k]] * phi(k);
    const double pi = phi(i);
    r += pi * (2.0 * (s0 + t0) + Di[index[i]] * pi);
  }
  *rho = r;
}

}  // namespace

void dens0bb(double* rho, const double* D, const double* values, const int32_t* index, int ncomp, int n) {
  lower_sums(rho, nullptr, D, values, index, ncomp, n, 1);
}

void dens1bb(double* rho, double* g, const double* D, const double* values, const int32_t* index, int ncomp, int n) {
  lower_sums(rho, g, D, values, index, ncomp, n, 4);
}

namespace {
// Packed order of the analysis Hessian: xx, xy, yy, xz, yz, zz.
constexpr int kHess[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}};
constexpr int kThird[10][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0, 0, 2},
                               {0, 1, 2}, {1, 1, 2}, {0, 2, 2}, {1, 2, 2}, {2, 2, 2}};

void hessian(double* h, const Point& p, int n) {
  for (int q = 0; q < 6; ++q) {
    const int a = kHess[q][0], b = kHess[q][1];
    h[q] = 2.0 * (vdot(p.c(kD2[a][b]), p.Dc(0), n) + vdot(p.c(1 + a), p.Dc(1 + b), n));
  }
}
}  // namespace

void dens2bb(double* rho, double* g, double* h, const double* D, const double* values, const int32_t* index,
             int ncomp, int n) {
  Point p = point(D, values, index, ncomp, n, 10, 4, 0);
  *rho = vdot(p.c(0), p.Dc(0), n);
  for (int a = 0; a < 3; ++a) g[a] = 2.0 * vdot(p.c(1 + a), p.Dc(0), n);
  hessian(h, p, n);
  arena_free(p.store);
}

void dens3bb(double* rho, double* g, double* h, double* t, const double* D, const double* values,
             const int32_t* index, int ncomp, int n) {
  Point p = point(D, values, index, ncomp, n, 20, 4, 0);
  *rho = vdot(p.c(0), p.Dc(0), n);
  for (int a = 0; a < 3; ++a) g[a] = 2.0 * vdot(p.c(1 + a), p.Dc(0), n);
  hessian(h, p, n);
  for (int q = 0; q < 10; ++q) {
    const int a = kThird[q][0], b = kThird[q][1], c = kThird[q][2];
    t[q] = 2.0 * (vdot(p.c(kD3[a][b][c]), p.Dc(0), n) + vdot(p.c(kD2[a][b]), p.Dc(1 + c), n) +
                  vdot(p.c(kD2[a][c]), p.Dc(1 + b), n) + vdot(p.c(kD2[b][c]), p.Dc(1 + a), n));
  }
  arena_free(p.store);
}

void grid_D0bbNN(double* out, const double* D, const double* values, const int32_t* index, int ncomp, int n) {
  dens0bb(out, D, values, index, ncomp, n);
}

void grid_D1bbNN(double* out, const double* D, const double* values, const int32_t* index, int ncomp, int n) {
  dens1bb(out, out + 1, D, values, index, ncomp, n);
}

void grid_DtbbNN(double* out, const double* D, const double* values, const int32_t* index, int ncomp, int n) {
  Point p = point(D, values, index, ncomp, n, 4, 4, 0);
  out[0] = vdot(p.c(0), p.Dc(0), n);
  out[4] = 0.0;
  for (int a = 0; a < 3; ++a) {
    out[1 + a] = 2.0 * vdot(p.c(1 + a), p.Dc(0), n);
    out[4] += vdot(p.c(1 + a), p.Dc(1 + a), n);
  }
  arena_free(p.store);
}

void grid_DttbbNN(double* out, const double* D, const double* values, const int32_t* index, int ncomp, int n) {
  // phi, x, y, z and the Laplacians lambda as a fifth vector.
  const int64_t nn = n > 0 ? n : 1;
  double* phi = arena_alloc<double>(nn * 11);
  double* Dphi = phi + 5 * nn;
  double* row = Dphi + 5 * nn;
  take(phi, values, ncomp, n, 4);
  double* lambda = phi + 4 * nn;
  for (int k = 0; k < n; ++k) {
    const double* v = values + int64_t{k} * ncomp;
    lambda[k] = v[kDxx] + v[kDyy] + v[kDzz];
  }
  products(Dphi, D, index, phi, 5, n, row);
  out[0] = dot(phi, Dphi, n);
  out[4] = 0.0;
  for (int a = 1; a <= 3; ++a) {
    out[a] = 2.0 * dot(phi + a * nn, Dphi, n);
    out[4] += dot(phi + a * nn, Dphi + a * nn, n);
  }
  out[5] = dot(lambda, Dphi, n);
  out[6] = dot(lambda, Dphi + 4 * nn, n);
  arena_free(phi);
}

namespace {

// First nuclear derivatives from phi (10 components) and Dphi (1 or 4).
void first_nuclear(double* d1, const Point& p, const int32_t* offsets, int L, bool gradient) {
  for (int j = 0; j < L; ++j) {
    const int k0 = offsets[j], m = offsets[j + 1] - offsets[j];
    for (int a = 0; a < 3; ++a) {
      double* b = d1 + kDensityBlock * (3 * int64_t{j} + a);
      b[0] = -2.0 * vdot(p.c(1 + a) + k0, p.Dc(0) + k0, m);
      if (gradient)
        for (int c = 0; c < 3; ++c)
          b[1 + c] = -2.0 * (vdot(p.c(1 + a) + k0, p.Dc(1 + c) + k0, m) + vdot(p.c(kD2[a][c]) + k0, p.Dc(0) + k0, m));
    }
  }
}

// Second nuclear derivatives; t: 3 L vectors D (phi_a restricted to atom j).
void second_nuclear(double* d2, const Point& p, const double* D, const int32_t* index, const int32_t* offsets, int L,
                    bool gradient, double* scratch) {
  const int n = p.n;
  const int64_t nn = n > 0 ? n : 1;
  double* V = scratch;           // 3L restricted vectors
  double* T = V + 3 * L * nn;    // their products
  double* row = T + 3 * L * nn;  // n
  clear(V, 3 * L * nn, 0.0);
  for (int j = 0; j < L; ++j)
    for (int a = 0; a < 3; ++a)
      for (int k = offsets[j]; k < offsets[j + 1]; ++k) V[(3 * int64_t{j} + a) * nn + k] = p.c(1 + a)[k];
  products(T, D, index, V, 3 * L, n, row);
  const int64_t n3 = 3 * int64_t{L};
  for (int A = 0; A < L; ++A)
    for (int B = 0; B <= A; ++B) {
      const int kA = offsets[A], mA = offsets[A + 1] - kA;
      const int kB = offsets[B], mB = offsets[B + 1] - kB;
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
          const double* tAa = T + (3 * int64_t{A} + a) * nn;
          const double* tBb = T + (3 * int64_t{B} + b) * nn;
          double* blk = d2 + kDensityBlock * ((3 * int64_t{A} + a) * n3 + 3 * B + b);
          blk[0] = 2.0 * vdot(p.c(1 + b) + kB, tAa + kB, mB);
          if (gradient)
            for (int c = 0; c < 3; ++c)
              blk[1 + c] =
                  2.0 * (vdot(p.c(kD2[b][c]) + kB, tAa + kB, mB) + vdot(p.c(kD2[a][c]) + kA, tBb + kA, mA));
          if (A == B) {
            blk[0] += 2.0 * vdot(p.c(kD2[a][b]) + kA, p.Dc(0) + kA, mA);
            if (gradient)
              for (int c = 0; c < 3; ++c)
                blk[1 + c] += 2.0 * (vdot(p.c(kD3[a][b][c]) + kA, p.Dc(0) + kA, mA) +
                                     vdot(p.c(kD2[a][b]) + kA, p.Dc(1 + c) + kA, mA));
          }
        }
    }
}

}  // namespace

void grid_D0bbxNN(double* out, double* d1, const double* D, const double* values, const int32_t* index,
                  const int32_t* offsets, int ncomp, int n, int L) {
  Point p = point(D, values, index, ncomp, n, 4, 1, 0);
  *out = vdot(p.c(0), p.Dc(0), n);
  first_nuclear(d1, p, offsets, L, false);
  arena_free(p.store);
}

void grid_D1bbxNN(double* out, double* d1, const double* D, const double* values, const int32_t* index,
                  const int32_t* offsets, int ncomp, int n, int L) {
  Point p = point(D, values, index, ncomp, n, 10, 4, 0);
  out[0] = vdot(p.c(0), p.Dc(0), n);
  for (int a = 0; a < 3; ++a) out[1 + a] = 2.0 * vdot(p.c(1 + a), p.Dc(0), n);
  first_nuclear(d1, p, offsets, L, true);
  arena_free(p.store);
}

void grid_D0bbxyNN(double* out, double* d1, double* d2, const double* D, const double* values, const int32_t* index,
                   const int32_t* offsets, int ncomp, int n, int L) {
  Point p = point(D, values, index, ncomp, n, 10, 1, 0);
  *out = vdot(p.c(0), p.Dc(0), n);
  first_nuclear(d1, p, offsets, L, false);
  const int64_t nn = n > 0 ? n : 1;
  double* scratch = arena_alloc<double>(6 * int64_t{L} * nn + nn);
  second_nuclear(d2, p, D, index, offsets, L, false, scratch);
  arena_free(p.store);
}

void grid_D1bbxyNN(double* out, double* d1, double* d2, const double* D, const double* values, const int32_t* index,
                   const int32_t* offsets, int ncomp, int n, int L) {
  Point p = point(D, values, index, ncomp, n, 20, 4, 0);
  out[0] = vdot(p.c(0), p.Dc(0), n);
  for (int a = 0; a < 3; ++a) out[1 + a] = 2.0 * vdot(p.c(1 + a), p.Dc(0), n);
  first_nuclear(d1, p, offsets, L, true);
  const int64_t nn = n > 0 ? n : 1;
  double* scratch = arena_alloc<double>(6 * int64_t{L} * nn + nn);
  second_nuclear(d2, p, D, index, offsets, L, true, scratch);
  arena_free(p.store);
}

}  // namespace qv
