// Atomic partitions w_A = G_A / S, S = sum_B G_B over the listed atoms.
//
// apfe: G_B = r^-x exp(-a^2), a = alpha_B r^2 (x and alpha from grid_cr),
// evaluated as exp(a_min^2 - a^2 - x/2 ln r^2): the common factor exp(a_min^2)
// cancels in the ratio and keeps the largest terms from underflowing far from
// all atoms. With d = P - R_B and N = G (4 alpha^2 r^2 + x/r^2):
//   dG/dR = N d,  d2G/dRdR = G T d d^T - N 1,
//   T = 8 alpha^2 (2 a^2 + x - 1) + x (x + 2)/r^4.
// apfa: G_B = F(rho_B)^(4/3); the functions of B are centred on B, so
//   dG/dR = -K grad rho,  d2G/dRdR = K grad grad rho + J grad rho grad rho^T,
//   K = 4/3 F^(1/3) F',  J = 4/9 F^(-2/3) F'^2 + 4/3 F^(1/3) F''.
// Both: g_j = f dG_j, H_jj = f d2G_j + h dG_j dG_j^T, H_jl = h dG_j dG_l^T
// (l < j) with f = -w/S, h = 2 w/S^2 (w the output weight).
// A point on a nucleus (r^2 <= 2^-40) belongs to that atom alone.
// apfe_lanes: apfe's weight with its logarithms and exponentials eight at a
// time (lane_math.hpp), one lane per listed atom: the construction evaluates
// it at every trial point, where it is the largest cost after the basis
// values; the weights of the grid itself keep apfe's bits.
// Tests: tests/dft/grids/partition_test.cpp (sums over the atoms of a point,
// central differences of g and H, the edge cases, the lanes against apfe).
#include "dft/grids/partition.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/arena.hpp"
#include "dft/xc/density_damping.hpp"
#include "dft/grids/lane_math.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/vector.hpp"
#include "numlib/numerics/vector_lanes.hpp"

