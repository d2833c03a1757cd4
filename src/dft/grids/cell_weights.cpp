// Becke's cell weights (A. D. Becke, J. Chem. Phys. 88 (1988) 2547) without
// the atomic-size adjustment. w = P_i/Z with P_a = prod_{b != a} s_ab and
// Z = sum_a P_a; with c_a = dw/dP_a ((1 - w)/Z for a = i, -w/Z otherwise):
//   dw   = sum_a c_a dP_a,
//   d2w  = sum_a c_a d2P_a + sum_ab W_ab dP_a dP_b^T,
//   W_ab = 2w/Z^2 - (d_ai + d_bi)/Z^2,
//   dP_a = sum_b (P_a/s_ab) ds_ab,
//   d2P_a = sum_b (P_a/s_ab) d2s_ab + sum_{b != c} P_a/(s_ab s_ac) ds_ab ds_ac^T,
// and s_ba = 1 - s_ab. Where a product is divided by one of its own factors,
// the factor is floored at 1e-15 so that the derivatives stay finite where a
// factor is exactly 0.
// Tests: tests/dft/grids/cell_weights_test.cpp.
#include "dft/grids/cell_weights.hpp"

#include <cmath>
#include <cstdio>

#include "dft/grids/cell_functions.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kFloor = 1e-15;

// Adds t x y^T to the packed lower triangle H (order m), x and y given as
// blocks of 3 over two atoms each: x over atoms (a1, a2), y over (b1, b2).
void outer(double* H, double t, const double* x, int a1, int a2, const double* y, int b1, int b2) {
  const int ax[2] = {a1, a2}, by[2] = {b1, b2};
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < 3; ++i) {
      const int r = 3 * ax[p] + i;
      for (int q = 0; q < 2; ++q)
        for (int j = 0; j < 3; ++j) {
          const int c = 3 * by[q] + j;
          if (c <= r) H[packed_size(r) + c] += t * x[3 * p + i] * y[3 * q + j];
        }
    }
}

// Atom iat's share P_iat / Z of the cell products P_a = prod_b s(a, b); Z
// returned in *Z.
double cell_share(double* Z, const double* P, const double* atoms, int k, int iat, int n) {
  double sum = 0.0, Pi = 0.0;
  for (int a = 0; a < n; ++a) {
    double p = 1.0;
    for (int b = 0; b < n; ++b) {
      if (b == a) continue;
      double s;
      wpoly(&s, P, atoms + 3 * a, atoms + 3 * b, k);
      p *= s;
    }
    sum += p;
    if (a == iat) Pi = p;
  }
  *Z = sum;
  return Pi / sum;
}

}  // namespace

void wnpolyn(double* w, const double* P, const double* atoms, int k, int n) {
  if (n < 1) return;
  for (int a = 0; a < n; ++a) w[a] = 1.0;
  for (int a = 1; a < n; ++a)
    for (int b = 0; b < a; ++b) {
      double s;
      wpoly(&s, P, atoms + 3 * b, atoms + 3 * a, k);
      w[b] *= s;
      w[a] *= 1.0 - s;
    }
  double Z = 0.0;
  for (int a = 0; a < n; ++a) Z += w[a];
  for (int a = 0; a < n; ++a) w[a] /= Z;
}

void w1polyn(double* w, const double* P, const double* atoms, int k, int iat, int n) {
  double Z;
  *w = cell_share(&Z, P, atoms, k, iat, n);
}

