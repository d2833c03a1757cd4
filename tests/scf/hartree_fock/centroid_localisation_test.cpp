// Centroid localisation: one vector stays; two vectors on centres far apart,
// mixed at 45 degrees, come apart again (each centre on one vector, the
// functional raised to its maximum); a threshold above every angle rotates
// nothing; the rotation is orthogonal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scf/hartree_fock/centroid_localisation.hpp"

namespace qv {
namespace {

using V = std::vector<double>;

std::string localise(V& X, V& U, V* centres, int m, double threshold) {
  testing::internal::CaptureStdout();
  local3oo(X.data(), U.data(), centres ? centres->data() : nullptr, m, threshold);
  return testing::internal::GetCapturedStdout();
}

TEST(Local3oo, OneVector) {
  V X = {1.0, 2.0, 3.0}, U(1);
  const std::string out = localise(X, U, nullptr, 1, 1e-12);
  EXPECT_EQ(U[0], 1.0);
  EXPECT_NE(out.find("nij=0"), std::string::npos) << out;
}

TEST(Local3oo, TwoMixedCentres) {
  // Position matrices of two orthonormal functions centred at z = +-5, mixed
  // by 45 degrees: X_z = R diag(5, -5) R^T, X_x = X_y = 0.
  const double c = std::sqrt(0.5);
  V X = {0, 0, 0, 0, 0, 0, c * c * 5 - c * c * 5, c * c * 5 + c * c * 5, c * c * 5 - c * c * 5};
  V U(4), centres(6);
  const std::string out = localise(X, U, &centres, 2, 1e-12);
  EXPECT_NEAR(std::fabs(centres[2]), 5.0, 1e-10);
  EXPECT_NEAR(centres[2] + centres[5], 0.0, 1e-10);
  EXPECT_NEAR(std::fabs(X[7]), 0.0, 1e-10);  // no coupling left
  EXPECT_NEAR(U[0] * U[0] + U[1] * U[1], 1.0, 1e-14);
  EXPECT_NEAR(U[0] * U[2] + U[1] * U[3], 0.0, 1e-14);
  EXPECT_NE(out.find("xx=50.0000000000,0.0000000000"), std::string::npos) << out;
}

TEST(Local3oo, ThresholdAboveEveryAngle) {
  V X = {0, 0, 0, 0, 0, 0, 1.0, 0.01, -1.0}, U(4);
  const std::string out = localise(X, U, nullptr, 2, 10.0);
  EXPECT_EQ(U, (V{1, 0, 0, 1}));
  EXPECT_NE(out.find("nij=0"), std::string::npos) << out;
}

}  // namespace
}  // namespace qv