namespace qv {

namespace {

constexpr double kOnNucleus = 9.094947017729282e-13;  // 2^-40 bohr^2
constexpr double kFloorScale = 1e-7;  // apfa: where the density floor sets in
constexpr double kFloor = 1e-16;

// g and H from the per-entry first derivatives dG (3c) and second
// derivatives d2G (9 per entry, 3x3 by rows, or null), w and S.
void assemble(double* g, double* H, const double* dG, const double* d2G, double w, double S, int c, int order) {
  const double f = -w / S;
  const double h = 2.0 * w / (S * S);
  if (order >= 1)
    for (int k = 0; k < 3 * c; ++k) g[k] = f * dG[k];
  if (order < 2) return;
  const int n = 3 * c;
  for (int j = 0; j < c; ++j) {
    for (int a = 0; a < 3; ++a) {
      double* row = H + (3 * j + a) * n;
      for (int l = 0; l < j; ++l)
        for (int b = 0; b < 3; ++b) row[3 * l + b] = h * dG[3 * j + a] * dG[3 * l + b];
      for (int b = 0; b <= a; ++b) row[3 * j + b] = f * d2G[9 * j + 3 * a + b] + h * dG[3 * j + a] * dG[3 * j + b];
    }
  }
}

// r2 of the listed atoms and the smallest alpha r2; false when P lies on a
// listed nucleus (w then 0 unless it is the own atom's).
bool listed_distances(double* r2, double* amin, double* w, const double* alpha, const double* P,
                      const double* coords, const int32_t* list, int own, int c) {
  *amin = 0.0;
  for (int j = 0; j < c; ++j) {
    const double* R = coords + 3 * list[j];
    const double dx = P[0] - R[0], dy = P[1] - R[1], dz = P[2] - R[2];
    r2[j] = dx * dx + dy * dy + dz * dz;
    if (r2[j] <= kOnNucleus) {
      if (j != own) *w = 0.0;
      return false;
    }
    const double a = alpha[list[j]] * r2[j];
    *amin = j == 0 ? a : std::fmin(*amin, a);
  }
  return true;
}

// Weight and derivatives of apfe; scratch holds 12 c doubles.
void apfe_core(double* w, double* g, double* H, const double* alpha, const double* P, const double* coords, double x,
               const int32_t* list, int own, int c, int order, double* scratch) {
  double* r2 = scratch;       // c
  double* G = scratch + c;    // c
  double* dG = scratch + 2 * c;  // 3c
  double* d2G = scratch + 5 * c; // 9c when order 2 (else unused)
  double amin;
  if (!listed_distances(r2, &amin, w, alpha, P, coords, list, own, c)) {
    if (order >= 1) clear(g, 3 * int64_t{c}, 0.0);
    if (order == 2) clear(H, 9 * int64_t{c} * c, 0.0);
    return;
  }
  double S = 0.0;
  for (int j = 0; j < c; ++j) {
    const double a = alpha[list[j]] * r2[j];
    G[j] = std::exp(amin * amin - a * a - 0.5 * x * std::log(r2[j]));
    S += G[j];
  }
  *w *= G[own] / S;
  if (order < 1) return;
  for (int j = 0; j < c; ++j) {
    const double* R = coords + 3 * list[j];
    const double d[3] = {P[0] - R[0], P[1] - R[1], P[2] - R[2]};
    const double al = alpha[list[j]];
    const double N = G[j] * (4.0 * al * al * r2[j] + x / r2[j]);
    for (int k = 0; k < 3; ++k) dG[3 * j + k] = N * d[k];
    if (order == 2) {
      const double a = al * r2[j];
      const double T = 8.0 * al * al * (2.0 * a * a + x - 1.0) + x * (x + 2.0) / (r2[j] * r2[j]);
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) d2G[9 * j + 3 * p + q] = G[j] * T * d[p] * d[q] - (p == q ? N : 0.0);
    }
  }
  assemble(g, H, dG, d2G, *w, S, c, order);
}

}  // namespace

void apfe(double* w, double* g, double* H, const double* alpha, const double* P, const double* coords, double x,
          const int32_t* list, int own, int c, int order) {
  if (order < 1) {
    // The weight alone needs no scratch beyond two numbers per entry.
    double amin = 0.0;
    for (int j = 0; j < c; ++j) {
      const double* R = coords + 3 * list[j];
      const double dx = P[0] - R[0], dy = P[1] - R[1], dz = P[2] - R[2];
      const double r2 = dx * dx + dy * dy + dz * dz;
      if (r2 <= kOnNucleus) {
        if (j != own) *w = 0.0;
        return;
      }
      const double a = alpha[list[j]] * r2;
      amin = j == 0 ? a : std::fmin(amin, a);
    }
    double S = 0.0, Gown = 0.0;
    for (int j = 0; j < c; ++j) {
      const double* R = coords + 3 * list[j];
      const double dx = P[0] - R[0], dy = P[1] - R[1], dz = P[2] - R[2];
      const double r2 = dx * dx + dy * dy + dz * dz;
      const double a = alpha[list[j]] * r2;
      const double G = std::exp(amin * amin - a * a - 0.5 * x * std::log(r2));
      S += G;
      if (j == own) Gown = G;
    }
    *w *= Gown / S;
    return;
  }
  double* scratch = arena_alloc<double>(14 * int64_t{c} + 1);
  apfe_core(w, g, H, alpha, P, coords, x, list, own, c, order, scratch);
  arena_free(scratch);
}

