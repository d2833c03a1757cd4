// Cartesian-to-solid-harmonic transforms. References: C_l and D_l to 25 digits
// from exact rationals and decimal roots (gen/solid_harmonic_reference.inc);
// orthonormality through the exact sphere averages
// <x^a y^b z^c> = (a-1)!! (b-1)!! (c-1)!! / (a+b+c+1)!! (even exponents);
// naive matrix products with solid_cl and solid_dl; closed-form rows of
// degrees 1-3; the round trip D_l C_l^T = 1.
#include "integrals/auxiliary/solid_harmonics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/gen/solid_harmonic_reference.inc"
#include "support/test_numbers.hpp"

namespace {

using qv::cartlist;
using qv::ncart;
using qv::nharm;
using qv::spharm;
using qv::spharm2;

// Exercises spharm and spharm2 in both directions for degrees 0 up to this limit. Modes 0 and -2
// read the Cartesian array and write the harmonic one, while mode 1 runs the other way with the
// arguments in the same places. The table and orthonormality tests work on matrices probed out of
// spharm by matrix_of, whereas the product tests take solid_cl and solid_dl as the reference for
// the transforms. Matrices are stored by columns, and harmonics run m = 0, +1, -1, +2, -2 and so
// on, so degree 1 comes out as z, x, y.
constexpr int kLSolidHarmonics = 9;
using qv_test::kNaN;

// C_l (mode 0) or D_l (mode -2) read off the transform, row + nharm(l) col.
std::vector<double> matrix_of(int l, int mode) {
  std::vector<double> m(nharm(l) * ncart(l)), cart(ncart(l)), sph(nharm(l));
  for (int col = 0; col < ncart(l); ++col) {
    // Clears the 1 left by the previous column. Otherwise the input would be a sum of unit vectors
    // and each result a running sum of matrix columns.
    std::fill(cart.begin(), cart.end(), 0.0);
    cart[col] = 1.0;
    spharm(cart.data(), sph.data(), l, mode);
    for (int r = 0; r < nharm(l); ++r) m[r + nharm(l) * col] = sph[r];
  }
  return m;
}

std::vector<double> random_vector(int n, std::mt19937& gen) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v) x = u(gen);
  return v;
}

TEST(Spharm, ConstantsMatchHighPrecisionTable) {
  std::vector<std::vector<long double>> c(kLSolidHarmonics + 1), d(kLSolidHarmonics + 1);
  // The reference lists entries by position, so elements it does not mention stay zero here and
  // are then required to be exactly zero in the transform.
  for (int l = 0; l <= kLSolidHarmonics; ++l) c[l].assign(nharm(l) * ncart(l), 0.0L), d[l] = c[l];
  for (const auto& e : solid_harmonic_reference::kEntries) {
    c[e.l][e.row + nharm(e.l) * e.col] = e.c;
    d[e.l][e.row + nharm(e.l) * e.col] = e.d;
  }
  for (int l = 0; l <= kLSolidHarmonics; ++l) {
    const std::vector<double> gc = matrix_of(l, 0), gd = matrix_of(l, -2);
    for (size_t i = 0; i < gc.size(); ++i) {
      if (c[l][i] == 0) {
        EXPECT_EQ(gc[i], 0.0) << "C l=" << l << " i=" << i;
      }
      if (d[l][i] == 0) {
        EXPECT_EQ(gd[i], 0.0) << "D l=" << l << " i=" << i;
      }
      // The bound is purely relative, with no absolute floor: a small coefficient must be as
      // accurate as a large one, and a zero reference allows no deviation at all.
      EXPECT_LE(std::fabs(static_cast<long double>(gc[i]) - c[l][i]), 2e-14L * std::fabs(c[l][i]))
          << "C l=" << l << " i=" << i;
      EXPECT_LE(std::fabs(static_cast<long double>(gd[i]) - d[l][i]), 2e-14L * std::fabs(d[l][i]))
          << "D l=" << l << " i=" << i;
    }
  }
}

// Averages a monomial over the unit sphere. An odd exponent gives zero by reflection; otherwise,
// for example, x^2 gives 1!! / 3!! = 1/3, which is why sqrt(3) x has mean square 1, and x^2 y^2
// gives 1/5!! = 1/15.
long double sphere_average(int a, int b, int c) {
  if (a % 2 || b % 2 || c % 2) return 0.0L;
  auto dfact = [](int n) {
    long double f = 1;
    // For n = -1, 0 or 1 the loop does not run and the result is 1, so a zero exponent, which
    // arrives here as -1, contributes a factor of one.
    for (int k = n; k > 1; k -= 2) f *= k;
    return f;
  };
  return dfact(a - 1) * dfact(b - 1) * dfact(c - 1) / dfact(a + b + c + 1);
}

