// One-matrix orbital models against central differences: the uncoupled
// first-order density is the derivative of the eigen-densities of F + t Fx
// (closed and restricted open shells), the band energy's second
// derivatives those of the sum of the lowest eigenvalues, and the filling,
// shift and copy rules of the energy kernel.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "models/qm/single_process/fock_diagonal_models.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;
constexpr int kN = 6;
constexpr int kP = kN * (kN + 1) / 2;

Vec random_packed(std::mt19937& g, double scale) {
  std::uniform_real_distribution<double> u(-1, 1);
  Vec F(kP);
  for (double& x : F) x = scale * u(g);
  for (int i = 0; i < kN; ++i) F[i * (i + 1) / 2 + i] += 1.5 * i;  // separated levels
  return F;
}

Vec plus(const Vec& A, const Vec& B, double t) {
  Vec R(A);
  for (size_t i = 0; i < R.size(); ++i) R[i] += t * B[i];
  return R;
}

TEST(QmFockDiagonal, FirstOrderDensityIsTheDerivative) {
  std::mt19937 g(31);
  for (const int nb : {3, 2}) {  // closed shell; two open orbitals
    const int na = nb == 3 ? 3 : 4;
    const Vec F = random_packed(g, 0.3), Fx = random_packed(g, 0.5);
    Vec C(kN * kN), e(kN), P(kP), Ds(kP), Px(kP);
    qm_EF_1p(C.data(), e.data(), P.data(), Ds.data(), F.data(), na, nb, kN);
    const Vec zero(kP, 0.0);
    qm_DxH_1p(Px.data(), Fx.data(), zero.data(), C.data(), e.data(), na, nb, kN);
    const double h = 1e-5;
    Vec Cp(kN * kN), ep(kN), Pp(kP), Dp(kP), Cm(kN * kN), em(kN), Pm(kP), Dm(kP);
    qm_EF_1p(Cp.data(), ep.data(), Pp.data(), Dp.data(), plus(F, Fx, h).data(), na, nb, kN);
    qm_EF_1p(Cm.data(), em.data(), Pm.data(), Dm.data(), plus(F, Fx, -h).data(), na, nb, kN);
    double top = 0;
    for (int p = 0; p < kP; ++p) {
      EXPECT_NEAR(Px[p], (Pp[p] - Pm[p]) / (2 * h), 1e-7) << nb << " " << p;
      top = std::max(top, std::fabs(Px[p]));
    }
    EXPECT_GT(top, 1e-2);
  }
}

TEST(QmFockDiagonal, SpinPartEntersThroughTheOpenOrbitalsOnly) {
  std::mt19937 g(32);
  const Vec F = random_packed(g, 0.3), Fx = random_packed(g, 0.5), Fs = random_packed(g, 0.5);
  Vec C(kN * kN), e(kN), P(kP), Ds(kP), A(kP), B(kP), Z(kP);
  qm_EF_1p(C.data(), e.data(), P.data(), Ds.data(), F.data(), 3, 3, kN);
  qm_DxH_1p(A.data(), Fx.data(), Fs.data(), C.data(), e.data(), 3, 3, kN);
  qm_DxH_1p(B.data(), Fx.data(), nullptr, C.data(), e.data(), 3, 3, kN);  // never read
  for (int p = 0; p < kP; ++p) EXPECT_EQ(A[p], B[p]);
  qm_EF_1p(C.data(), e.data(), P.data(), Ds.data(), F.data(), 4, 2, kN);
  qm_DxH_1p(A.data(), Fx.data(), Fs.data(), C.data(), e.data(), 4, 2, kN);
  const Vec zero(kP, 0.0);
  qm_DxH_1p(B.data(), Fx.data(), zero.data(), C.data(), e.data(), 4, 2, kN);
  qm_DxH_1p(Z.data(), zero.data(), Fs.data(), C.data(), e.data(), 4, 2, kN);
  for (int p = 0; p < kP; ++p) EXPECT_NEAR(A[p], B[p] + Z[p], 1e-13);
}