void apfe_lanes(double* w, const double* alpha, const double* P, const double* coords, double x,
                const int32_t* list, int own, int c) {
  const int groups = (c + 7) / 8;
  double* r2 = arena_alloc<double>(3 * 8 * int64_t{groups} + 1);
  double* t = r2 + 8 * groups;
  double* G = t + 8 * groups;
  double amin;
  if (!listed_distances(r2, &amin, w, alpha, P, coords, list, own, c)) {
    arena_free(r2);
    return;
  }
  for (int j = c; j < 8 * groups; ++j) r2[j] = 1.0;
  lane_log(t, r2, groups);
  for (int j = 0; j < 8 * groups; ++j) {
    const double a = j < c ? alpha[list[j]] * r2[j] : amin;
    t[j] = amin * amin - a * a - 0.5 * x * t[j];
  }
  lane_exp(G, t, groups);
  double S = 0.0;
  for (int j = 0; j < c; ++j) S += G[j];
  *w *= G[own] / S;
  arena_free(r2);
}

__attribute__((target_clones("avx512f", "avx2", "default"))) void apfe_points(
    double* w, const double* alpha, const double* pts, const int32_t* ids, int npt, const double* coords, double x,
    const int32_t* list, int own, int c) {
  // Rows of eight lanes per listed atom; a point on a nucleus goes alone.
  double* r2 = arena_alloc<double>(3 * 8 * int64_t{c} + 8);
  double* t = r2 + 8 * c;
  double* G = t + 8 * c;
  double* at = G + 8 * c;
  using i8 = int64_t __attribute__((vector_size(64)));
  v8 one, nucleus, half;
  splat(one, 1.0);
  splat(nucleus, kOnNucleus);
  splat(half, 0.5 * x);
  for (int first = 0; first < npt; first += 8) {
    const int n = std::min(8, npt - first);
    v8 X, Y, Z;
    for (int q = 0; q < 8; ++q) {
      const double* P = pts + 3 * int64_t{ids[first + std::min(q, n - 1)]};
      X[q] = P[0];
      Y[q] = P[1];
      Z[q] = P[2];
    }
    v8 amin;
    splat(amin, 0.0);
    i8 alone = {};
    for (int j = 0; j < c; ++j) {
      const double* R = coords + 3 * list[j];
      const v8 dx = X - R[0], dy = Y - R[1], dz = Z - R[2];
      const v8 d2 = dx * dx + dy * dy + dz * dz;
      alone |= d2 <= nucleus;
      const v8 a = alpha[list[j]] * d2;
      amin = j == 0 ? a : (a < amin ? a : amin);
      store(r2 + 8 * j, d2);
    }
    for (int j = 0; j < c; ++j) {
      v8 d2;
      load(d2, r2 + 8 * j);
      store(r2 + 8 * j, alone ? one : d2);
    }
    lane_log(t, r2, c);
    for (int j = 0; j < c; ++j) {
      v8 d2, l;
      load(d2, r2 + 8 * j);
      load(l, t + 8 * j);
      const v8 a = alpha[list[j]] * d2;
      store(t + 8 * j, amin * amin - a * a - half * l);
    }
    lane_exp(G, t, c);
    v8 S;
    splat(S, 0.0);
    for (int j = 0; j < c; ++j) {
      v8 g;
      load(g, G + 8 * j);
      S += g;
    }
    v8 own_g;
    load(own_g, G + 8 * own);
    store(at, own_g / S);
    for (int q = 0; q < n; ++q) {
      if (alone[q]) apfe_lanes(w + first + q, alpha, pts + 3 * int64_t{ids[first + q]}, coords, x, list, own, c);
      else w[first + q] *= at[q];
    }
  }
  arena_free(r2);
}

void apfe1(double* w, double* g, const double* alpha, const double* P, const double* coords, const int32_t* list,
           double x, int own, int c) {
  apfe(w, g, nullptr, alpha, P, coords, x, list, own, c, 1);
}

