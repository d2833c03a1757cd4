// Line models of the DDb1 functional. The one-centre blocks are quadratic
// in t along the pair part, so w tr(D(t)^2) is an exact quartic; the
// Gauss-Newton model takes the residuals of the pair transforms to first
// order in t. Tested by tests/models/dm/ddb1_line_terms_test.cpp against
// exact polynomial fits of the functional and central differences.
#include "models/dm/density_optimisation/dm_ff4ddb1.hpp"

#include <cstdio>
#include <vector>

#include "models/dm/dd1/dm_fdd1.hpp"
#include "models/dm/density_optimisation/dm_ddb01.hpp"
#include "models/dm/density_optimisation/dm_ddb11.hpp"
#include "models/dm/density_optimisation/dm_ddtb11.hpp"
#include "models/dm/density_optimisation/dm_f2ddb1.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "numlib/numerics/cubic.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Reduces a line through the pair variables to a few numbers: the functional's value and four
// derivatives at t = 0, or the value and two derivatives of a squared residual. Both start from
// line blocks, which a scoped Line object takes from the arena and gives back. dm_ff4DDb1 sums the
// bond part and the trace part of dm_ff4DD, while dm_ffo2DDb1 passes its blocks to dm_ffo2tDDb1,
// which walks the pairs. The test routine sets the quartic beside differences of itself at shifted
// points.
constexpr double kF[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};

int blocks_size(const int32_t* o, int n) { return n + 9 * dm_n1(o, n); }

// tr(X Y) of two packed blocks of an atom of size m.
double tr(const double* X, const double* Y, int m) {
  // m is the packed length, 1 or 10, not the number of orbitals; the kF weights count each
  // off-diagonal element twice, as the full trace does.
  if (m == 1) return X[0] * Y[0];
  double s = 0;
  for (int k = 0; k < 10; ++k) s += kF[k] * X[k] * Y[k];
  return s;
}

// The line blocks of the current variables from the arena.
struct Line {
  double* E;
  Line(const double* xp, const double* hp, const double* th, const double* y, const double* R, const int32_t* o, int n,
       int flags) {
    const int N = 3 * blocks_size(o, n);
    // The extra element keeps the request above zero when there are no atoms.
    E = arena_alloc<double>(N + 1);
    for (int k = 0; k < N; ++k) E[k] = 0;
    dm_f2DDb1(E, y, xp, hp, th, R, o, n, flags);
  }
  ~Line() { arena_free(E); }
  // A copy would free the same arena memory twice.
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
};

}  // namespace

// Differentiates tr(D(t)^2) with D(t) = D + t D1 + t^2 D2 / 2, whose third derivative is zero. For
// D(t) = (1 + t)^2 and w = 1 the stored 1, 2, 2 give 1, 4, 12, 24, 24, the derivatives of (1 +
// t)^4.
void dm_ff4DD(double* c5, const double* E, const double* wa, const int32_t* o, int n) {
  for (int k = 0, off = 0; k < n; off += o[k] ? 10 : 1, ++k) {
    const int m = o[k] ? 10 : 1;
    // Each atom's three blocks lie together, so its data start at three times its block offset.
    const double *D = E + 3 * off, *D1 = D + m, *D2 = D1 + m, w = wa[k];
    c5[0] += w * tr(D, D, m);
    c5[1] += 2 * w * tr(D1, D, m);
    c5[2] += 2 * w * (tr(D1, D1, m) + tr(D2, D, m));
    c5[3] += 6 * w * tr(D2, D1, m);
    c5[4] += 6 * w * tr(D2, D2, m);
  }
}

void dm_ff4DDb1(double* c5, const double* xp, const double* hp, const double* x, const double* y, const double* bd,
                const double* R, const double* wa, const double* wb, const int32_t* o, int n, int flags) {
  // dm_ff4DD adds to c5, so the clearing has to come first.
  for (int k = 0; k < 5; ++k) c5[k] = 0;
  const Line line(xp, hp, x, y, R, o, n, flags);
  dm_f4bb1(c5, xp, hp, bd, R, wb, o, n);
  dm_ff4DD(c5, line.E, wa, o, n);
}