void wx1polyn(double* w, double* gP, double* g, const double* P, const double* atoms, int k, int iat, int n) {
  double Z;
  *w = cell_share(&Z, P, atoms, k, iat, n);
  clear(g, 3 * int64_t{n}, 0.0);
  for (int e = 0; e < n; ++e) {
    double F = 1.0;
    for (int j = 0; j < n; ++j) {
      if (j == e) continue;
      double s;
      wpoly(&s, P, atoms + 3 * e, atoms + 3 * j, k);
      F *= std::fmax(s, kFloor);
    }
    const double c = e == iat ? (1.0 - *w) / Z : -*w / Z;
    for (int j = 0; j < n; ++j) {
      if (j == e) continue;
      double s, ge[3], gj[3];
      wxpoly(&s, ge, gj, P, atoms + 3 * e, atoms + 3 * j, k);
      const double h = F * c / std::fmax(s, kFloor);
      for (int d = 0; d < 3; ++d) {
        g[3 * e + d] += h * ge[d];
        g[3 * j + d] += h * gj[d];
      }
    }
  }
  if (gP != nullptr) {
    gP[0] = gP[1] = gP[2] = 0.0;
    for (int a = 0; a < n; ++a)
      for (int d = 0; d < 3; ++d) gP[d] -= g[3 * a + d];
  }
}

void wxy1polyn(double* w, double* g, double* H, const double* P, const double* atoms, int k, int iat, int n) {
  const int64_t m = 3 * int64_t{n};
  const int64_t nn = int64_t{n} * n;
  // Products, floored factors S[a n + b] of P_a, factor gradients G[(a n + b) 6]
  // (d s_ab over atom a, then over atom b), and dP_a (3n each).
  double* Pa = arena_alloc<double>(n + nn + 6 * nn + n * m + 2 * m);
  double* S = Pa + n;
  double* G = S + nn;
  double* D = G + 6 * nn;
  double* Q = D + n * m;
  clear(Pa, n + nn + 6 * nn + n * m + 2 * m, 0.0);
  for (int a = 0; a < n; ++a) Pa[a] = 1.0;
  for (int d = 1; d < n; ++d)
    for (int j = 0; j < d; ++j) {
      double s;
      wpoly(&s, P, atoms + 3 * j, atoms + 3 * d, k);
      Pa[j] *= s;
      Pa[d] *= 1.0 - s;
    }
  double Z = 0.0;
  for (int a = 0; a < n; ++a) Z += Pa[a];
  *w = Pa[iat] / Z;
  const double wi = *w;
  auto coef = [&](int a) { return a == iat ? (1.0 - wi) / Z : -wi / Z; };
  clear(g, m, 0.0);
  clear(H, packed_size(m), 0.0);
  for (int d = 1; d < n; ++d)
    for (int j = 0; j < d; ++j) {
      double s, gj[3], gd[3], hjj[6], hdj[9], hdd[6];
      wxypoly(&s, gj, gd, hjj, hdj, hdd, P, atoms + 3 * j, atoms + 3 * d, k);
      S[j * n + d] = std::fmax(s, kFloor);
      S[d * n + j] = std::fmax(1.0 - s, kFloor);
      double* Gjd = G + 6 * (int64_t{j} * n + d);
      double* Gdj = G + 6 * (int64_t{d} * n + j);
      for (int c = 0; c < 3; ++c) {
        Gjd[c] = gj[c];
        Gjd[3 + c] = gd[c];
        Gdj[c] = -gd[c];
        Gdj[3 + c] = -gj[c];
      }
      const double u = Pa[j] / S[j * n + d];
      const double v = -Pa[d] / S[d * n + j];
      const double J = coef(j) * u + coef(d) * v;
      for (int c = 0; c < 3; ++c) {
        g[3 * j + c] += J * gj[c];
        g[3 * d + c] += J * gd[c];
        D[j * m + 3 * j + c] += u * gj[c];
        D[j * m + 3 * d + c] += u * gd[c];
        D[d * m + 3 * j + c] += v * gj[c];
        D[d * m + 3 * d + c] += v * gd[c];
      }
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
          const int64_t rd = 3 * d + a, rj = 3 * j + a;
          H[packed_size(rd) + 3 * j + b] += J * hdj[3 * a + b];
          if (b <= a) {
            H[packed_size(rj) + 3 * j + b] += J * hjj[packed_size(a) + b];
            H[packed_size(rd) + 3 * d + b] += J * hdd[packed_size(a) + b];
          }
        }
    }
  // Pairs of different factors within one product.
  for (int a = 0; a < n; ++a) {
    const double ca = coef(a) * Pa[a];
    for (int b = 0; b < n; ++b) {
      if (b == a) continue;
      for (int c = 0; c < n; ++c) {
        if (c == a || c == b) continue;
        const double t = ca / (S[a * n + b] * S[a * n + c]);
        outer(H, t, G + 6 * (int64_t{a} * n + b), a, b, G + 6 * (int64_t{a} * n + c), a, c);
      }
    }
  }
  // Normalisation: sum_ab W_ab dP_a dP_b^T = 2w/Z^2 Q Q^T - (D_i Q^T + Q D_i^T)/Z^2, Q = sum_a dP_a.
  for (int a = 0; a < n; ++a) add(Q, D + a * m, m, 1.0);
  const double* Di = D + iat * m;
  const double z2 = 1.0 / (Z * Z);
  for (int64_t r = 0; r < m; ++r)
    for (int64_t c = 0; c <= r; ++c)
      H[packed_size(r) + c] += 2.0 * wi * z2 * Q[r] * Q[c] - z2 * (Di[r] * Q[c] + Q[r] * Di[c]);
  arena_free(Pa);
}

