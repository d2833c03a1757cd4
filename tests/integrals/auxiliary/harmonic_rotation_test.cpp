// Harmonic rotation matrices of degrees 0..3. References: CLLrot (the general
// route through the Cartesian recursion); z rotations in closed form; the
// frame of a vector carrying S_m(r) to sqrt(2l+1) |r|^l on the z axis;
// central differences along the frame; C_2, D_2, C_3, D_3 entries in closed
// form (sqrt(5)/2, sqrt(15), ...); the diagonals F2(R, R) = M_2 and
// F3(R, R, R) = M_3 of xyzrot.
#include "integrals/auxiliary/harmonic_rotation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/cartesian_rotation.hpp"
#include "integrals/auxiliary/pair_frame.hpp"
#include "integrals/auxiliary/shell_rotation.hpp"
#include "integrals/auxiliary/solid_harmonics.hpp"
#include "runtime/arena.hpp"
#include "support/test_numbers.hpp"

namespace {

using qv::nharm;
using qv::rotCll;

using qv_test::kNaN;

// Owns the output of one rotCll call: for each degree l, nb blocks of nharm(l) * nharm(l) doubles,
// with ptr as the array of raw pointers that the call takes. L = 3 and nb = 10 give buffers of 10,
// 90, 250 and 490. ptr points into data, so data must not be resized after construction, and a
// copied object would still point into the source's buffers.
struct StackHarmonicRotation {
  std::vector<std::vector<double>> data;
  std::vector<double*> ptr;
  StackHarmonicRotation(int L, int nb, double fill) {
    for (int l = 0; l <= L; ++l) data.emplace_back(nb * nharm(l) * nharm(l), fill);
    for (auto& d : data) ptr.push_back(d.data());
  }
};

// The entries are independent draws, so the blocks are not orthogonal. Tests fed from here check
// the matrices as polynomials in R, not just on true rotations.
std::vector<double> random_blocks(std::mt19937& g, int nb) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> r(9 * nb);
  for (double& v : r) v = u(g);
  return r;
}

TEST(RotCll, AgreesWithTheGeneralRoute) {
  qv::memm(nullptr, uint64_t{1} << 22, 0);
  std::mt19937 g(31);
  for (int nd : {0, 1, 2}) {
    // One value block, then 3 first derivatives (4 in all), then 6 distinct second derivatives (10
    // in all).
    const int nb = nd == 0 ? 1 : (nd == 1 ? 4 : 10);
    const std::vector<double> R = random_blocks(g, nb);
    // With NaN as the fill, an entry that either route leaves unwritten fails the comparison
    // below.
    StackHarmonicRotation A(3, nb, kNaN), B(3, nb, kNaN);
    rotCll(A.ptr.data(), R.data(), 3, nd);
    qv::CLLrot(B.ptr.data(), R.data(), 3, nd);
    for (int l = 0; l <= 3; ++l)
      for (size_t e = 0; e < A.data[l].size(); ++e)
        EXPECT_NEAR(A.data[l][e], B.data[l][e], 4e-15 * std::max(1.0, std::abs(B.data[l][e])))
            << "nd=" << nd << " l=" << l << " e=" << e;
  }
}

