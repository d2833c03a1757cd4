// Solid-harmonic evaluators shval0..shval3. References: the polynomials of
// solid_cl (angular_index) differentiated term by term in long double; the sum
// rule sum_m S_lm^2 = (2l+1) r^(2l); Euler's relation; the vanishing
// Laplacian; closed forms on the z axis; central finite differences (shval1
// and shval2 against values, shval3 against shval2).
#include "integrals/harmonics/harmonic_values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "integrals/auxiliary/angular_index.hpp"

namespace {

using qv::cartlist;
using qv::cartoff;
using qv::cartpos;
using qv::ncart;
using qv::nharm;

constexpr int kL = 9;
// (9 + 1)^2 records cover degrees 0 to 9; kWork is the number of monomials up to degree 9, 10 * 11
// * 12 / 6 = 220.
constexpr int kRecords = 100;
constexpr int kWork = 220;
constexpr double kFill = 12345.0;  // marks elements that must stay untouched

using Evaluator = void (*)(double*, double*, int);
// An evaluator with its record length: the value plus the Cartesian derivatives up to its order, 1
// + 3 + 6 + 10 = 20 doubles for shval3.
struct Family {
  Evaluator f;
  int nc;
};
const Family kFamily[] = {{qv::shval0, 1}, {qv::shval1, 4}, {qv::shval2, 10}, {qv::shval3, 20}};

struct Result {
  std::vector<double> out, w;
};

// The evaluator reads the point from w[1..3], so it is stored before the call. Everything else
// starts as kFill, and out has room for 100 records plus 8 elements whatever L is, so writes past
// the last record of a small L show up.
Result run(const Family& e, double x, double y, double z, int L) {
  Result r{std::vector<double>(e.nc * kRecords + 8, kFill), std::vector<double>(kWork + 4, kFill)};
  r.w[1] = x, r.w[2] = y, r.w[3] = z;
  e.f(r.out.data(), r.w.data(), L);
  return r;
}

long double ipow(long double v, int n) {
  long double p = 1;
  for (int i = 0; i < n; ++i) p *= v;
  return p;
}

// n (n-1) ... (n-k+1), the factor left by k derivatives of v^n: falling(4, 2) = 12, and 1 for k =
// 0.
long double falling(int n, int k) {
  long double f = 1;
  for (int i = 0; i < k; ++i) f *= n - i;
  return f;
}

// d^(a+b+c) S_lm / dx^a dy^b dz^c from the rows of C_l.
double reference(const std::vector<double>& C, int l, int j, int a, int b, int c, double x, double y, double z) {
  const int8_t* e = cartlist(l);
  long double s = 0;
  for (int k = 0; k < ncart(l); ++k) {
    const double coef = C[j + nharm(l) * k];
    const int i = e[3 * k], jj = e[3 * k + 1], kk = e[3 * k + 2];
    // A term whose exponent is below the derivative order differentiates to zero; skipping it also
    // keeps negative exponents away from ipow, which would return 1 for them.
    if (coef == 0 || i < a || jj < b || kk < c) continue;
    s += coef * falling(i, a) * falling(jj, b) * falling(kk, c) * ipow(x, i - a) * ipow(y, jj - b) * ipow(z, kk - c);
  }
  return static_cast<double>(s);
}

TEST(Shval, AllComponentsMatchPolynomials) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.2, 1.2);
  std::vector<std::vector<double>> C(kL + 1);
  for (int l = 0; l <= kL; ++l) {
    C[l].resize(nharm(l) * ncart(l));
    qv::solid_cl(l, C[l].data());
  }
  for (int trial = 0; trial < 20; ++trial) {
    const double x = u(gen), y = u(gen), z = u(gen);
    const double r = std::sqrt(x * x + y * y + z * z);
    for (const Family& e : kFamily) {
      const Result res = run(e, x, y, z, kL);
      for (int l = 0; l <= kL; ++l)
        for (int j = 0; j < nharm(l); ++j)
          for (int s = 0; s < e.nc; ++s) {
            // Splits component s into derivative order d and a position within that order. For s =
            // 7, cartoff(2) = 4 <= 7 < cartoff(3) = 10 gives d = 2 and the fourth triple, (1, 1,
            // 0), the xy derivative.
            int d = 0;
            while (cartoff(d + 1) <= s) ++d;
            const int8_t* t = cartlist(d) + 3 * (s - cartoff(d));
            const double want = reference(C[l], l, j, t[0], t[1], t[2], x, y, z);
            // Scale of a derivative of order d of a degree-l harmonic: about l^d (2l+1)^(1/2) 4^l r^(l-d).
            const double scale = std::pow(4.0, l) * std::pow(l + 1.0, d) * std::pow(std::max(r, 1.0), l);
            EXPECT_NEAR(res.out[e.nc * (l * l + j) + s], want, 2e-14 * scale) << e.nc << " " << l << " " << j << " " << s;
          }
    }
  }
}

