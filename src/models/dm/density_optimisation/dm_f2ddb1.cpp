// Line terms and start values of the DDb1 variables, one walk over the pairs
// in row order with the running block offsets, angle indices and positions
// in x, bd and wb. Tested by tests/models/dm/ddb1_line_terms_test.cpp
// against exact polynomial fits of the blocks and of E_bb along the line.
#include "models/dm/density_optimisation/dm_f2ddb1.hpp"

#include <cmath>

#include "models/dm/dd1/dm_fdd1.hpp"
#include "models/dm/density_optimisation/dm_ddb01.hpp"
#include "models/dm/density_optimisation/dm_ddb11.hpp"
#include "models/dm/density_optimisation/dm_sddb11.hpp"
#include "models/dm/electronic/dm_mm4.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kThird = 1.0471975511965976;  // pi/3

// One pair: atoms j < i with block offsets oj, oi and angle indices kj, ki;
// its positions h in the pair part, l in bd, p in wb.
struct Pair {
  int i, j, oi, oj, ki, kj, h, l, p;
  bool eleven, mixed;
};

// Calls f once for each pair j < i. The other routines rely on this order to find their places in
// the packed arrays, so a change of order or step here must match the layout of x, bd and wb.
template <class F>
void walk(const int32_t* o, int n, F&& f) {
  int h = 0, l = 0, p = 0;
  // The offsets advance by the atom just left, so they are updated before ++i and ++j. For o = {1,
  // 0, 1} the pairs (1,0), (2,0), (2,1) get h = 0, 1, 5, l = 0, 1, 3 and p = 0, 1, 4. o[0] is read
  // even when there is no pair.
  for (int i = 1, oi = o[0] ? 10 : 1, ki = o[0] ? 1 : 0; i < n; oi += o[i] ? 10 : 1, ki += o[i] ? 1 : 0, ++i)
    for (int j = 0, oj = 0, kj = 0; j < i; oj += o[j] ? 10 : 1, kj += o[j] ? 1 : 0, ++j) {
      const bool eleven = o[i] && o[j], mixed = !eleven && (o[i] || o[j]);
      f(Pair{i, j, oi, oj, ki, kj, h, l, p, eleven, mixed});
      h += eleven ? 4 : 1;
      l += eleven ? 2 : 1;
      p += eleven ? 3 : 1;
    }
}

// The three t-values of an atom of block size m at D3 + 3 o.
void add3(double* D3, int off, int m, const double* v) {
  // Within an atom the m values come first, then the m first derivatives, then the m second ones.
  // For off = 11 and m = 10 they start at 33, 43 and 53.
  for (int k = 0; k < 3 * m; ++k) D3[3 * off + k] += v[k];
}

}  // namespace

void dm_f2DDb1(double* D3, const double* y, const double* xp, const double* dp, const double* th, const double* R,
               const int32_t* o, int n, int flag) {
  const int n1 = dm_n1(o, n);
  double* cs = arena_alloc<double>(2 * n1 + 2);
  // The angles th stay fixed along the line, so their table is made once; only the pair part
  // moves, from xp along dp.
  dm_csa(cs, th, n1);
  walk(o, n, [&](const Pair& q) {
    if (q.eleven) {
      double Lj[30], Li[30];
      dm_dd2b11(Lj, Li, xp + q.h, dp + q.h, cs + 2 * q.kj, cs + 2 * q.ki, R + 3 * q.j, R + 3 * q.i);
      add3(D3, q.oj, 10, Lj);
      add3(D3, q.oi, 10, Li);
    } else if (q.mixed) {
      const bool four_i = o[q.i] != 0;
      // The one-value atom must be passed first and the ten-value atom second, whichever of them
      // is i. The angle index and both output offsets follow the same choice.
      const int a1 = four_i ? q.j : q.i, a4 = four_i ? q.i : q.j;
      double q1[3], B[30];
      dm_dd2b01(q1, B, xp + q.h, dp + q.h, cs + 2 * (four_i ? q.ki : q.kj), R + 3 * a1, R + 3 * a4);
      add3(D3, four_i ? q.oj : q.oi, 1, q1);
      add3(D3, four_i ? q.oi : q.oj, 10, B);
    } else {
      // These are derivatives, not polynomial coefficients: c = 2 and d = 0.5 give 4, 2 and 0.5,
      // although (2 + 0.5 t)^2 has the coefficient 0.25 at t^2. Both atoms receive the same three
      // values.
      const double c = xp[q.h], d = dp[q.h], v[3] = {c * c, 2 * c * d, 2 * d * d};
      add3(D3, q.oj, 1, v);
      add3(D3, q.oi, 1, v);
    }
  });
  // y does not move along the line, so Y Y - 2 Y + 1 enters the values alone. For one-value blocks
  // this is (Y - 1)^2, so Y = 0.75 adds 0.0625.
  if (flag != 0)
    for (int a = 0, off = 0; a < n; off += o[a] ? 10 : 1, ++a) {
      const double* Y = y + off;
      double* V = D3 + 3 * off;
      if (o[a]) {
        double YY[10];
        dm_mm4ss0(YY, Y);
        for (int k = 0; k < 10; ++k) V[k] += YY[k] - 2 * Y[k];
        // 0, 2, 5 and 9 are the diagonal places of a packed 4 x 4 triangle.
        for (int k : {0, 2, 5, 9}) V[k] += 1;
      } else {
        V[0] += (Y[0] - 2) * Y[0] + 1;
      }
    }
  arena_free(cs);
}