TEST(RotCll, RotationAboutZAndSigns) {
  const double t = -1.1;
  // R is stored by rows while the harmonic matrices are stored by columns, so -sin sits at index 1
  // here but at pp + n * pm in the expected matrix.
  const double Rz[9] = {std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t), 0, 0, 0, 1};
  StackHarmonicRotation H(3, 1, kNaN);
  rotCll(H.ptr.data(), Rz, 3, 0);
  for (int l = 0; l <= 3; ++l) {
    const int n = nharm(l);
    std::vector<double> want(n * n, 0.0);
    want[0] = 1;
    for (int m = 1; m <= l; ++m) {
      // Position 0 holds m = 0, then +m and -m alternate: m = 2 lies at positions 3 and 4.
      const int pp = 2 * m - 1, pm = 2 * m;
      want[pp + n * pp] = want[pm + n * pm] = std::cos(m * t);
      want[pp + n * pm] = -std::sin(m * t);
      want[pm + n * pp] = std::sin(m * t);
    }
    for (int e = 0; e < n * n; ++e) EXPECT_NEAR(H.ptr[l][e], want[e], 1e-14) << l;
  }
  for (double sign : {1.0, -1.0}) {
    // Plus and minus the identity. Inversion multiplies a harmonic of degree l by (-1)^l, which
    // catches a wrong sign in the odd degrees.
    const double R[9] = {sign, 0, 0, 0, sign, 0, 0, 0, sign};
    rotCll(H.ptr.data(), R, 3, 0);
    for (int l = 0; l <= 3; ++l) {
      const int n = nharm(l);
      // Stepping by n + 1 walks the diagonal: for n = 3 the entries 0, 4 and 8.
      for (int e = 0; e < n * n; ++e) EXPECT_NEAR(H.ptr[l][e], e % (n + 1) == 0 ? std::pow(sign, l) : 0.0, 1e-15);
    }
  }
}

TEST(RotCll, FrameCarriesHarmonicsOntoZ) {
  const double r[3] = {0.4, -1.3, 0.7};
  const double len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  double A[9];
  qv::Axyz2c(A, r, 0);
  StackHarmonicRotation H(3, 1, kNaN);
  rotCll(H.ptr.data(), A, 3, 0);
  for (int l = 0; l <= 3; ++l) {
    const int n = nharm(l);
    std::vector<double> cart(qv::ncart(l)), s(n);
    // Three exponents per Cartesian component; the monomials of r built from them are what spharm
    // turns into harmonics.
    const int8_t* e = qv::cartlist(l);
    for (int k = 0; k < qv::ncart(l); ++k)
      cart[k] = std::pow(r[0], e[3 * k]) * std::pow(r[1], e[3 * k + 1]) * std::pow(r[2], e[3 * k + 2]);
    qv::spharm(cart.data(), s.data(), l, 0);
    for (int p = 0; p < n; ++p) {
      double v = 0;
      // The first index runs over the harmonics in the new frame, the second over those in the old
      // one.
      for (int m = 0; m < n; ++m) v += H.ptr[l][p + n * m] * s[m];
      // On the z axis only m = 0 survives. Here |r|^2 = 2.34, so degree 2 gives sqrt(5) * 2.34 =
      // 5.232 at p = 0 and zero in the other four.
      EXPECT_NEAR(v, p == 0 ? std::sqrt(2.0 * l + 1) * std::pow(len, l) : 0.0, 1e-13) << l << " " << p;
    }
  }
}

TEST(RotCll, FrameDerivativesMatchCentralDifferences) {
  // With h = 1e-5 the truncation error is of order h^2 = 1e-10 and the rounding error near 1e-11,
  // both well below the 1e-8 allowed.
  const double r[3] = {0.3, -0.8, 0.5}, h = 1e-5;
  double A[90];
  qv::Axyz2c(A, r, 2);
  StackHarmonicRotation H(3, 10, kNaN);
  rotCll(H.ptr.data(), A, 3, 2);
  for (int c = 0; c < 3; ++c) {
    double rp[3] = {r[0], r[1], r[2]}, rm[3] = {r[0], r[1], r[2]}, Ap[36], Am[36];
    // Only component c moves. The displaced frames carry first derivatives as well, so their
    // differences check both the first and the second derivatives of H.
    rp[c] += h, rm[c] -= h;
    qv::Axyz2c(Ap, rp, 1);
    qv::Axyz2c(Am, rm, 1);
    StackHarmonicRotation P(3, 4, kNaN), N(3, 4, kNaN);
    rotCll(P.ptr.data(), Ap, 3, 1);
    rotCll(N.ptr.data(), Am, 3, 1);
    for (int l = 0; l <= 3; ++l) {
      const int s = nharm(l) * nharm(l);
      for (int e = 0; e < s; ++e) {
        EXPECT_NEAR(H.ptr[l][(1 + c) * s + e], (P.ptr[l][e] - N.ptr[l][e]) / (2 * h), 1e-8);
        for (int k = 0; k < 3; ++k) {
          // Second derivatives follow the four lower blocks as a packed triangle: xx 4, xy 5, yy
          // 6, xz 7, yz 8, zz 9. Taking max and min sends (c, k) and (k, c) to the same block, so
          // each mixed one is tested from both sides.
          const int o = 4 + std::max(c, k) * (std::max(c, k) + 1) / 2 + std::min(c, k);
          EXPECT_NEAR(H.ptr[l][o * s + e], (P.ptr[l][(1 + k) * s + e] - N.ptr[l][(1 + k) * s + e]) / (2 * h),
                      1e-8)
              << "l=" << l << " c=" << c << " k=" << k;
        }
      }
    }
  }
}