TEST(Spharm, HarmonicsOrthonormalOverSphere) {
  std::vector<std::vector<double>> c(kLSolidHarmonics + 1);
  for (int l = 0; l <= kLSolidHarmonics; ++l) c[l] = matrix_of(l, 0);
  for (int l1 = 0; l1 <= kLSolidHarmonics; ++l1)
    for (int l2 = l1; l2 <= kLSolidHarmonics; ++l2) {
      // Exponents come in triples, so monomial i is x^e[3i] y^e[3i+1] z^e[3i+2]. Multiplying two
      // monomials adds their triples.
      const int8_t* e1 = cartlist(l1);
      const int8_t* e2 = cartlist(l2);
      for (int m1 = 0; m1 < nharm(l1); ++m1)
        for (int m2 = 0; m2 < nharm(l2); ++m2) {
          long double s = 0;
          for (int i = 0; i < ncart(l1); ++i)
            for (int j = 0; j < ncart(l2); ++j) {
              const double ci = c[l1][m1 + nharm(l1) * i], cj = c[l2][m2 + nharm(l2) * j];
              // Most of the work is avoided here: a zero coefficient cannot change the sum, and
              // the loops visit every pair of monomials for every pair of harmonics.
              if (ci == 0 || cj == 0) continue;
              s += static_cast<long double>(ci) * cj *
                   sphere_average(e1[3 * i] + e2[3 * j], e1[3 * i + 1] + e2[3 * j + 1], e1[3 * i + 2] + e2[3 * j + 2]);
            }
          const double expect = (l1 == l2 && m1 == m2) ? 1.0 : 0.0;
          EXPECT_NEAR(static_cast<double>(s), expect, 1e-13) << l1 << " " << m1 << " " << l2 << " " << m2;
        }
    }
}

TEST(Spharm, ModesAgreeWithNaiveProducts) {
  std::mt19937 gen(11);
  for (int l = 0; l <= kLSolidHarmonics; ++l) {
    std::vector<double> C(nharm(l) * ncart(l)), D(C.size());
    qv::solid_cl(l, C.data());
    qv::solid_dl(l, D.data());
    std::vector<double> cart = random_vector(ncart(l), gen), h = random_vector(nharm(l), gen);
    std::vector<double> sph0(nharm(l)), sphd(nharm(l)), cart1(ncart(l));
    // The return value is the Cartesian pointer that was passed in, not the harmonic output.
    EXPECT_EQ(spharm(cart.data(), sph0.data(), l, 0), cart.data());
    spharm(cart.data(), sphd.data(), l, -2);
    // Mode 1 reads h and fills cart1. The sum it is compared with below runs over the rows of C
    // for a fixed column, which is a product with the transpose.
    spharm(cart1.data(), h.data(), l, 1);
    for (int r = 0; r < nharm(l); ++r) {
      double s0 = 0, sd = 0;
      for (int k = 0; k < ncart(l); ++k) s0 += C[r + nharm(l) * k] * cart[k], sd += D[r + nharm(l) * k] * cart[k];
      EXPECT_NEAR(sph0[r], s0, 1e-12 * (1 + std::fabs(s0))) << l;
      EXPECT_NEAR(sphd[r], sd, 1e-12 * (1 + std::fabs(sd))) << l;
    }
    for (int k = 0; k < ncart(l); ++k) {
      double s = 0;
      for (int r = 0; r < nharm(l); ++r) s += C[r + nharm(l) * k] * h[r];
      EXPECT_NEAR(cart1[k], s, 1e-12 * (1 + std::fabs(s))) << l;
    }
  }
}

