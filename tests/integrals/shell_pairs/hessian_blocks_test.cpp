// Hessian accumulators against a full 3N x 3N matrix built from the
// definitions: a two-centre term E(B - A) has d2E/dB dB = d2E/dA dA and
// d2E/dA dB = -d2E/dA dA; a three-centre term has d/dC = -(d/dA + d/dB).
#include "integrals/shell_pairs/hessian_blocks.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace qv {
namespace {

constexpr int kAtoms = 4;
constexpr int kN = 3 * kAtoms;
using Full = std::array<std::array<double, kN>, kN>;

std::vector<double> pack(const Full& F) {
  std::vector<double> p(kN * (kN + 1) / 2);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j <= i; ++j) p[i * (i + 1) / 2 + j] = F[i][j];
  return p;
}

double sym(const double* h6, int r, int c) {
  const int i = r >= c ? r : c, j = r >= c ? c : r;
  return h6[i * (i + 1) / 2 + j];
}

// Derivative operator of centre k as a sum over atoms: (atom, sign) terms.
// The full Hessian of a term with blocks X_kl = d2E/dk dl over centres
// A, B, C (C from invariance) placed on atoms a, b, c.
Full three_centre(const double* h21, int a, int b, int c) {
  double X[3][3][3][3] = {};  // X[k][l][r][s] = d2E/dk_r dl_s, k, l in A, B, C
  for (int r = 0; r < 3; ++r)
    for (int s = 0; s < 3; ++s) {
      X[0][0][r][s] = sym(h21, r, s);
      X[1][1][r][s] = sym(h21 + 6, r, s);
      X[1][0][r][s] = h21[12 + 3 * r + s];
      X[0][1][r][s] = h21[12 + 3 * s + r];
    }
  for (int k = 0; k < 2; ++k)
    for (int r = 0; r < 3; ++r)
      for (int s = 0; s < 3; ++s) {
        X[k][2][r][s] = -(X[k][0][r][s] + X[k][1][r][s]);
        X[2][k][s][r] = X[k][2][r][s];
      }
  for (int r = 0; r < 3; ++r)
    for (int s = 0; s < 3; ++s) X[2][2][r][s] = -(X[0][2][r][s] + X[1][2][r][s]);
  const int atom[3] = {a, b, c};
  Full F{};
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l)
      for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s) F[3 * atom[k] + r][3 * atom[l] + s] += X[k][l][r][s];
  return F;
}

const double kH6[6] = {0.7, -0.3, 1.1, 0.25, -0.45, 0.9};
const double kH21[21] = {0.7, -0.3, 1.1, 0.25, -0.45, 0.9, -0.2, 0.35, 0.6, -0.15, 0.05, 1.3,
                         0.4, -0.8, 0.12, 0.33, -0.27, 0.61, -0.5, 0.19, 0.07};

TEST(HessianBlocks, TwoCentreInEitherOrder) {
  for (auto [a, b] : {std::pair{0, 2}, std::pair{3, 1}}) {
    Full F{};
    for (int r = 0; r < 3; ++r)
      for (int s = 0; s < 3; ++s) {
        const double h = sym(kH6, r, s);
        F[3 * a + r][3 * a + s] += h;
        F[3 * b + r][3 * b + s] += h;
        F[3 * a + r][3 * b + s] -= h;
        F[3 * b + r][3 * a + s] -= h;
      }
    std::vector<double> H(kN * (kN + 1) / 2, 0.0);
    ijhxy(H.data(), kH6, 3 * a, 3 * b);
    const std::vector<double> ref = pack(F);
    for (size_t k = 0; k < H.size(); ++k) EXPECT_DOUBLE_EQ(H[k], ref[k]) << a << b << " " << k;
  }
  std::vector<double> H(kN * (kN + 1) / 2, 0.0);
  ijhxy(H.data(), kH6, 3, 3);  // one atom: the contributions cancel
  for (double v : H) EXPECT_EQ(v, 0.0);
}

TEST(HessianBlocks, ThreeCentreAnyCoincidence) {
  const int cases[][3] = {{0, 1, 2}, {2, 1, 0}, {3, 0, 3}, {1, 1, 2}, {2, 3, 2}, {1, 1, 1}};
  for (const auto& c : cases) {
    std::vector<double> H(kN * (kN + 1) / 2, 0.0);
    ijkhxy(H.data(), kH21, 3 * c[0], 3 * c[1], 3 * c[2]);
    const std::vector<double> ref = pack(three_centre(kH21, c[0], c[1], c[2]));
    for (size_t k = 0; k < H.size(); ++k) EXPECT_NEAR(H[k], ref[k], 1e-15) << c[0] << c[1] << c[2] << " " << k;
    // Translational invariance: every row sums to zero over each direction.
    Full F{};
    for (int i = 0; i < kN; ++i)
      for (int j = 0; j <= i; ++j) F[i][j] = F[j][i] = H[i * (i + 1) / 2 + j];
    for (int i = 0; i < kN; ++i)
      for (int d = 0; d < 3; ++d) {
        double s = 0.0;
        for (int a = 0; a < kAtoms; ++a) s += F[i][3 * a + d];
        EXPECT_NEAR(s, 0.0, 1e-14);
      }
  }
}

}  // namespace
}  // namespace qv
