// The bond and hybridisation term of the DDb1 functional and its forms.
// With a1 = 2 wb1 (s - b1) - wb2 and sigma = ds/dw, the 3-vector gradient of
// an 11 pair is 4 wb2 w + a1 sigma; its Hessian 4 wb2 + 2 wb1 sigma sigma^T +
// a1 d2s/dw2, whose w-derivative needs only sigma and the constant d2s/dw2.
// Only the 3-vector terms see the positions, through s(w, R_j - R_i): the
// kernels give derivatives over R_j, atom i takes the negative. Tested by
// tests/models/dm/ddb1_bond_term_test.cpp against central differences (also
// through the check routines here).
#include "models/dm/density_optimisation/dm_fbb1.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/dm/density_optimisation/dm_sddb11.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/points.hpp"

namespace qv {

namespace {

// Evaluates a penalty energy for angles and pairs, and the gradient, higher derivatives and
// position or bond-value derivatives built on it. The routines share one walk over the pairs,
// which hands out the offsets into x, bd and wb, so they agree on the layout without storing it.
// For an 11 pair the value s, the factor a1 and the vector sigma are gathered first, and the
// kernels then add the matching derivative to the output. The derivatives are written out by hand,
// so a change to a term in dm_fbb1 has to be carried into the others. The check routines at the
// end compare some of them with differences of the dm_fbb1 gradient.
constexpr double kThird = 1.0471975511965976;  // pi/3

// One pair of the walk: atoms j < i, positions h in x, l in bd, p in wb.
struct Pair {
  int i, j, h, l, p;
  bool eleven;
};

// Offsets run on from pair to pair, so the visiting order is part of the data layout. With o = {1,
// 1, 0} and two angles in front, pair (1,0) gets h=2, l=0, p=0, pair (2,0) gets h=6, l=2, p=3, and
// pair (2,1) gets h=7, l=3, p=4.
template <class F>
void pairs(const int32_t* o, int n, F&& f) {
  int h = dm_n1(o, n), l = 0, p = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const Pair q{i, j, h, l, p, o[i] != 0 && o[j] != 0};
      f(q);
      h += q.eleven ? 4 : 1;
      l += q.eleven ? 2 : 1;
      p += q.eleven ? 3 : 1;
    }
}

// The angles of the four-orbital atoms: f(k).
template <class F>
void angles(const int32_t* o, int n, F&& f) {
  for (int a = 0, k = 0; a < n; ++a)
    if (o[a]) f(k++);
}

double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The 3-vector of an 11 pair in the space of x, and its positions.
struct Eleven {
  // Points into the caller's x and R, so the struct must not outlive them.
  const double* w;
  const double* Rj;
  const double* Ri;
  double s, a1, sigma[3];
};

// Collects what the 11 terms share. The factor a1 is the derivative over s of wb1 (s - b1)^2 - wb2
// s; the wb2 |w|^2 part is handled by the callers. A null bd counts as b1 = 0, which covers the
// routines that read bd through here alone.
Eleven eleven(const Pair& q, const double* x, const double* bd, const double* R, const double* wb) {
  Eleven e{x + q.h + 1, R + 3 * q.j, R + 3 * q.i, 0, 0, {0, 0, 0}};
  dm_sddb11(&e.s, e.w, e.Rj, e.Ri);
  const double b1 = bd ? bd[q.l + 1] : 0;
  e.a1 = 2 * wb[q.p + 1] * (e.s - b1) - wb[q.p + 2];
  const double one = 1;
  // The kernel adds alpha times the gradient to its output, so sigma has to start at zero.
  dm_sdgb11(&one, e.sigma, e.w, e.Rj, e.Ri);
  return e;
}

// A 3-vector T[c] into G at atom j (+) and atom i (-).
void place(double* G, const double* T, int j, int i) {
  // Opposite signs follow from the dependence on R_j - R_i: moving both atoms together changes
  // nothing, and the contributions of a pair sum to zero.
  for (int c = 0; c < 3; ++c) {
    G[3 * j + c] += T[c];
    G[3 * i + c] -= T[c];
  }
}

// T[3c + q] into the columns h + 1 + q of the rows of j (+) and i (-).
void place_block(double* Gx, int m, const double* T, int h, int j, int i) {
  for (int c = 0; c < 3; ++c)
    for (int q = 0; q < 3; ++q) {
      // The row offset is formed in 64 bits because rows times columns can exceed the range of
      // int. The + 1 skips the amplitude, which does not depend on the positions.
      Gx[(3 * j + c) * int64_t{m} + h + 1 + q] += T[3 * c + q];
      Gx[(3 * i + c) * int64_t{m} + h + 1 + q] -= T[3 * c + q];
    }
}

}  // namespace