void apfa(double* w, double* g, double* H, const double* coef, const double* values, const int32_t* selected,
          const int32_t* offsets, int own, int stride, int c, int order) {
  double* scratch = arena_alloc<double>(14 * int64_t{c} + 1);
  double* G = scratch;
  double* dG = scratch + c;
  double* d2G = scratch + 4 * c;
  double S = 0.0;
  for (int j = 0; j < c; ++j) {
    double rho = 0.0, grad[3] = {0.0, 0.0, 0.0}, hess[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    for (int k = offsets[j]; k < offsets[j + 1]; ++k) {
      const double ck = coef[selected[k]];
      const double* v = values + int64_t{k} * stride;
      rho += ck * v[0];
      if (order >= 1)
        for (int a = 0; a < 3; ++a) grad[a] += ck * v[1 + a];
      if (order == 2)
        for (int p = 0; p < 6; ++p) hess[p] += ck * v[4 + p];  // xx, yy, zz, xy, xz, yz
    }
    double F[5];
    f_d0(F, rho, kFloorScale, kFloor);
    G[j] = std::pow(F[0], 1.3333333333333333);
    S += G[j];
    if (order < 1) continue;
    const double F13 = std::cbrt(F[0]);
    const double K = 4.0 / 3.0 * F13 * F[1];
    for (int a = 0; a < 3; ++a) dG[3 * j + a] = -K * grad[a];
    if (order == 2) {
      const double J = 4.0 / 9.0 / (F13 * F13) * F[1] * F[1] + 4.0 / 3.0 * F13 * F[2];
      const double hh[9] = {hess[0], hess[3], hess[4], hess[3], hess[1], hess[5], hess[4], hess[5], hess[2]};
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) d2G[9 * j + 3 * p + q] = K * hh[3 * p + q] + J * grad[p] * grad[q];
    }
  }
  *w *= G[own] / S;
  assemble(g, H, dG, d2G, *w, S, c, order);
  arena_free(scratch);
}

void apfe_test(const double* alpha, const double* P, const double* coords, const int32_t* list, int own, int c,
               double x) {
  const int n = 3 * c;
  double* H = arena_alloc<double>(9 * int64_t{c} * c + 9 * int64_t{c});
  double* g = H + n * n;
  double* gp = g + n;
  double* gm = gp + n;
  clear(H, int64_t{n} * n, 0.0);
  double w = 1.0;
  apfe(&w, g, H, alpha, P, coords, x, list, own, c, 2);
  std::printf("w=%12.10lf\n", w);
  // Only the listed atoms move: their coordinates in a private array.
  double gmax = 0.0, hmax = 0.0;
  double* xyz = arena_alloc<double>(3 * int64_t{c});
  int32_t* local = arena_alloc<int32_t>(c);
  double* alf = arena_alloc<double>(c);
  for (int j = 0; j < c; ++j) {
    for (int a = 0; a < 3; ++a) xyz[3 * j + a] = coords[3 * list[j] + a];
    local[j] = j;
    alf[j] = alpha[list[j]];
  }
  constexpr double step = 1e-4;
  for (int i = 1; i <= n; ++i) {
    if ((i - 1) / 3 == own) continue;
    double& coord = xyz[i - 1];
    const double keep = coord;
    double wp = 1.0, wm = 1.0;
    coord = keep + step;
    apfe1(&wp, gp, alf, P, xyz, local, x, own, c);
    coord = keep - step;
    apfe1(&wm, gm, alf, P, xyz, local, x, own, c);
    coord = keep;
    const double dg = g[i - 1] - (wp - wm) * 0.5 / step;
    std::printf("g(%2d)=%13.10lf (%13.10lf)\n", i, g[i - 1], dg);
    gmax = std::fmax(gmax, std::fabs(dg));
    double* row = H + (i - 1) * n;
    prmat(row, 1, -i, 0);
    for (int k = 0; k < i; ++k) {
      row[k] -= (gp[k] - gm[k]) * 0.5 / step;
      if ((k / 3) != own) hmax = std::fmax(hmax, std::fabs(row[k]));
    }
    prmat(row, 1, -i, 0);
  }
  std::printf("gmax=%13.10lf hmax=%13.10lf\n", gmax, hmax);
  arena_free(H);
}

}  // namespace qv