void dm_ffo2DDb1(double* c3, const double* xp, const double* hp, const double* x, const double* y, const double* bd,
                 const double* R, const double* wa, const double* wb, const double* par, const int32_t* o, int n) {
  const Line line(xp, hp, x, y, R, o, n, 11);
  dm_ffo2tDDb1(c3, line.E, xp, hp, x, bd, R, wa, wb, par, o, n);
}

void dm_ffo2tDDb1(double* c3, const double* E, const double* xp, const double* hp, const double* th, const double* bd,
                  const double* R, const double* wa, const double* wb, const double* par, const int32_t* o, int n) {
  c3[0] = c3[1] = c3[2] = 0;
  const int n1 = dm_n1(o, n);
  double* cs = arena_alloc<double>(2 * n1 + 2);
  dm_csa(cs, th, n1);
  // r = updated - own contribution of one block element, r' its line derivative.
  auto add = [&](double r, double r1) {
    // Value and derivatives of (r + t r1)^2, not its coefficients: r = 3, r1 = 0.5 add 9, 3 and
    // 0.5. Each packed element counts once here, without the kF weights.
    c3[0] += r * r;
    c3[1] += 2 * r * r1;
    c3[2] += 2 * r1 * r1;
  };
  int h = 0, l = 0, p = 0;
  for (int i = 1, oi = o[0] ? 10 : 1, ki = o[0] ? 1 : 0; i < n; oi += o[i] ? 10 : 1, ki += o[i] ? 1 : 0, ++i)
    for (int j = 0, oj = 0, kj = 0; j < i; oj += o[j] ? 10 : 1, kj += o[j] ? 1 : 0, ++j) {
      const double *Rj = R + 3 * j, *Ri = R + 3 * i;
      if (o[i] && o[j]) {
        double Lj[30], Li[30], Dj[20], Di[20], Ba[10], Bb[10], Xa[10], Xb[10];
        dm_dd2b11(Lj, Li, xp + h, hp + h, cs + 2 * kj, cs + 2 * ki, Rj, Ri);
        // Takes the pair's own share out of both atoms' blocks. Elements 0 to 9 are the block and
        // 10 to 19 its first derivative; the second derivatives in Lj and Li stay unused, as the
        // model is first order in t.
        for (int e = 0; e < 20; ++e) Dj[e] = E[3 * oj + e] - Lj[e], Di[e] = E[3 * oi + e] - Li[e];
        dm_ddtb11(Ba, Bb, Dj, Di, cs + 2 * kj, cs + 2 * ki, bd[l], bd[l + 1], wb[p], wb[p + 1], wa[j], wa[i], par[0],
                  par[1], Rj, Ri, par[2]);
        dm_ddtxb11(Xa, Xb, Dj, Di, Dj + 10, Di + 10, bd[l], bd[l + 1], wb[p], wb[p + 1], wa[j], wa[i], par[0], par[1],
                   cs + 2 * kj, cs + 2 * ki, Rj, Ri, par[2]);
        for (int e = 0; e < 10; ++e) {
          // The residual is the transform's result minus the pair's present contribution, paired
          // with the same difference of line derivatives.
          add(Ba[e] - Lj[e], Xa[e] - Lj[10 + e]);
          add(Bb[e] - Li[e], Xb[e] - Li[10 + e]);
        }
        // Angles are held per atom here, so a four-four pair takes 4 places in xp: the c value and
        // the 3-vector.
        h += 4, l += 2, p += 3;
        continue;
      }
      if (o[i] || o[j]) {
        const bool four_i = o[i] != 0;
        const int a1 = four_i ? j : i, a4 = four_i ? i : j, o1 = four_i ? oj : oi, o4 = four_i ? oi : oj;
        const double* c4 = cs + 2 * (four_i ? ki : kj);
        double q[3], B[30], D4[20], Q1, B4[10], X1, X4[10];
        dm_dd2b01(q, B, xp + h, hp + h, c4, R + 3 * a1, R + 3 * a4);
        // A one-orbital atom's value and first derivative are adjacent in E, while those of a
        // four-orbital atom are ten apart.
        const double D1 = E[3 * o1] - q[0], dD1 = E[3 * o1 + 1] - q[1];
        for (int e = 0; e < 20; ++e) D4[e] = E[3 * o4 + e] - B[e];
        dm_ddtb01(&Q1, B4, D1, D4, c4, R + 3 * a1, bd[l], wb[p], wa[a1], wa[a4], par[0], R + 3 * a4);
        dm_ddtxb01(&X1, X4, D1, D4, dD1, D4 + 10, bd[l], wb[p], wa[a1], wa[a4], par[0], c4, R + 3 * a1, R + 3 * a4);
        add(Q1 - q[0], X1 - q[1]);
        for (int e = 0; e < 10; ++e) add(B4[e] - B[e], X4[e] - B[10 + e]);
      } else {
        // The residual is the same on both atoms and counts for each.
        const double u = xp[h], v = hp[h], own[3] = {u * u, 2 * u * v, 2 * v * v};
        const double Dj = E[3 * oj] - own[0], Di = E[3 * oi] - own[0];
        const double dDj = E[3 * oj + 1] - own[1], dDi = E[3 * oi + 1] - own[1];
        double Q1, Q2, X1, X2;
        dm_ddtb00(&Q1, &Q2, Dj, Di, bd[l], wb[p], wa[j], wa[i], par[0]);
        dm_ddtxb00(&X1, &X2, Dj, Di, dDj, dDi, bd[l], wb[p], wa[j], wa[i], par[0]);
        add(Q1 - own[0], X1 - own[1]);
        add(Q2 - own[0], X2 - own[1]);
      }
      h += 1, l += 1, p += 1;
    }
  arena_free(cs);
}