TEST(Shval, SumRuleEulerLaplacianAndInnerProducts) {
  std::mt19937 gen(8);
  std::uniform_real_distribution<double> u(-1.5, 1.5);
  for (int trial = 0; trial < 10; ++trial) {
    const double x = u(gen), y = u(gen), z = u(gen), r2 = x * x + y * y + z * z;
    const Result res = run(kFamily[3], x, y, z, kL);
    const double* o = res.out.data();
    for (int l = 0; l <= kL; ++l) {
      const double rl = std::pow(r2, l);
      double sq = 0, sx = 0;
      for (int j = 0; j < nharm(l); ++j) {
        // Record layout: the value, then x, y, z, then xx, yy, zz, xy, xz, yz at 4 to 9, and the
        // third derivatives from 10.
        const double* rec = o + 20 * (l * l + j);
        sq += rec[0] * rec[0];
        sx += rec[0] * rec[1];
        const double tol = 1e-12 * std::pow(4.0, l) * (1 + rl);
        EXPECT_NEAR(x * rec[1] + y * rec[2] + z * rec[3], l * rec[0], tol) << l << " " << j;
        EXPECT_NEAR(rec[4] + rec[5] + rec[6], 0.0, tol) << l << " " << j;
        // Euler's relation for d/dx: x S_xx + y S_xy + z S_xz = (l-1) S_x.
        EXPECT_NEAR(x * rec[4] + y * rec[7] + z * rec[8], (l - 1) * rec[1], tol) << l << " " << j;
        // Laplacian of the gradient components: xxx + xyy + xzz = 0, and so on.
        EXPECT_NEAR(rec[10] + rec[15] + rec[17], 0.0, tol);
        // The y component is xxy + yyy + yzz and the z component xxz + yyz + zzz; the pure third
        // derivatives sit at 10 to 12, the mixed ones after them.
        EXPECT_NEAR(rec[13] + rec[11] + rec[18], 0.0, tol);
        EXPECT_NEAR(rec[14] + rec[16] + rec[12], 0.0, tol);
      }
      EXPECT_NEAR(sq, (2 * l + 1) * rl, 1e-13 * (2 * l + 1) * rl) << l;
      if (l > 0) {
        // Half the x derivative of the sum rule: sum S S_x = l (2l+1) r^(2l-2) x, which is 3x for
        // l = 1. Degree 0 is left out because its exponent would be -1.
        EXPECT_NEAR(sx, l * (2 * l + 1) * std::pow(r2, l - 1) * x, 1e-12 * (1 + rl)) << l;
      }
    }
  }
}

