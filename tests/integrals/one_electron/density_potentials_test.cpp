// Potential of a density at points and point-charge matrices: Phi(C) =
// -tr(P V(q = 1 at C)); charges Z at the nuclei give the nuclear
// attraction; the field and field gradient are difference quotients of the
// potential; the nuclei as points; nothing for no points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "integrals/one_electron/one_electron.hpp"
#include "one_electron_fixture.hpp"

namespace qv {
namespace {

constexpr double kThr = 1e-15;

class DensityPotentials : public OneElectron {
 protected:
  std::vector<double> density() const {
    std::vector<double> D(npk());
    for (int64_t k = 0; k < npk(); ++k) D[k] = 0.3 * std::cos(0.37 * k + 0.2) + (k % 5 == 0 ? 0.4 : 0.0);
    return D;
  }
  double trace(const std::vector<double>& D, const std::vector<double>& V) const {
    double e = 0.0;
    for (int i = 0; i < n_; ++i)
      for (int j = 0; j <= i; ++j) e += (i == j ? 1.0 : 2.0) * at(D, i, j) * at(V, i, j);
    return e;
  }
};

// Points: on the oxygen, between the atoms, far away.
const double kPoints[][3] = {{0.0, 0.0, 0.0}, {0.3, 0.7, 0.5}, {-1.1, 0.2, 2.4}, {4.0, -3.0, 6.0}};
constexpr int kNpts = 4;

TEST_F(DensityPotentials, PotentialIsMinusTheTraceWithAUnitCharge) {
  load(water_b("cc-pVDZ"));
  const std::vector<double> D = density();
  std::vector<double> phi(kNpts, 0.25), one(kNpts, 0.0);
  VrbbNN(phi.data(), &kPoints[0][0], D.data(), b_, 0, kNpts, kThr, 0);
  VrbbNN_1p(one.data(), &kPoints[0][0], D.data(), b_, 0, kNpts, kThr, 0);
  for (int k = 0; k < kNpts; ++k) {
    std::vector<double> V(npk(), 0.0);
    const double q = 1.0;
    VbbrNN(V.data(), &q, kPoints[k], b_, 1, 0, kThr);
    const double want = -trace(D, V);
    EXPECT_NEAR(phi[k] - 0.25, want, 1e-11 * std::max(1.0, std::fabs(want))) << k;  // added to
    EXPECT_NEAR(one[k], want, 1e-11 * std::max(1.0, std::fabs(want))) << k;
  }
  // Charges Z at the nuclei: the nuclear attraction.
  std::vector<double> V(npk(), 0.0), Vq(npk(), 0.0);
  VbbrNN(V.data(), m_->charge, m_->xyz, b_, m_->natom, 0, kThr);
  VbbqNN(Vq.data(), b_, m_, kThr);
  for (int64_t k = 0; k < npk(); ++k) ASSERT_NEAR(V[k], Vq[k], 1e-11 * std::max(1.0, std::fabs(Vq[k]))) << k;
  // No points: nothing.
  std::vector<double> start(npk(), 0.5);
  V = start;
  VbbrNN(V.data(), nullptr, nullptr, b_, 0, 0, kThr);
  EXPECT_EQ(V, start);
}

// Degrees 1 and 2 against central differences of degrees 0 and 1; the
// nuclei (point nuclei) as points.
TEST_F(DensityPotentials, FieldAndGradientAreDifferenceQuotients) {
  load(water_b("cc-pVDZ"));
  const std::vector<double> D = density();
  std::vector<double> d2(kNpts * 10, 0.0);
  VrbbNN(d2.data(), &kPoints[1][0], D.data(), b_, 2, kNpts - 1, kThr, 0);
  const double h = 1e-4;
  // Second derivatives in monomial order xx, yy, zz, xy, xz, yz.
  const int second[3][3] = {{4, 7, 8}, {7, 5, 9}, {8, 9, 6}};
  for (int k = 0; k < kNpts - 1; ++k)
    for (int q = 0; q < 3; ++q) {
      double up[3], down[3];
      for (int c = 0; c < 3; ++c) up[c] = down[c] = kPoints[k + 1][c];
      up[q] += h;
      down[q] -= h;
      std::vector<double> fu(4, 0.0), fd(4, 0.0);
      VrbbNN(fu.data(), up, D.data(), b_, 1, 1, kThr, 0);
      VrbbNN(fd.data(), down, D.data(), b_, 1, 1, kThr, 0);
      const double* v = d2.data() + 10 * k;
      EXPECT_NEAR(v[1 + q], (fu[0] - fd[0]) / (2 * h), 1e-7 * std::max(1.0, std::fabs(v[1 + q]))) << k << q;
      for (int p = 0; p < 3; ++p)
        EXPECT_NEAR(v[second[q][p]], (fu[1 + p] - fd[1 + p]) / (2 * h), 1e-6 * std::max(1.0, std::fabs(v[second[q][p]])))
            << k << q << p;
    }
  std::vector<double> nuc(3 * 4, 0.0), pts(3 * 4, 0.0);
  VbbqlDNN(m_, b_, D.data(), nuc.data(), 1);
  VrbbNN(pts.data(), m_->xyz, D.data(), b_, 1, 3, 1e-12, 0);
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(nuc[k], pts[k], 1e-12 * std::max(1.0, std::fabs(pts[k]))) << k;
}

}  // namespace
}  // namespace qv
