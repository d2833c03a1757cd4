// The multipole interaction matrices of the QM model: the solid-harmonic
// matrix equals the one built in the bond frame (rotated two-centre blocks),
// two charges interact by 1/r, the derivative blocks of the Cartesian matrix
// equal central differences of its values, and a negative order writes
// nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/blocks/multipole_kernels.hpp"
#include "models/qm/fock/multipole_matrices.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

int ncomp(int l) { return (l + 1) * (l + 2) * (l + 3) / 6; }

TEST(QmMultipoleMatrices, SolidHarmonicMatrixEqualsTheBondFrameOne) {
  arena();
  const double xi[3] = {0.4, -0.3, 1.2}, xj[3] = {-0.9, 0.8, -0.5};
  for (int La = 0; La <= 3; ++La)
    for (int Lb = 0; Lb <= 3; ++Lb) {
      const int n = (La + 1) * (La + 1) * (Lb + 1) * (Lb + 1);
      std::vector<double> U(n), B(n);
      qm_Uij_l(U.data(), xi, xj, La, Lb);
      qm_Uij_cl(B.data(), xi, xj, La, Lb);
      for (int k = 0; k < n; ++k) EXPECT_NEAR(U[k], B[k], 1e-12) << La << Lb << " " << k;
    }
}

TEST(QmMultipoleMatrices, ChargesAndDerivativeBlocks) {
  const double xi[3] = {0.7, 0.2, -1.1}, xj[3] = {-0.4, 1.3, 0.9};
  const double r = std::sqrt(1.1 * 1.1 + 1.1 * 1.1 + 2.0 * 2.0);
  double u = 0;
  qm_Uij(&u, xi, xj, 0, 0, 0);
  EXPECT_NEAR(u, 1 / r, 1e-14);
  const int a = 2, b = 1, blk = ncomp(a) * ncomp(b);
  std::vector<double> U(4 * blk), P(blk), M(blk);
  qm_Uij(U.data(), xi, xj, a, b, 1);
  const double h = 1e-5;
  for (int c = 0; c < 3; ++c) {
    double yp[3] = {xi[0], xi[1], xi[2]}, ym[3] = {xi[0], xi[1], xi[2]};
    yp[c] += h, ym[c] -= h;
    qm_Uij(P.data(), yp, xj, a, b, 0);
    qm_Uij(M.data(), ym, xj, a, b, 0);
    for (int k = 0; k < blk; ++k) EXPECT_NEAR(U[(1 + c) * blk + k], (P[k] - M[k]) / (2 * h), 1e-8) << c << " " << k;
  }
  double keep[4] = {7, 7, 7, 7};
  qm_Uij(keep, xi, xj, -1, 1, 0);
  qm_Uij_l(keep, xi, xj, 1, -1);
  for (double x : keep) EXPECT_EQ(x, 7.0);
}

}  // namespace
}  // namespace qv