TEST(RotCll, DegreeLimitsAndWhatIsWritten) {
  // L = 0: entry 0 only, R not read.
  StackHarmonicRotation H(1, 10, kNaN);
  rotCll(H.ptr.data(), nullptr, 0, 2);
  // The degree 0 matrix is the constant 1, so its nine derivative blocks are zero.
  for (int e = 0; e < 10; ++e) EXPECT_EQ(H.ptr[0][e], e == 0 ? 1.0 : 0.0);
  for (double v : H.data[1]) EXPECT_TRUE(std::isnan(v));
  // L = 1 with nd = 0: the exact permuted copy from exactly 9 doubles.
  std::mt19937 g(12);
  const std::vector<double> R = random_blocks(g, 1);
  rotCll(H.ptr.data(), R.data(), 1, 0);
  // Degree 1 is R itself with the axes reordered to z, x, y. Entry 1 is row x, column z, which is
  // R[2] in row storage.
  const int perm[9] = {8, 2, 5, 6, 0, 3, 7, 1, 4};
  for (int e = 0; e < 9; ++e) EXPECT_EQ(H.ptr[1][e], R[perm[e]]);
  // L = 5 acts as 3 and leaves entry 4 alone.
  const std::vector<double> R4 = random_blocks(g, 4);
  // A has pointers for degrees 0 to 4 only. The call with L = 5 must stop at 3, since there is no
  // pointer at index 5.
  StackHarmonicRotation A(4, 4, kNaN), B(3, 4, kNaN);
  rotCll(A.ptr.data(), R4.data(), 5, 1);
  rotCll(B.ptr.data(), R4.data(), 3, 1);
  // NaN never equals NaN, so this also proves that degrees 0 to 3 were written in full.
  for (int l = 0; l <= 3; ++l) EXPECT_EQ(A.data[l], B.data[l]);
  for (double v : A.data[4]) EXPECT_TRUE(std::isnan(v));
  // A second call is bit-identical.
  StackHarmonicRotation C(3, 4, 0.0);
  rotCll(C.ptr.data(), R4.data(), 3, 1);
  for (int l = 0; l <= 3; ++l) EXPECT_EQ(C.data[l], B.data[l]);
}

// Compares with exact zero, so a rounding residue in an entry that should vanish is counted and
// breaks the expected totals.
int nonzeros(const double* a, int n) {
  int c = 0;
  for (int i = 0; i < n; ++i) c += a[i] != 0.0;
  return c;
}