// Expansion followed by mode -2 must return the harmonics, since D_l C_l^T = 1. The reverse order
// is not an identity once there are more monomials than harmonics, as with 6 against 5 at degree
// 2, so a general Cartesian vector is tested through its residual instead.
TEST(Spharm, PseudoInverseUndoesExpansionAndFitsLeastSquares) {
  std::mt19937 gen(5);
  for (int l = 0; l <= kLSolidHarmonics; ++l) {
    std::vector<double> h = random_vector(nharm(l), gen), cart(ncart(l)), back(nharm(l));
    spharm(cart.data(), h.data(), l, 1);
    spharm(cart.data(), back.data(), l, -2);
    for (int r = 0; r < nharm(l); ++r) EXPECT_NEAR(back[r], h[r], 1e-13) << l;
    // A general vector: the residual of the fit C_l^T D_l cart is orthogonal to every row of C_l.
    std::vector<double> v = random_vector(ncart(l), gen), fit(nharm(l)), proj(ncart(l)), res(nharm(l));
    spharm(v.data(), fit.data(), l, -2);
    spharm(proj.data(), fit.data(), l, 1);
    // Turns proj from the fitted vector into the residual in place; the mode 0 call that follows
    // must therefore come after this loop.
    for (int k = 0; k < ncart(l); ++k) proj[k] = v[k] - proj[k];
    spharm(proj.data(), res.data(), l, 0);
    for (int r = 0; r < nharm(l); ++r) EXPECT_NEAR(res[r], 0.0, 1e-11) << l;
  }
  // Mode 1 then mode 0 multiplies by C_1 C_1^T = 3.
  double h[3] = {0.5, -1.25, 2.0}, cart[3], out[3];
  spharm(cart, h, 1, 1);
  spharm(cart, out, 1, 0);
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(out[r], 3 * h[r], 1e-14);
}

TEST(Spharm, ClosedFormRows) {
  const double s3 = std::sqrt(3.0), s5 = std::sqrt(5.0), s15 = std::sqrt(15.0), s42 = std::sqrt(42.0);
  // Only the first three elements are used at degree 1. The seven places in sph are enough for
  // degree 3, the highest used in this test.
  double cart[10] = {0.3, -0.7, 1.1}, sph[7];
  spharm(cart, sph, 1, 0);
  EXPECT_NEAR(sph[0], s3 * 1.1, 1e-15);
  EXPECT_NEAR(sph[1], s3 * 0.3, 1e-15);
  EXPECT_NEAR(sph[2], -s3 * 0.7, 1e-15);
  spharm(cart, sph, 1, -2);
  // D_1 is C_1 / 3 because C_1 C_1^T = 3, so the factor sqrt(3) / 3 becomes 1 / sqrt(3).
  EXPECT_NEAR(sph[0], 1.1 / s3, 1e-15);
  EXPECT_NEAR(sph[1], 0.3 / s3, 1e-15);
  // Degree 2, mode 1: xx, yy, zz, xy, xz, yz.
  double h2[5] = {0.4, -0.9, 1.3, 0.6, -0.2}, c2[6];
  spharm(c2, h2, 2, 1);
  // Each monomial collects the harmonics that contain it. For xx these are m = 0 with -sqrt(5)/2
  // and m = +2 with sqrt(15)/2, giving about -0.4472 + 1.1619 = 0.7147; yy takes the second term
  // with the opposite sign.
  const double want2[6] = {-s5 / 2 * 0.4 + s15 / 2 * 0.6, -s5 / 2 * 0.4 - s15 / 2 * 0.6, s5 * 0.4,
                           s15 * -0.2, s15 * -0.9, s15 * 1.3};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(c2[k], want2[k], 1e-14) << k;
  // Degree 3, mode -2, row m = +1: (sqrt(42)/462)(-3 xxx - xyy + 10 xzz).
  double c3[10] = {0.7, 0.2, -0.4, 0.1, 0.9, -0.6, 0.3, 0.8, -0.5, 0.25};
  spharm(c3, sph, 3, -2);
  // The three monomials sit at positions 0, 5 and 7 of c3. The bracket is -2.1 + 0.6 + 8 = 6.5,
  // and the result about 0.0912.
  EXPECT_NEAR(sph[1], s42 / 462 * (-3 * 0.7 - (-0.6) + 10 * 0.8), 1e-15);
}