void dm_f4bb1(double* F5, const double* xp, const double* dp, const double* bd, const double* R, const double* wb,
              const int32_t* o, int n) {
  if (n <= 1) return;
  walk(o, n, [&](const Pair& q) {
    const double w0 = wb[q.p];
    double u, u1, u2;
    if (!q.eleven) {
      const double c = xp[q.h], d = dp[q.h];
      u = c * c - bd[q.l], u1 = 2 * c * d, u2 = 2 * d * d;
    } else {
      double L[6];
      dm_s2ddb11(L, xp + q.h, dp + q.h, R + 3 * q.j, R + 3 * q.i);
      u = L[0] - bd[q.l], u1 = L[1], u2 = L[2];
      const double w1 = wb[q.p + 1], w2 = wb[q.p + 2], A = L[3] - bd[q.l + 1];
      const double *w = xp + q.h + 1, *dw = dp + q.h + 1;
      const double ww = w[0] * w[0] + w[1] * w[1] + w[2] * w[2], wd = w[0] * dw[0] + w[1] * dw[1] + w[2] * dw[2];
      const double dd = dw[0] * dw[0] + dw[1] * dw[1] + dw[2] * dw[2];
      // The w2 part is only quadratic along the line and ends at F5[2]; the square of A, itself
      // quadratic, reaches the fourth derivative.
      F5[0] += w1 * A * A + w2 * (2 * ww - L[3]);
      F5[1] += 2 * w1 * L[4] * A + w2 * (4 * wd - L[4]);
      F5[2] += 2 * w1 * (A * L[5] + L[4] * L[4]) + w2 * (4 * dd - L[5]);
      F5[3] += 6 * w1 * L[4] * L[5];
      F5[4] += 6 * w1 * L[5] * L[5];
    }
    // Derivatives 0 to 4 of w0 u^2 with u(t) = u + u1 t + u2 t^2 / 2. For w0 = 1, u = 1, u1 = 2,
    // u2 = 2 this is (1 + t)^4, giving 1, 4, 12, 24, 24.
    F5[0] += w0 * u * u;
    F5[1] += 2 * w0 * u1 * u;
    F5[2] += 2 * w0 * (u * u2 + u1 * u1);
    F5[3] += 6 * w0 * u1 * u2;
    F5[4] += 6 * w0 * u2 * u2;
  });
}

void dm_t1DDb1(const double* D, double* xn, const double* x, const double* bd, const double* R, const int32_t* o,
               int n) {
  const int n1 = dm_n1(o, n);
  // Set before the early return, so a single atom still gets its start angle. xn must not overlap
  // x, whose old angles and pair values are read afterwards.
  for (int k = 0; k < n1; ++k) xn[k] = kThird;
  if (n <= 1) return;
  double* cs = arena_alloc<double>(2 * n1 + 2);
  dm_csa(cs, x, n1);
  walk(o, n, [&](const Pair& q) {
    const int h = n1 + q.h;
    // The root makes the square equal to the target bd, which must not be negative.
    xn[h] = std::sqrt(bd[q.l]);
    if (!q.eleven) return;
    double dj[10], di[10], T[10];
    dm_ddb11(dj, di, x + h, cs + 2 * q.kj, cs + 2 * q.ki, x + h + 1, R + 3 * q.j, R + 3 * q.i);
    // The pair's own contribution at the old x is taken out of both atoms' blocks before they are
    // summed, so T holds what the rest contributes.
    for (int k = 0; k < 10; ++k) T[k] = D[q.oj + k] - dj[k] + D[q.oi + k] - di[k];
    dm_t1db11(T, xn + h + 1, R + 3 * q.j, R + 3 * q.i, bd[q.l + 1]);
  });
  arena_free(cs);
}

void dm_t1DDba1(const double* D, double* xn, const double* x, const double* bd, const double* R, const int32_t* o,
                int n) {
  if (n <= 1) return;
  // Here the angles sit inside each pair, so q.h does not apply and a separate position runs
  // along: 1 value for a plain pair, 2 for a mixed one, 6 for a pair of ten-value atoms. For o =
  // {1, 0, 1} the pairs start at 0, 2 and 8.
  int h = 0;
  walk(o, n, [&](const Pair& q) {
    xn[h] = std::sqrt(bd[q.l]);
    if (q.mixed) {
      xn[h + 1] = kThird;
      h += 2;
      return;
    }
    if (!q.eleven) {
      h += 1;
      return;
    }
    double cs[4], dj[10], di[10], T[10];
    // The angle of j comes first, then that of i, and the three remaining pair values follow from
    // h + 3.
    dm_csa(cs, x + h + 1, 2);
    dm_ddb11(dj, di, x + h, cs, cs + 2, x + h + 3, R + 3 * q.j, R + 3 * q.i);
    xn[h + 1] = xn[h + 2] = kThird;
    for (int k = 0; k < 10; ++k) T[k] = D[q.oj + k] - dj[k] + D[q.oi + k] - di[k];
    dm_t1db11(T, xn + h + 3, R + 3 * q.j, R + 3 * q.i, bd[q.l + 1]);
    h += 6;
  });
}

}  // namespace qv