// Adds the value to f[0] and, when g is not null, the gradient to g. Both come from the same walk,
// so the value and the gradient use the same s and sigma.
void dm_fbb1(double* f, double* g, const double* x, const double* bd, const double* R, const double* w,
             const double* wb, const int32_t* o, int n) {
  if (n <= 0) return;
  angles(o, n, [&](int k) {
    const double s = std::sin(x[k] - kThird), c = std::cos(x[k] - kThird);
    f[0] += w[k] * s * s;
    if (g) g[k] += 2 * w[k] * s * c;
  });
  pairs(o, n, [&](const Pair& q) {
    // With c = 0.5 and b0 = 0.16, d is 0.09, so the pair adds 0.0081 wb0 to the value and 4 * 0.09
    // * 0.5 = 0.18 wb0 to the gradient.
    const double c = x[q.h], d = c * c - bd[q.l], wb0 = wb[q.p];
    f[0] += wb0 * d * d;
    if (g) g[q.h] += 4 * wb0 * d * c;
    // Leaves the lambda for this pair, not the routine; the walk goes on with the next pair.
    if (!q.eleven) return;
    const Eleven e = eleven(q, x, bd, R, wb);
    const double wb1 = wb[q.p + 1], wb2 = wb[q.p + 2], b1 = bd[q.l + 1];
    f[0] += 2 * wb2 * dot3(e.w, e.w) - wb2 * e.s + wb1 * (e.s - b1) * (e.s - b1);
    if (!g) return;
    for (int k = 0; k < 3; ++k) g[q.h + 1 + k] += 4 * wb2 * e.w[k] + e.a1 * e.sigma[k];
  });
}

// Adds the Hessian at x times v. Entries of g are written before v is last read for the same pair,
// so g and v must not overlap.
void dm_gbb1(double* g, const double* x, const double* v, const double* bd, const double* R, const double* w,
             const double* wb, const int32_t* o, int n) {
  if (n <= 0) return;
  angles(o, n, [&](int k) {
    const double s = std::sin(x[k] - kThird), c = std::cos(x[k] - kThird);
    // The second derivative of sin^2 is 2 (cos^2 - sin^2), which is negative once the angle is
    // more than pi/4 from pi/3.
    g[k] += 2 * w[k] * (c * c - s * s) * v[k];
  });
  pairs(o, n, [&](const Pair& q) {
    const double c = x[q.h], wb0 = wb[q.p];
    // Together the two parts are 4 wb0 (3 c^2 - b0) v, the derivative of the gradient 4 wb0 (c^3 -
    // b0 c).
    g[q.h] += 8 * wb0 * c * c * v[q.h] + 4 * wb0 * (c * c - bd[q.l]) * v[q.h];
    if (!q.eleven) return;
    const Eleven e = eleven(q, x, bd, R, wb);
    const double* vw = v + q.h + 1;
    const double wb1 = wb[q.p + 1], wb2 = wb[q.p + 2];
    double t;
    // t is sigma . v, the change of s along v; it feeds the rank-one part 2 wb1 sigma sigma^T, and
    // the call with a1 below adds the constant second derivative.
    dm_sdxb11(&t, e.w, vw, e.Rj, e.Ri);
    double* gw = g + q.h + 1;
    for (int k = 0; k < 3; ++k) gw[k] += 4 * wb2 * vw[k];
    const double alpha = 2 * wb1 * t;
    dm_sdgb11(&alpha, gw, e.w, e.Rj, e.Ri);
    dm_sdyb11(&e.a1, gw, vw, e.Rj, e.Ri);
  });
}