namespace {
constexpr double kStep1 = 1e-3;  // wx1polyn_test
constexpr double kStep2 = 1e-4;  // wxy1polyn_test
}  // namespace

void wx1polyn_test(const double* P, const double* atoms, int k, int iat, int n) {
  const int m = 3 * n;
  double* g = arena_alloc<double>(6 * int64_t{n});
  double* xyz = g + m;
  copy(xyz, atoms, m);
  double w, gP[3];
  wx1polyn(&w, gP, g, P, xyz, k, iat, n);
  double gmax = 0.0, dmax = 0.0;
  for (int i = 0; i < m; ++i) {
    const double keep = xyz[i];
    double wp, wm;
    xyz[i] = keep + kStep1;
    w1polyn(&wp, P, xyz, k, iat, n);
    xyz[i] = keep - kStep1;
    w1polyn(&wm, P, xyz, k, iat, n);
    xyz[i] = keep;
    gmax = std::fmax(gmax, std::fabs(g[i]));
    dmax = std::fmax(dmax, std::fabs((wp - wm) / (2.0 * kStep1) - g[i]));
  }
  std::printf("g=%10.8lf (%10.8lf)\n", gmax, dmax);
  arena_free(g);
}

void wxy1polyn_test(const double* P, const double* atoms, int k, int iat, int n) {
  const int m = 3 * n;
  const int64_t packed = packed_size(m);
  double* H = arena_alloc<double>(packed + 9 * int64_t{n});
  double* g = H + packed;
  double* gp = g + m;
  double* xyz = gp + m;
  double w;
  copy(xyz, atoms, m);
  wxy1polyn(&w, g, H, P, xyz, k, iat, n);
  std::printf("f=%12.8lf\n", w);
  std::printf("g:\n");
  prmat(g, 1, -m, 0);
  std::printf("H:\n");
  prmat(H, m, 0, 0);
  double* gm = arena_alloc<double>(m);
  double* col = arena_alloc<double>(m);
  for (int i = 0; i < m; ++i) {
    const double keep = xyz[i];
    double wp, wm;
    xyz[i] = keep + kStep2;
    wx1polyn(&wp, nullptr, gp, P, xyz, k, iat, n);
    xyz[i] = keep - kStep2;
    wx1polyn(&wm, nullptr, gm, P, xyz, k, iat, n);
    xyz[i] = keep;
    for (int r = 0; r < m; ++r) {
      const double h = r >= i ? H[packed_size(r) + i] : H[packed_size(i) + r];
      col[r] = h - (gp[r] - gm[r]) * 0.5 / kStep2;
    }
    std::printf("g(%2d)=%12.8lf dg=%12.8lf dh=", i + 1, g[i], g[i] - (wp - wm) * 0.5 / kStep2);
    prmat(col, 1, -m, 0);
  }
  arena_free(H);
}

}  // namespace qv