TEST(RotCll, TransformTablesInClosedForm) {
  // Sizes are harmonics times Cartesians: 5 * 6 and 7 * 10. U runs over the Cartesians fastest, V
  // over the harmonics.
  double U2[30], V2[30], U3[70], V3[70];
  qv::rot_u22(U2, V2);
  qv::rot_u33(U3, V3);
  EXPECT_EQ(nonzeros(U2, 30), 8);
  EXPECT_EQ(nonzeros(V2, 30), 8);
  EXPECT_EQ(nonzeros(U3, 70), 16);
  EXPECT_EQ(nonzeros(V3, 70), 18);
  const double s5 = std::sqrt(5.0), s15 = std::sqrt(15.0), s7 = std::sqrt(7.0);
  // C_2 rows m = 0 and +2 (positions 0, 3), columns xx, yy, zz, xy, xz, yz.
  EXPECT_NEAR(U2[0], -s5 / 2, 1e-15);
  EXPECT_NEAR(U2[1], -s5 / 2, 1e-15);
  // Row 0 is sqrt(5) (zz - (xx + yy) / 2); its three coefficients sum to zero, so x^2 + y^2 + z^2
  // has no part in it.
  EXPECT_NEAR(U2[2], s5, 1e-15);
  EXPECT_NEAR(U2[6 * 3 + 0], s15 / 2, 1e-15);
  EXPECT_NEAR(U2[6 * 3 + 1], -s15 / 2, 1e-15);
  EXPECT_NEAR(U2[6 * 1 + 4], s15, 1e-15);  // m = +1 at xz
  EXPECT_NEAR(U2[6 * 2 + 5], s15, 1e-15);  // m = -1 at yz
  EXPECT_NEAR(U2[6 * 4 + 3], s15, 1e-15);  // m = -2 at xy
  // D_2^T, element (c, p) at 5c + p.
  EXPECT_NEAR(V2[0], -s5 / 15, 1e-16);
  EXPECT_NEAR(V2[5], -s5 / 15, 1e-16);
  // These three entries invert row 0 of C_2: 2 * (sqrt(5)/2)(sqrt(5)/15) + sqrt(5)(2 sqrt(5)/15) =
  // 1/3 + 2/3 = 1.
  EXPECT_NEAR(V2[10], 2 * s5 / 15, 4e-16);
  EXPECT_NEAR(std::abs(V2[5 * 4 + 1]), 1 / s15, 1e-16);
  // C_3 row m = 0: zzz (2), xxz (4), yyz (6).
  EXPECT_NEAR(U3[2], s7, 1e-15);
  EXPECT_NEAR(U3[4], -1.5 * s7, 1e-15);
  EXPECT_NEAR(U3[6], -1.5 * s7, 1e-15);
  // D_3 row +1 (position 1) at xxx (0), xyy (5), xzz (7).
  EXPECT_NEAR(V3[7 * 0 + 1], -0.04208273180784325, 1e-16);
  EXPECT_NEAR(V3[7 * 5 + 1], -0.014027577269281083, 1e-16);
  EXPECT_NEAR(V3[7 * 7 + 1], 0.14027577269281083, 1e-16);
}

TEST(RotCll, FormsHaveTheCartesianMatricesOnTheDiagonal) {
  std::mt19937 g(44);
  const std::vector<double> R = random_blocks(g, 1);
  std::vector<double> m0(1), m1(9), m2(36), m3(100);
  double* M[4] = {m0.data(), m1.data(), m2.data(), m3.data()};
  qv::xyzrot(M, R.data(), 3, 0);
  // The buffers must start at zero because rot_xx and rot_xxx accumulate.
  std::vector<double> S2(36, 0.0), S3(100, 0.0);
  qv::rot_xx(S2.data(), R.data(), R.data());
  qv::rot_xxx(S3.data(), R.data(), R.data(), R.data());
  for (int e = 0; e < 36; ++e) EXPECT_NEAR(S2[e], m2[e], 1e-15);
  for (int e = 0; e < 100; ++e) EXPECT_NEAR(S3[e], m3[e], 1e-14);
  // The forms add into S.
  qv::rot_xx(S2.data(), R.data(), R.data());
  for (int e = 0; e < 36; ++e) EXPECT_NEAR(S2[e], 2 * m2[e], 1e-15);
}

}  // namespace