// Adds the third derivative contracted with u and v, which is the change along u of the Hessian
// product with v. The bond values enter the Hessian as constants and drop out here, so that
// argument has no name. The result is symmetric in u and v.
void dm_ybb1(double* g, const double* x, const double* u, const double* v, const double*, const double* R,
             const double* w, const double* wb, const int32_t* o, int n) {
  if (n <= 0) return;
  angles(o, n, [&](int k) {
    const double s = std::sin(x[k] - kThird), c = std::cos(x[k] - kThird);
    g[k] += -8 * w[k] * s * c * u[k] * v[k];
  });
  pairs(o, n, [&](const Pair& q) {
    g[q.h] += 24 * wb[q.p] * x[q.h] * u[q.h] * v[q.h];
    if (!q.eleven) return;
    const double* ww = x + q.h + 1;
    const double *Rj = R + 3 * q.j, *Ri = R + 3 * q.i;
    const double *uw = u + q.h + 1, *vw = v + q.h + 1;
    const double wb1 = wb[q.p + 1];
    double uhv, su, sv;
    // Since s is a quadratic form in the 3-vector, putting u in the place of w gives u^T (d2s/dw2)
    // v, while the next two calls give the slopes of s along u and v.
    dm_sdxb11(&uhv, uw, vw, Rj, Ri);
    dm_sdxb11(&su, ww, uw, Rj, Ri);
    dm_sdxb11(&sv, ww, vw, Rj, Ri);
    double* gw = g + q.h + 1;
    const double a = 2 * wb1 * uhv, b = 2 * wb1 * su, c = 2 * wb1 * sv;
    dm_sdgb11(&a, gw, ww, Rj, Ri);
    dm_sdyb11(&b, gw, vw, Rj, Ri);
    dm_sdyb11(&c, gw, uw, Rj, Ri);
  });
}

// The gradient is linear in the bond values, so this directional derivative does not need bd
// itself. The angle terms hold no bond value, so nothing is done below two atoms.
void dm_fbb1b(double* g, const double* x, const double* db, const double* R, const double* wb, const int32_t* o,
              int n) {
  if (n <= 1) return;
  pairs(o, n, [&](const Pair& q) {
    g[q.h] -= 4 * wb[q.p] * db[q.l] * x[q.h];
    if (!q.eleven) return;
    const double alpha = -2 * wb[q.p + 1] * db[q.l + 1];
    dm_sdgb11(&alpha, g + q.h + 1, x + q.h + 1, R + 3 * q.j, R + 3 * q.i);
  });
}

// The Hessian is linear in the bond values: -4 wb0 on the amplitude, -2 wb1
// d2s/dw2 (a constant) on the 3-vector.
void dm_gbb1b(double* g, const double* v, const double* db, const double* R, const double* wb, const int32_t* o,
              int n) {
  if (n <= 1) return;
  pairs(o, n, [&](const Pair& q) {
    g[q.h] -= 4 * wb[q.p] * db[q.l] * v[q.h];
    if (!q.eleven) return;
    const double alpha = -2 * wb[q.p + 1] * db[q.l + 1];
    dm_sdyb11(&alpha, g + q.h + 1, v + q.h + 1, R + 3 * q.j, R + 3 * q.i);
  });
}

// Transpose of dm_fbb1b: for the same x, lambda . dm_fbb1b(db) equals db . gb. A change to one
// needs the same change in the other.
void dm_fbb1p(const double* lambda, const double* x, double* gb, const double* R, const double* wb, const int32_t* o,
              int n) {
  if (n <= 1) return;
  pairs(o, n, [&](const Pair& q) {
    gb[q.l] -= 4 * wb[q.p] * x[q.h] * lambda[q.h];
    if (!q.eleven) return;
    double tau;
    dm_sdxb11(&tau, x + q.h + 1, lambda + q.h + 1, R + 3 * q.j, R + 3 * q.i);
    gb[q.l + 1] -= 2 * wb[q.p + 1] * tau;
  });
}