TEST(Shval, ZAxisAndOrigin) {
  const double z = 0.8;
  const Result res = run(kFamily[3], 0.0, 0.0, z, kL);
  for (int l = 0; l <= kL; ++l) {
    const double s = std::sqrt(2.0 * l + 1);
    const double* rec = res.out.data() + 20 * l * l;
    EXPECT_NEAR(rec[0], s * std::pow(z, l), 1e-14 * s);
    // For l = 0 the power is z^-1, finite because z is not zero, and the factor l makes the
    // expected slope 0.
    EXPECT_NEAR(rec[3], l * s * std::pow(z, l - 1), 1e-13 * s);
    if (l >= 2) {
      EXPECT_NEAR(rec[6], l * (l - 1) * s * std::pow(z, l - 2), 1e-12 * s);
      // By symmetry about the axis S_xx = S_yy, so the vanishing Laplacian makes each -S_zz/2: for
      // l = 2, S_zz = 2 sqrt(5) and S_xx = -sqrt(5).
      EXPECT_NEAR(rec[4], -l * (l - 1) * s * std::pow(z, l - 2) / 2, 1e-12 * s);
      EXPECT_EQ(rec[7], 0.0);
      EXPECT_EQ(rec[8], 0.0);
      EXPECT_EQ(rec[9], 0.0);
    }
    for (int j = 1; j < nharm(l); ++j) EXPECT_EQ(res.out[20 * (l * l + j)], 0.0) << l << " " << j;
    // |m| >= 2: the first derivatives vanish; |m| >= 3: the second derivatives too.
    for (int j = 3; j < nharm(l); ++j)
      for (int c = 1; c < (j >= 5 ? 10 : 4); ++c) EXPECT_EQ(res.out[20 * (l * l + j) + c], 0.0) << l << " " << j << " " << c;
  }
  const Result unit = run(kFamily[0], 0.0, 0.0, 1.0, kL);
  for (int l = 0; l <= kL; ++l) EXPECT_NEAR(unit.out[l * l], std::sqrt(2.0 * l + 1), 1e-14);
  // At the origin only record 0, the sqrt(3) slopes of degree 1 and the constants of degree 2 survive.
  const Result o = run(kFamily[2], 0.0, 0.0, 0.0, kL);
  const double s3 = std::sqrt(3.0), u = std::sqrt(5.0), t = std::sqrt(15.0);
  std::vector<double> want(1000, 0.0);
  want[0] = 1;
  // Degree-1 records are ordered z, x, y, hence the slopes in slot 3 of record 1, slot 1 of record
  // 2 and slot 2 of record 3.
  want[10 + 3] = want[20 + 1] = want[30 + 2] = s3;
  // Rows follow the records m = 0, +1, -1, +2, -2 and columns the components xx, yy, zz, xy, xz,
  // yz. The first row comes from sqrt(5) (2z^2 - x^2 - y^2)/2.
  const double deg2[5][6] = {{-u, -u, 2 * u, 0, 0, 0}, {0, 0, 0, 0, t, 0}, {0, 0, 0, 0, 0, t}, {t, -t, 0, 0, 0, 0}, {0, 0, 0, t, 0, 0}};
  for (int j = 0; j < 5; ++j)
    for (int c = 0; c < 6; ++c) want[10 * (4 + j) + 4 + c] = deg2[j][c];
  for (int i = 0; i < 1000; ++i) EXPECT_NEAR(o.out[i], want[i], 1e-14 * (1 + std::fabs(want[i]))) << i;
  // Elements expected to vanish must be exact zeros, which the tolerance above would not enforce.
  for (int i = 0; i < 1000; ++i) {
    if (want[i] == 0) {
      EXPECT_EQ(o.out[i], 0.0) << i;
    }
  }
}

TEST(Shval, DerivativesAgreeWithFiniteDifferences) {
  // Central differences with step h: error h^2/6 f''' ~ 1e-9 for these degrees.
  const double p[3] = {0.37, -0.52, 0.61}, h = 1e-5;
  const Result base = run(kFamily[3], p[0], p[1], p[2], kL);
  for (int axis = 0; axis < 3; ++axis) {
    double q[3] = {p[0], p[1], p[2]};
    q[axis] += h;
    const Result plus = run(kFamily[3], q[0], q[1], q[2], kL);
    // q[axis] holds p + h here, so 2h is taken off to reach p - h.
    q[axis] -= 2 * h;
    const Result minus = run(kFamily[3], q[0], q[1], q[2], kL);
    for (int rec = 0; rec < kRecords; ++rec)
      for (int d = 0; d <= 2; ++d)
        for (int k = 0; k < ncart(d); ++k) {
          const int8_t* t = cartlist(d) + 3 * k;
          int raised[3] = {t[0], t[1], t[2]};
          // Differentiating along axis raises that exponent: xy, (1, 1, 0), along z becomes (1, 1,
          // 1), which cartpos locates in the block of order d + 1. d stops at 2 because the
          // records end at order 3.
          ++raised[axis];
          const int from = cartoff(d) + k;
          const int to = cartoff(d + 1) + cartpos(raised[0], raised[1], raised[2]);
          const double fd = (plus.out[20 * rec + from] - minus.out[20 * rec + from]) / (2 * h);
          EXPECT_NEAR(base.out[20 * rec + to], fd, 1e-6 * (1 + std::fabs(fd))) << rec << " " << from << " " << axis;
        }
  }
}