void dm_ff4DDb1_test(const double* x, const double* h, const double* bd, const double* R, const double* wa,
                     const double* wb, const int32_t* o, int n, int flags) {
  // x holds n1 angles, then P pair values, then the block part from nt on; only the pair values
  // are shifted, and h is read just there.
  const int n1 = dm_n1(o, n), nt = dm_nt(n, n1, 0), P = nt - n1;
  const double* y = x + nt;
  double c5[5], cp[5], cm[5];
  dm_ff4DDb1(c5, x + n1, h + n1, x, y, bd, R, wa, wb, o, n, flags);
  std::vector<double> xs(x + n1, x + nt);
  for (int k = 0; k < P; ++k) xs[k] = x[n1 + k] + 0x1p-16 * h[n1 + k];
  dm_ff4DDb1(cp, xs.data(), h + n1, x, y, bd, R, wa, wb, o, n, flags);
  for (int k = 0; k < P; ++k) xs[k] = x[n1 + k] - 0x1p-16 * h[n1 + k];
  dm_ff4DDb1(cm, xs.data(), h + n1, x, y, bd, R, wa, wb, o, n, flags);
  std::printf("\nf0 = %15.10lf\n", c5[0]);
  // Each coefficient is set against the difference of the one before it; dividing by twice the
  // step 2^-16 is the factor 2^15. The bracket shows the deviation, not the difference quotient.
  for (int m = 1; m <= 4; ++m) std::printf("f%d = %15.10lf (%13.10lf)\n", m, c5[m], c5[m] - (cp[m - 1] - cm[m - 1]) * 0x1p15);
  const double a1 = c5[1], a2 = c5[2] / 2, a3 = c5[3] / 6, a4 = c5[4] / 24;
  // The derivative is a true cubic only when a4 is nonzero, so without it no stationary points are
  // printed.
  if (a4 == 0) return;
  double z[3];
  // Roots of a1 + 2 a2 z + 3 a3 z^2 + 4 a4 z^3; the df printed for each is the change from t = 0,
  // so c5[0] is left out.
  const int nr = rcubic(z, a1, 2 * a2, 3 * a3, 4 * a4);
  for (int r = 0; r < nr; ++r) std::printf("z = %11.8lf df = %13.10lf\n", z[r], z[r] * (a1 + z[r] * (a2 + z[r] * (a3 + z[r] * a4))));
}

}  // namespace qv