// Position derivative of the gb of dm_fbb1p. Columns of b0 receive nothing, because the amplitude
// term has no positions in it.
void dm_fbb1px(const double* lambda, const double* x, double* Gb, const double* R, const double* wb, const int32_t* o,
               int n) {
  if (n <= 1) return;
  // One b0 per pair plus one b1 per pair of four-orbital atoms: three atoms, two of them with four
  // orbitals, give 3 + 1 = 4 columns.
  const int nb = n * (n - 1) / 2 + dm_n1(o, n) * (dm_n1(o, n) - 1) / 2;
  pairs(o, n, [&](const Pair& q) {
    if (!q.eleven) return;
    double T[3];
    dm_sdxb11x(T, x + q.h + 1, lambda + q.h + 1, R + 3 * q.j, R + 3 * q.i);
    for (int c = 0; c < 3; ++c) {
      Gb[(3 * q.j + c) * int64_t{nb} + q.l + 1] -= 2 * wb[q.p + 1] * T[c];
      Gb[(3 * q.i + c) * int64_t{nb} + q.l + 1] += 2 * wb[q.p + 1] * T[c];
    }
  });
}

// Differentiates a1 sigma over R_j by the product rule; 4 wb2 w is free of positions. m is the row
// stride of Gx, so it must reach past the last pair variable.
void dm_fbb1x(double* Gx, const double* x, const double* bd, const double* R, const double* wb, const int32_t* o, int m,
              int n) {
  if (n <= 1) return;
  pairs(o, n, [&](const Pair& q) {
    if (!q.eleven) return;
    const Eleven e = eleven(q, x, bd, R, wb);
    double sx[3], T[9] = {0};
    dm_sddb11x(sx, e.w, e.Rj, e.Ri);
    dm_sdgb11x(&e.a1, T, e.w, e.Rj, e.Ri);
    // This is the change of a1 with position, 2 wb1 ds/dR, times sigma; the kernel call above gave
    // a1 times the change of sigma.
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k) T[3 * c + k] += 2 * wb[q.p + 1] * sx[c] * e.sigma[k];
    place_block(Gx, m, T, q.h, q.j, q.i);
  });
}

// Position derivative of the product formed in dm_gbb1. Its two position-dependent parts, 2 wb1 t
// sigma and a1 (d2s/dw2) v, each have two factors that move, which gives four terms.
void dm_gbb1x(double* Gx, const double* x, const double* v, const double* bd, const double* R, const double* wb,
              const int32_t* o, int m, int n) {
  if (n <= 1) return;
  pairs(o, n, [&](const Pair& q) {
    if (!q.eleven) return;
    const Eleven e = eleven(q, x, bd, R, wb);
    const double* vw = v + q.h + 1;
    const double wb1 = wb[q.p + 1], one = 1;
    double sx[3], tx[3], t, hv[3] = {0, 0, 0}, T[9] = {0};
    dm_sddb11x(sx, e.w, e.Rj, e.Ri);
    dm_sdxb11x(tx, e.w, vw, e.Rj, e.Ri);
    dm_sdxb11(&t, e.w, vw, e.Rj, e.Ri);
    dm_sdyb11(&one, hv, vw, e.Rj, e.Ri);
    const double a = 2 * wb1 * t;
    dm_sdgb11x(&a, T, e.w, e.Rj, e.Ri);
    dm_sdyb11x(&e.a1, T, vw, e.Rj, e.Ri);
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k) T[3 * c + k] += 2 * wb1 * (tx[c] * e.sigma[k] + sx[c] * hv[k]);
    place_block(Gx, m, T, q.h, q.j, q.i);
  });
}