TEST(QmFockDiagonal, BandEnergySecondDerivatives) {
  std::mt19937 g(33);
  constexpr int K = 3;
  const Vec F = random_packed(g, 0.3);
  Vec Fx;
  for (int k = 0; k < K; ++k) {
    const Vec f = random_packed(g, 0.5);
    Fx.insert(Fx.end(), f.begin(), f.end());
  }
  for (const int no : {2, 4}) {
    Vec C(kN * kN), e(kN), P(kP), Ds(kP), Hxx(K * (K + 1) / 2, 0.25);
    qm_EF_1p(C.data(), e.data(), P.data(), Ds.data(), F.data(), no, no, kN);
    qm_ExxH_1p(Hxx.data(), Fx.data(), C.data(), e.data(), kN, no, K);
    auto band = [&](double s, int k, double t, int l) {
      Vec M = F;
      for (int p = 0; p < kP; ++p) M[p] += s * Fx[k * kP + p] + t * Fx[l * kP + p];
      Vec Cq(kN * kN), eq(kN), Pq(kP), Dq(kP);
      qm_EF_1p(Cq.data(), eq.data(), Pq.data(), Dq.data(), M.data(), no, no, kN);
      double E = 0;
      for (int i = 0; i < no; ++i) E += eq[i];
      return E;
    };
    const double h = 1e-3;
    for (int k = 0; k < K; ++k)
      for (int l = 0; l <= k; ++l) {
        const double d = (band(h, k, h, l) - band(h, k, -h, l) - band(-h, k, h, l) + band(-h, k, -h, l)) / (4 * h * h);
        EXPECT_NEAR(Hxx[k * (k + 1) / 2 + l] - 0.25, d, 1e-5) << no << " " << k << " " << l;
      }
    Vec same(Hxx);
    qm_ExxH_1p(Hxx.data(), Fx.data(), C.data(), e.data(), kN, kN, K);  // no virtuals: nothing
    qm_ExxH_1p(Hxx.data(), Fx.data(), C.data(), e.data(), kN, no, 0);
    EXPECT_EQ(Hxx, same);
  }
}

TEST(QmFockDiagonal, FillingShiftsAndCopies) {
  std::mt19937 g(34);
  const Vec H = random_packed(g, 0.3);
  Vec C(kN * kN), e(kN), P(kP), Ds(kP), C2(2 * kN * kN), e2(2 * kN), P2(kP), D2(kP);
  double E = 1.0;
  qm_EH_1p(&E, C.data(), e.data(), P.data(), Ds.data(), H.data(), 1e-8, nullptr, 4, 2, kN, 1);
  EXPECT_NEAR(E, 1.0 + 2 * (e[0] + e[1]) + e[2] + e[3], 1e-14);
  Vec C1(kN * kN), e1(kN), P1(kP), S1(kP);
  qm_DH_1p(P1.data(), S1.data(), H.data(), C1.data(), e1.data(), 4, 2, kN);
  EXPECT_EQ(P, P1);
  EXPECT_EQ(Ds, S1);
  // Beta excess: the open orbitals still count alpha.
  qm_EF_1p(C1.data(), e1.data(), P1.data(), S1.data(), H.data(), 2, 4, kN);
  EXPECT_EQ(Ds, S1);
  // Shift 0 with a reference: as without; a large shift keeps the
  // reference's occupied space, so with R = C the result is unchanged.
  double E0 = 0, E1 = 0;
  qm_EH_1p(&E0, C2.data(), e2.data(), P2.data(), D2.data(), H.data(), 0.0, C.data(), 3, 3, kN, 1);
  qm_EH_1p(&E1, C1.data(), e1.data(), P1.data(), S1.data(), H.data(), 5.0, C.data(), 3, 3, kN, 1);
  for (int p = 0; p < kP; ++p) EXPECT_NEAR(P1[p], P2[p], 1e-10);
  EXPECT_NEAR(E0, E1, 1e-10);
  // Unrestricted without a reference: beta copies alpha.
  double Eu = 0;
  qm_EH_1p(&Eu, C2.data(), e2.data(), P2.data(), D2.data(), H.data(), 1e-8, nullptr, 4, 2, kN, 0);
  for (int i = 0; i < kN * kN; ++i) EXPECT_EQ(C2[i], C2[kN * kN + i]);
  EXPECT_NEAR(Eu, e2[0] + e2[1] + e2[2] + e2[3] + e2[0] + e2[1], 1e-14);
  for (int p = 0; p < kP; ++p) EXPECT_NEAR(D2[p], Ds[p], 1e-12);  // the two orbitals nb .. na
}

}  // namespace
}  // namespace qv