TEST(Spharm, DegreeZeroCopiesAndBadArgumentsWriteNothing) {
  double cart = 2.5, sph = 0;
  for (int mode : {0, -2}) {
    sph = 0;
    spharm(&cart, &sph, 0, mode);
    EXPECT_EQ(sph, 2.5);
  }
  sph = -1.5;
  spharm(&cart, &sph, 0, 1);
  EXPECT_EQ(cart, -1.5);
  struct Case { int l, mode; };
  for (Case k : {Case{10, 0}, Case{-1, 0}, Case{-1, 1}, Case{10, -2}, Case{2, 2}, Case{2, -1}, Case{2, 3}}) {
    // Sized for degree 10, with 66 monomials and 21 harmonics, so a write at that degree would
    // land inside the arrays and show up as a changed fill value.
    std::vector<double> a(66, 7.0), b(21, 8.0);
    EXPECT_EQ(spharm(a.data(), b.data(), k.l, k.mode), a.data());
    for (double v : a) EXPECT_EQ(v, 7.0) << k.l << " " << k.mode;
    for (double v : b) EXPECT_EQ(v, 8.0) << k.l << " " << k.mode;
  }
}

TEST(Spharm2, AllDegreePairsAgreeWithNaiveProducts) {
  std::mt19937 gen(3);
  std::vector<std::vector<double>> C(kLSolidHarmonics + 1), D(kLSolidHarmonics + 1);
  for (int l = 0; l <= kLSolidHarmonics; ++l) {
    C[l].resize(nharm(l) * ncart(l)), D[l].resize(nharm(l) * ncart(l));
    qv::solid_cl(l, C[l].data());
    qv::solid_dl(l, D[l].data());
  }
  for (int la = 0; la <= kLSolidHarmonics; ++la)
    for (int lb = 0; lb <= kLSolidHarmonics; ++lb) {
      const int na = ncart(la), nb = ncart(lb), ha = nharm(la), hb = nharm(lb);
      std::vector<double> cart = random_vector(na * nb, gen), h = random_vector(ha * hb, gen);
      for (int mode : {0, -2}) {
        // Mode -2 changes the matrix for the first index only. The second index is transformed
        // with C in both forward modes, so the two shells are not treated alike.
        const std::vector<double>& A = mode == 0 ? C[la] : D[la];
        // NaN spreads through any addition, so the block passes only if each element is assigned
        // rather than accumulated onto old contents.
        std::vector<double> sph(ha * hb, kNaN);
        spharm2(cart.data(), sph.data(), la, lb, mode);
        for (int m = 0; m < ha; ++m)
          for (int k = 0; k < hb; ++k) {
            double s = 0;
            for (int i = 0; i < na; ++i)
              for (int j = 0; j < nb; ++j) s += A[m + ha * i] * cart[i + na * j] * C[lb][k + hb * j];
            EXPECT_NEAR(sph[m + ha * k], s, 1e-11 * (1 + std::fabs(s))) << la << " " << lb << " " << mode;
          }
      }
      std::vector<double> back(na * nb, kNaN);
      // Backwards, both indices use C, including the first one that mode -2 would treat with D.
      spharm2(back.data(), h.data(), la, lb, 1);
      for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j) {
          double s = 0;
          for (int m = 0; m < ha; ++m)
            for (int k = 0; k < hb; ++k) s += C[la][m + ha * i] * h[m + ha * k] * C[lb][k + hb * j];
          EXPECT_NEAR(back[i + na * j], s, 1e-11 * (1 + std::fabs(s))) << la << " " << lb;
        }
    }
}

TEST(Spharm2, SmallBlocksAndBadArguments) {
  double one = 3.25, out = 0;
  spharm2(&one, &out, 0, 0, 0);
  EXPECT_EQ(out, 3.25);
  double cart[3] = {0.1, 0.2, 0.3}, sph[3];
  // With lb = 0 the block is a single column of three, and the call reduces to the degree 1
  // transform: the z input 0.3 comes out first.
  spharm2(cart, sph, 1, 0, 0);
  const double s3 = std::sqrt(3.0);
  EXPECT_NEAR(sph[0], s3 * 0.3, 1e-15);
  EXPECT_NEAR(sph[1], s3 * 0.1, 1e-15);
  EXPECT_NEAR(sph[2], s3 * 0.2, 1e-15);
  struct Case { int la, lb, mode; };
  for (Case k : {Case{1, 1, 2}, Case{1, 1, -1}, Case{10, 1, 0}, Case{1, 10, 1}, Case{-1, 0, 0}}) {
    // Nine doubles match a block with both degrees 1. The cases with degree 10 therefore depend on
    // the arguments being rejected before either array is touched.
    std::vector<double> a(9, 7.0), b(9, 8.0);
    spharm2(a.data(), b.data(), k.la, k.lb, k.mode);
    for (double v : a) EXPECT_EQ(v, 7.0);
    for (double v : b) EXPECT_EQ(v, 8.0);
  }
}

}  // namespace