// Contracts with lambda before differentiating, so no 3n by m matrix is needed; the result equals
// dm_fbb1x times lambda.
void dm_fbb1g(double* G, const double* lambda, const double* x, const double* bd, const double* R, const double* wb,
              const int32_t* o, int n) {
  if (n <= 1) return;
  pairs(o, n, [&](const Pair& q) {
    if (!q.eleven) return;
    const Eleven e = eleven(q, x, bd, R, wb);
    const double* lw = lambda + q.h + 1;
    const double tau = dot3(e.sigma, lw);
    double sx[3], T[3] = {0, 0, 0};
    dm_sddb11x(sx, e.w, e.Rj, e.Ri);
    dm_sdgb11g(&e.a1, T, e.w, lw, e.Rj, e.Ri);
    for (int c = 0; c < 3; ++c) T[c] += 2 * wb[q.p + 1] * tau * sx[c];
    place(G, T, q.j, q.i);
  });
}

void dm_fbb1h(double* H, const double* lambda, const double* x, const double* bd, const double* R, const double* wb,
              const int32_t* o, int n) {
  if (n <= 1) return;
  pairs(o, n, [&](const Pair& q) {
    if (!q.eleven) return;
    const Eleven e = eleven(q, x, bd, R, wb);
    const double* lw = lambda + q.h + 1;
    const double tau = dot3(e.sigma, lw), wb1 = wb[q.p + 1], one = 1;
    double sx[3], sxx[6], tx[3] = {0, 0, 0}, S[6] = {0};
    dm_sddb11x(sx, e.w, e.Rj, e.Ri);
    dm_sddb11xx(sxx, e.w, e.Rj, e.Ri);
    dm_sdgb11g(&one, tx, e.w, lw, e.Rj, e.Ri);
    dm_sdgb11h(&e.a1, S, e.w, lw, e.Rj, e.Ri);
    // Product rule for the second derivative of a1 tau, with S in packed lower order (0,0), (1,0),
    // (1,1) and so on. Both mixed products sx tx are needed to keep it symmetric.
    for (int a = 0, k = 0; a < 3; ++a)
      for (int b = 0; b <= a; ++b, ++k) S[k] += 2 * wb1 * (tau * sxx[k] + sx[a] * tx[b] + tx[a] * sx[b]);
    // The same S serves three atom blocks: plus on both diagonals, minus on the mixed one. The
    // walk has i > j, which puts the (i, j) block below the diagonal.
    r3adds6ij(H, S, q.j, q.j, 1);
    r3adds6ij(H, S, q.i, q.i, 1);
    r3adds6ij(H, S, q.i, q.j, -1);
  });
}

namespace {

// A power of two, so that multiplying by 2048 is an exact division by twice the step.
constexpr double kStep = 1.0 / 4096;

int nt_of(const int32_t* o, int n) { return dm_nt(n, dm_n1(o, n), 0); }

// Starts from a zeroed vector on each call, because dm_fbb1 adds.
std::vector<double> gradient(const double* x, const double* bd, const double* R, const double* w, const double* wb,
                             const int32_t* o, int n) {
  std::vector<double> g(nt_of(o, n), 0.0);
  double f = 0;
  dm_fbb1(&f, g.data(), x, bd, R, w, wb, o, n);
  return g;
}

double dotn(const double* a, const std::vector<double>& b) {
  double s = 0;
  for (size_t k = 0; k < b.size(); ++k) s += a[k] * b[k];
  return s;
}

}  // namespace

// The gradient is linear in bd, so the central difference has no truncation error and what is
// printed as the difference should be rounding.
void dm_fbb1b_test(const double* x, double* bd, const double* db, const double* R, const double* wa, const double* wb,
                   const int32_t* o, int n) {
  if (n <= 0) return;
  const int nt = nt_of(o, n), nb = n * (n - 1) / 2 + dm_n1(o, n) * (dm_n1(o, n) - 1) / 2;
  std::vector<double> g(nt, 0.0), table(3 * size_t(nt));
  dm_fbb1b(g.data(), x, db, R, wb, o, n);
  const std::vector<double> b0(bd, bd + nb);
  for (int k = 0; k < nb; ++k) bd[k] = b0[k] + kStep * db[k];
  const std::vector<double> gp = gradient(x, bd, R, wa + n, wb, o, n);
  for (int k = 0; k < nb; ++k) bd[k] = b0[k] - kStep * db[k];
  const std::vector<double> gm = gradient(x, bd, R, wa + n, wb, o, n);
  // bd belongs to the caller and is put back from the copy, not by undoing the shift, so it
  // returns bit for bit.
  std::copy(b0.begin(), b0.end(), bd);
  double worst = 0;
  for (int k = 0; k < nt; ++k) {
    const double num = (gp[k] - gm[k]) * 2048;
    table[3 * k] = g[k];
    table[3 * k + 1] = num;
    table[3 * k + 2] = g[k] - num;
    worst = std::fmax(worst, std::fabs(g[k] - num));
  }
  std::printf("max=%5.0e\n", worst);
  prmat(table.data(), nt, -3, 0);
}