TEST(Shval, LowerOrdersAreExactPrefixesAndWorkArraysAgree) {
  const double x = 0.83, y = -0.29, z = 0.47;
  for (int L : {0, 1, 2, 3, 5, 8, 9}) {
    Result r[4];
    for (int e = 0; e < 4; ++e) r[e] = run(kFamily[e], x, y, z, L);
    const int records = (L + 1) * (L + 1);
    for (int e = 0; e < 3; ++e) {
      const int nc = kFamily[e].nc;
      for (int h = 0; h < records; ++h)
        for (int c = 0; c < nc; ++c) EXPECT_EQ(r[e].out[nc * h + c], r[3].out[20 * h + c]) << L << " " << h << " " << c;
      // Whole work arrays are compared, so the derivative order must not change which monomials
      // are formed or how they round.
      EXPECT_EQ(r[e].w, r[3].w) << L;
    }
    for (int e = 0; e < 4; ++e) {  // nothing behind the last record
      const int nc = kFamily[e].nc;
      for (size_t i = nc * records; i < r[e].out.size(); ++i) EXPECT_EQ(r[e].out[i], kFill) << e << " " << L;
    }
    // The monomials of degrees 2..L, w[0] and the tail untouched.
    const std::vector<double>& w = r[3].w;
    EXPECT_EQ(w[0], kFill);
    for (int n = 2; n <= L; ++n)
      for (int k = 0; k < ncart(n); ++k) {
        const int8_t* t = cartlist(n) + 3 * k;
        const double want = std::pow(x, t[0]) * std::pow(y, t[1]) * std::pow(z, t[2]);
        EXPECT_NEAR(w[cartoff(n) + k], want, 1e-15) << n << " " << k;
      }
    // Monomials up to degree L end at cartoff(L + 1): 4 for L = 1, 20 for L = 3. L = 0 starts at
    // 0, and slots 1 to 3 are skipped below because run itself stored the point there.
    const int first_untouched = L >= 1 ? cartoff(L + 1) : 0;
    for (int i = first_untouched; i < static_cast<int>(w.size()); ++i) {
      if (i == 0 || i > 3) {
        EXPECT_EQ(w[i], kFill) << L << " " << i;
      }
    }
  }
}

TEST(Shval, DegreeLimits) {
  for (const Family& e : kFamily) {
    // L = 0: record 0 only, w not accessed at all.
    std::vector<double> out(2 * e.nc, kFill);
    // A null work array is permitted at L = 0, so the evaluator must not load the point before
    // testing L.
    e.f(out.data(), nullptr, 0);
    EXPECT_EQ(out[0], 1.0);
    for (int c = 1; c < e.nc; ++c) EXPECT_EQ(out[c], 0.0);
    for (int c = e.nc; c < 2 * e.nc; ++c) EXPECT_EQ(out[c], kFill);
    // A negative L writes record 0 and nothing more.
    std::vector<double> neg(2 * e.nc, kFill), w(4, kFill);
    e.f(neg.data(), w.data(), -3);
    // out comes from the L = 0 call, so equality covers record 0 and the untouched tail together.
    EXPECT_EQ(neg, out);
    for (double v : w) EXPECT_EQ(v, kFill);
    // L = 1: w[1..3] read, w not written.
    const Result one = run(e, 0.2, -0.4, 0.9, 1);
    const double s = std::sqrt(3.0);
    EXPECT_NEAR(one.out[e.nc * 1], s * 0.9, 1e-15);
    EXPECT_NEAR(one.out[e.nc * 2], s * 0.2, 1e-15);
    EXPECT_NEAR(one.out[e.nc * 3], -s * 0.4, 1e-15);
    for (int i = 4; i < kWork + 4; ++i) EXPECT_EQ(one.w[i], kFill);
    if (e.nc > 1) {
      EXPECT_EQ(one.out[e.nc * 1 + 3], s);
      EXPECT_EQ(one.out[e.nc * 2 + 1], s);
      EXPECT_EQ(one.out[e.nc * 3 + 2], s);
    }
    // L = 9 and L = 12 are the same call.
    const Result a = run(e, 0.3, 0.1, -0.6, 9), b = run(e, 0.3, 0.1, -0.6, 12);
    // Degrees are capped at 9, so a larger L adds neither records nor monomials and buffers sized
    // for degree 9 suffice.
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.w, b.w);
  }
}

}  // namespace
