// Rotation lists and rotation-based diagonalisation on one process.
// References: the closed forms of the 2 x 2 formulas (unit norm, the maximum
// sqrt(C^2 + A^2) of C cos 4phi + A sin 4phi), hand sums, explicit cos/sin
// rotations of column pairs, the serial kernel rot2x2na on the whole matrix,
// the count of 1/64-radian steps in 45 degrees, and the eigen-equation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/rotation_diag.hpp"
#include "numlib/numerics/rotations.hpp"
#include "runtime/arena.hpp"

namespace {

using dvec = std::vector<double>;

class RotationDiag : public ::testing::Test {
 protected:
  void SetUp() override { qv::memm(nullptr, uint64_t{1} << 24, 0); }
};

dvec random_entries_of(std::mt19937& gen, int64_t n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  dvec v(n);
  for (auto& x : v) x = u(gen);
  return v;
}

TEST_F(RotationDiag, Xdiag2w) {
  double s = 9.0, c = 9.0;
  qv::xdiag2w(&s, &c, 0.0, 0.0, 1e-12);
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(c, 1.0);
  qv::xdiag2w(&s, &c, 0.0, 0.0, 0.0);  // no preferred angle: no rotation
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(c, 1.0);
  struct Row {
    double a, b, w;
  };
  for (Row r : {Row{1.0, 0.0, 0.0}, Row{0.3, -2.0, 0.0}, Row{-0.7, 0.4, 0.1}, Row{2.0, 5.0, 1e-12}, Row{-1.0, -1.0, 0.0}}) {
    qv::xdiag2w(&s, &c, r.a, r.b, r.w);
    EXPECT_NEAR(s * s + c * c, 1.0, 1e-15);
    EXPECT_GT(c, 0.0);
    const double C = r.w + r.b * r.b / 4 - r.a * r.a, A = r.a * r.b, phi = std::atan2(s, c);
    EXPECT_NEAR(C * std::cos(4 * phi) + A * std::sin(4 * phi), std::hypot(C, A), 1e-13) << r.a << " " << r.b;
  }
}

TEST_F(RotationDiag, Xdiag2) {
  double s, c;
  for (double a : {-1.5, 0.25, 2.0})
    for (double b : {-3.0, 0.0, 0.5}) {
      qv::xdiag2(&s, &c, a, b);
      const double r = std::sqrt(4 * a * a + b * b);
      EXPECT_NEAR(s * s + c * c, 1.0, 1e-15);
      EXPECT_NEAR(c * c - s * s, std::fabs(b) / r, 1e-15);
      EXPECT_NEAR(2 * s * c, (b > 0 ? 2 * a : -2 * a) / r, 1e-15);
    }
  qv::xdiag2(&s, &c, 0.0, 0.0);  // the zero matrix: no rotation rather than 0 / 0
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(c, 1.0);
}

TEST_F(RotationDiag, Sum2mAndXdiagnn) {
  // [[1], [2, 3], [4, 5, 6]]: strictly lower 2, 4, 5.
  const dvec A = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(qv::sum2m(A.data(), 3), 4.0 + 16.0 + 25.0);
  EXPECT_EQ(qv::sum2m(A.data(), 1), 0.0);
  // [[1, 1], [1, 1]] -> the 45-degree angle; clamped by amax; below tol no angle.
  dvec B = {1, 1, 1}, d(2);
  double x = qv::xdiagnn(B.data(), d.data(), 2, 1.0, 1e-8);
  EXPECT_NEAR(B[0], M_PI / 4, 1e-15);
  EXPECT_NEAR(x, std::sqrt(0.5), 1e-15);
  EXPECT_EQ(d[0], 1.0);
  EXPECT_EQ(d[1], 1.0);
  B = {1, 1, 1};
  qv::xdiagnn(B.data(), d.data(), 2, 0.015625, 1e-8);
  EXPECT_EQ(B[0], 0.015625);
  // Order 3, only the pair (2, 0) above tol: angles in the order (1,0), (2,0), (2,1).
  dvec D = {2, 1e-12, 5, 1, 0, 7}, e(3);
  x = qv::xdiagnn(D.data(), e.data(), 3, 1.0, 1e-8);
  EXPECT_EQ(D[0], 0.0);
  EXPECT_NE(D[1], 0.0);
  EXPECT_EQ(D[2], 0.0);
  EXPECT_GT(x, 0.0);
  EXPECT_EQ(e[0], 2.0);
  EXPECT_EQ(e[1], 5.0);
  EXPECT_EQ(e[2], 7.0);
}

// One pair by hand; a full list against rot2x2na on the whole matrix; X
// against Y; 300 rows (three blocks of at most 128).
TEST_F(RotationDiag, RotateAppliesTheList) {
  std::mt19937 gen(31);
  dvec X = {1, 2, 3, 4}, ang = {0.3};  // 2 x 2, columns (1, 2) and (3, 4)
  qv::rotate(X.data(), X.data(), ang.data(), 2, 2, 2);
  const double c = std::cos(0.3), s = std::sin(0.3);
  const double ref[] = {c * 1 - s * 3, c * 2 - s * 4, s * 1 + c * 3, s * 2 + c * 4};
  for (int i = 0; i < 4; i++) EXPECT_NEAR(X[i], ref[i], 1e-15) << i;
  for (int nr : {1, 5, 300}) {
    const int nc = 6, ny = 4;
    dvec Xs = random_entries_of(gen, nr * nc), Ys = random_entries_of(gen, nr * ny);
    dvec a1 = random_entries_of(gen, nc * (nc - 1) / 2), a2 = random_entries_of(gen, nc * ny);
    dvec X1 = Xs, R1 = Xs;
    qv::rotate(X1.data(), X1.data(), a1.data(), nr, nc, 1);
    qv::rot2x2na(R1.data(), R1.data(), a1.data(), nr, nc, 1);
    for (size_t i = 0; i < X1.size(); i++) EXPECT_NEAR(X1[i], R1[i], 1e-14) << "nr=" << nr << " @" << i;
    dvec X2 = Xs, Y2 = Ys, R2 = Xs, S2 = Ys;
    qv::rotate(X2.data(), Y2.data(), a2.data(), nr, nc, ny);
    qv::rot2x2na(R2.data(), S2.data(), a2.data(), nr, nc, ny);
    for (size_t i = 0; i < X2.size(); i++) EXPECT_NEAR(X2[i], R2[i], 1e-14) << "nr=" << nr << " @" << i;
    for (size_t i = 0; i < Y2.size(); i++) EXPECT_NEAR(Y2[i], S2[i], 1e-14) << "nr=" << nr << " @" << i;
  }
}

int count_lines(const std::string& s, const std::string& prefix) {
  int n = 0;
  for (size_t at = s.find(prefix); at != std::string::npos; at = s.find(prefix, at + 1)) n++;
  return n;
}

// [[1, 1], [1, 1]]: 50 steps of 1/64 and one of 0.0041 make 45 degrees;
// iteration 51 finds no angle left.
TEST_F(RotationDiag, DiagonrotTwoByTwoTakesFiftyOneRotations) {
  const dvec A = {1, 1, 1};
  dvec V(4), w(2);
  testing::internal::CaptureStdout();
  qv::diagonrot(A.data(), V.data(), w.data(), 2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(count_lines(out, " it="), 52);
  EXPECT_NE(out.find(" it=51: f="), std::string::npos);
  EXPECT_NEAR(w[0], 0.0, 1e-14);
  EXPECT_NEAR(w[1], 2.0, 1e-14);
  const double h = std::sqrt(0.5);
  EXPECT_NEAR(V[0], h, 1e-13);
  EXPECT_NEAR(V[1], -h, 1e-13);
  EXPECT_NEAR(V[2], h, 1e-13);
  EXPECT_NEAR(V[3], h, 1e-13);
}

TEST_F(RotationDiag, DiagonrotDiagonalPrintsOneLine) {
  const dvec A = {3, 0, -1, 0, 0, 2};
  dvec V(9), w(3);
  testing::internal::CaptureStdout();
  qv::diagonrot(A.data(), V.data(), w.data(), 3);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, " it= 0: f=0.000000000000000 x=0.000000000000000\n");
  const double wr[] = {-1, 2, 3};
  const int unit[] = {1, 2, 0};
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(w[k], wr[k]);
    for (int i = 0; i < 3; i++) EXPECT_EQ(V[3 * k + i], i == unit[k] ? 1.0 : 0.0);
  }
}

TEST_F(RotationDiag, DiagonrotAgreesWithDiagm) {
  std::mt19937 gen(33);
  const int n = 6;
  const dvec A = random_entries_of(gen, n * (n + 1) / 2);
  dvec V(n * n), w(n), Ac = A, Vr(n * n), wr(n);
  testing::internal::CaptureStdout();
  qv::diagonrot(A.data(), V.data(), w.data(), n);
  testing::internal::GetCapturedStdout();
  qv::diagm(Ac.data(), Vr.data(), wr.data(), n);
  for (int k = 0; k < n; k++) {
    EXPECT_NEAR(w[k], wr[k], 1e-10) << k;
    for (int i = 0; i < n; i++) EXPECT_NEAR(V[k * n + i], Vr[k * n + i], 1e-7) << k << " " << i;
  }
}

}  // namespace