void dm_fbb1p_test(const double* x, const double* lambda, double* bd, const double* R, const double* wa,
                   const double* wb, const int32_t* o, int n) {
  if (n <= 1) return;
  const int nb = n * (n - 1) / 2 + dm_n1(o, n) * (dm_n1(o, n) - 1) / 2;
  std::vector<double> gb(nb, 0.0);
  dm_fbb1p(lambda, x, gb.data(), R, wb, o, n);
  // Moves one bond value at a time and compares the change of lambda . g with the matching entry
  // of gb.
  for (int q = 0; q < nb; ++q) {
    const double b = bd[q];
    bd[q] = b + kStep;
    const double dp = dotn(lambda, gradient(x, bd, R, wa + n, wb, o, n));
    bd[q] = b - kStep;
    const double dm = dotn(lambda, gradient(x, bd, R, wa + n, wb, o, n));
    bd[q] = b;
    std::printf("p(%3d) = %14.10lf (%13.10lf)\n", q + 1, gb[q], gb[q] - (dp - dm) * 0.5 * 4096);
  }
}

void dm_fbb1x_test(const double* x, const double* bd, double* R, const double* wa, const double* wb, const int32_t* o,
                   int n) {
  if (n <= 0) return;
  const int nt = nt_of(o, n);
  std::vector<double> Gx(3 * size_t(n) * nt, 0.0), num(nt), diff(nt);
  dm_fbb1x(Gx.data(), x, bd, R, wb, o, nt, n);
  std::printf("gx:\n");
  prmat(Gx.data(), 3 * n, -nt, 6);
  // Here the difference does have a truncation error, since s is not linear in the positions; it
  // shrinks with the square of the step.
  for (int q = 0; q < 3 * n; ++q) {
    const double r = R[q];
    R[q] = r + kStep;
    const std::vector<double> gp = gradient(x, bd, R, wa + n, wb, o, n);
    R[q] = r - kStep;
    const std::vector<double> gm = gradient(x, bd, R, wa + n, wb, o, n);
    R[q] = r;
    double worst = 0;
    for (int k = 0; k < nt; ++k) {
      num[k] = (gp[k] - gm[k]) * 2048;
      diff[k] = Gx[size_t(q) * nt + k] - num[k];
      worst = std::fmax(worst, std::fabs(diff[k]));
    }
    std::printf("%3d: max=%5.0e\n", q + 1, worst);
    prmat(num.data(), 1, nt, 8);
    prmat(diff.data(), 1, nt, 8);
  }
}

void dm_fbb1g_test(const double* x, const double* lambda, const double* bd, double* R, const double* wa,
                   const double* wb, const int32_t* o, int n) {
  if (n <= 0) return;
  std::vector<double> G(3 * size_t(n), 0.0);
  dm_fbb1g(G.data(), lambda, x, bd, R, wb, o, n);
  // Same scheme as the matrix check, but on the contracted derivative, which gives one number per
  // coordinate.
  for (int q = 0; q < 3 * n; ++q) {
    const double r = R[q];
    R[q] = r + kStep;
    const double dp = dotn(lambda, gradient(x, bd, R, wa + n, wb, o, n));
    R[q] = r - kStep;
    const double dm = dotn(lambda, gradient(x, bd, R, wa + n, wb, o, n));
    R[q] = r;
    std::printf("g(%3d) = %14.10lf (%13.10lf)\n", q + 1, G[q], G[q] - (dp - dm) * 0.5 * 4096);
  }
}

}  // namespace qv
