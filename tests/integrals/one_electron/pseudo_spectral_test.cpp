// Potentials of function products at points: one normalised s Gaussian in
// closed form; for water in cc-pVDZ the matrices at each point are minus the
// attraction of a unit charge there (VbbqNNM), the atom-pair blocks and the
// class blocks are the matrices' blocks, the density potential is the trace,
// the exchange-type products are the matrix times the grid vectors; the
// table contractions by hand; no points and empty tables add nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "integrals/one_electron/one_electron.hpp"
#include "one_electron_fixture.hpp"
#include "support/atomic_support.hpp"

namespace qv {
namespace {

constexpr double kThrPseudoSpectral = 1e-15;
const double kPointsPseudoSpectral[][3] = {{0.0, 0.0, 0.0}, {0.3, 0.7, 0.5}, {-1.1, 0.2, 2.4}, {4.0, -3.0, 6.0}, {0.0, 1.43, 1.11}};
constexpr int kNptsPseudoSpectral = 5;

class PseudoSpectral : public OneElectron {
 protected:
  // A(p) for every point, from the unit-charge attraction: -V(q = 1 at p).
  std::vector<std::vector<double>> attraction_matrices() {
    std::vector<std::vector<double>> A(kNptsPseudoSpectral, std::vector<double>(npk()));
    for (int p = 0; p < kNptsPseudoSpectral; ++p) {
      const double one = 1.0, zeta = 0.0;
      VbbqNNM(A[p].data(), b_, kPointsPseudoSpectral[p], &one, &zeta, 1, kThrPseudoSpectral);
      for (double& x : A[p]) x = -x;
    }
    return A;
  }
  std::vector<double> density(double phase) const {
    std::vector<double> D(npk());
    for (int64_t k = 0; k < npk(); ++k) D[k] = 0.3 * std::cos(0.37 * k + phase) + (k % 5 == 0 ? 0.4 : 0.0);
    return D;
  }
};

// phi = N^2 exp(-2a r^2), N^2 = (2a/pi)^(3/2): the potential at distance d
// is erf(sqrt(2a) d)/d, at the centre 2 sqrt(2a/pi).
TEST_F(PseudoSpectral, OneSGaussianInClosedForm) {
  double xyz[3] = {0.2, -0.1, 0.4};
  const double a = 0.8;
  b_ = staged_basis({{staged_shell(0, {a}, {1.0})}}, xyz);
  n_ = 1;
  const double pts[3][3] = {{0.2, -0.1, 0.4}, {0.7, 0.3, -0.2}, {3.0, 1.0, 2.0}};
  double want[3];
  for (int p = 0; p < 3; ++p) {
    const double d = std::hypot(pts[p][0] - xyz[0], pts[p][1] - xyz[1], pts[p][2] - xyz[2]);
    want[p] = d == 0.0 ? 2.0 * std::sqrt(2.0 * a / M_PI) : std::erf(std::sqrt(2.0 * a) * d) / d;
  }
  double M[3] = {9, 9, 9}, blk[3] = {9, 9, 9};
  Vbb0NNM(M, b_, &pts[0][0], 3, kThrPseudoSpectral);
  V0bbij(blk, &pts[0][0], b_->atoms[0], b_->atoms[0], xyz, xyz, kThrPseudoSpectral, 3, 0);
  // Y = the function's values times a density: X = A Y.
  const double Y[3] = {0.7, -1.2, 0.05};
  double X[3] = {0.5, 0.5, 0.5}, phi[3] = {0.25, 0.25, 0.25};
  V0bbD0N(X, Y, &pts[0][0], b_, 3, 1, kThrPseudoSpectral, 0);
  const double D = 1.7;
  V0bbDNN(phi, &D, &pts[0][0], b_, 3, 1, kThrPseudoSpectral);
  for (int p = 0; p < 3; ++p) {
    EXPECT_NEAR(M[p], want[p], 1e-13) << p;
    EXPECT_NEAR(blk[p], want[p], 1e-13) << p;
    EXPECT_NEAR(X[p], 0.5 + want[p] * Y[p], 1e-13) << p;
    EXPECT_NEAR(phi[p], 0.25 + D * want[p], 1e-13) << p;
  }
}

TEST_F(PseudoSpectral, MatricesBlocksTracesAndProducts) {
  load(water_b("cc-pVDZ"));
  const std::vector<std::vector<double>> A = attraction_matrices();
  // Vbb0NNM: one packed matrix per point.
  std::vector<double> M(kNptsPseudoSpectral * npk(), 7.0);
  Vbb0NNM(M.data(), b_, &kPointsPseudoSpectral[0][0], kNptsPseudoSpectral, kThrPseudoSpectral);
  for (int p = 0; p < kNptsPseudoSpectral; ++p)
    for (int64_t k = 0; k < npk(); ++k) ASSERT_NEAR(M[p * npk() + k], A[p][k], 1e-12) << p << " " << k;
  // V0bbij of every atom pair (both orders) and V0LLij of every class pair.
  const int* f = b_->fatom;
  for (int i = 0; i < b_->natom; ++i)
    for (int j = 0; j < b_->natom; ++j) {
      const AtomicBasisBlock *Bi = b_->atoms[i], *Bj = b_->atoms[j];
      const double *Ri = b_->xyz + 3 * i, *Rj = b_->xyz + 3 * j;
      std::vector<double> blk(int64_t{Bi->nf} * Bj->nf * kNptsPseudoSpectral, 9.0);
      V0bbij(blk.data(), &kPointsPseudoSpectral[0][0], Bj, Bi, Rj, Ri, kThrPseudoSpectral, kNptsPseudoSpectral, 0);
      for (int mu = 0; mu < Bi->nf; ++mu)
        for (int nu = 0; nu < Bj->nf; ++nu)
          for (int p = 0; p < kNptsPseudoSpectral; ++p)
            ASSERT_NEAR(blk[(int64_t{mu} * Bj->nf + nu) * kNptsPseudoSpectral + p], at(A[p], f[i] + mu, f[j] + nu), 1e-12)
                << i << j << mu << nu << p;
      for (int li = 0; li <= Bi->lmax; ++li)
        for (int lj = 0; lj <= Bj->lmax; ++lj) {
          const int rows = Bi->nsl[li] * (2 * li + 1), cols = Bj->nsl[lj] * (2 * lj + 1);
          const int r0 = Bi->fshell[Bi->fsl[li]], c0 = Bj->fshell[Bj->fsl[lj]];
          std::vector<double> cls(int64_t{rows} * cols * kNptsPseudoSpectral);
          ASSERT_EQ(V0LLij(cls.data(), &kPointsPseudoSpectral[0][0], Bj, Bi, Rj, Ri, kThrPseudoSpectral, kNptsPseudoSpectral, lj, li, 0), 1);
          for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
              for (int p = 0; p < kNptsPseudoSpectral; ++p)
                ASSERT_NEAR(cls[(int64_t{r} * cols + c) * kNptsPseudoSpectral + p], at(A[p], f[i] + r0 + r, f[j] + c0 + c), 1e-12);
        }
    }
  // V0bbDNN: phi_s(p) = sum D A(p); two equal densities give equal vectors.
  std::vector<double> D = density(0.2), D2 = density(1.1);
  std::vector<double> three(D);
  three.insert(three.end(), D2.begin(), D2.end());
  three.insert(three.end(), D.begin(), D.end());
  std::vector<double> phi(3 * kNptsPseudoSpectral, 0.5);
  V0bbDNN(phi.data(), three.data(), &kPointsPseudoSpectral[0][0], b_, kNptsPseudoSpectral, 3, kThrPseudoSpectral);
  for (int s = 0; s < 2; ++s)
    for (int p = 0; p < kNptsPseudoSpectral; ++p) {
      const std::vector<double>& Ds = s == 0 ? D : D2;
      double want = 0.0;
      for (int m = 0; m < n_; ++m)
        for (int n = 0; n < n_; ++n) want += at(Ds, m, n) * at(A[p], m, n);
      EXPECT_NEAR(phi[s * kNptsPseudoSpectral + p] - 0.5, want, 1e-11 * std::max(1.0, std::fabs(want))) << s << p;
    }
  for (int p = 0; p < kNptsPseudoSpectral; ++p) EXPECT_NEAR(phi[2 * kNptsPseudoSpectral + p], phi[p], 1e-13);
  // V0bbD0N: X(mu, p) = sum_nu A_mu,nu(p) Y(nu, p), two sets.
  std::vector<double> Y(2 * n_ * kNptsPseudoSpectral), X(2 * n_ * kNptsPseudoSpectral, -0.5);
  for (size_t k = 0; k < Y.size(); ++k) Y[k] = std::sin(0.71 * k + 0.3);
  V0bbD0N(X.data(), Y.data(), &kPointsPseudoSpectral[0][0], b_, kNptsPseudoSpectral, 2, kThrPseudoSpectral, 0);
  for (int s = 0; s < 2; ++s)
    for (int m = 0; m < n_; ++m)
      for (int p = 0; p < kNptsPseudoSpectral; ++p) {
        double want = -0.5;
        for (int n = 0; n < n_; ++n) want += at(A[p], m, n) * Y[(int64_t{s} * n_ + n) * kNptsPseudoSpectral + p];
        EXPECT_NEAR(X[(int64_t{s} * n_ + m) * kNptsPseudoSpectral + p], want, 1e-11) << s << m << p;
      }
  // No points: nothing added anywhere.
  std::vector<double> keep(X);
  V0bbD0N(X.data(), Y.data(), nullptr, b_, 0, 2, kThrPseudoSpectral, 0);
  V0bbDNN(phi.data(), three.data(), nullptr, b_, 0, 3, kThrPseudoSpectral);
  EXPECT_EQ(X, keep);
}

// A class pair far apart (no primitive pair survives): 0 and nothing
// written; the atom-pair block holds zeros there.
TEST_F(PseudoSpectral, ScreenedClassPair) {
  double xyz[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 40.0};
  b_ = staged_basis({{staged_shell(0, {2.0}, {1.0})}, {staged_shell(1, {3.0}, {1.0})}}, xyz);
  const double pt[3] = {0.0, 0.0, 20.0};
  std::vector<double> out(3, 5.0);
  EXPECT_EQ(V0LLij(out.data(), pt, b_->atoms[0], b_->atoms[1], xyz, xyz + 3, 1e-10, 1, 0, 1, 0), 0);
  EXPECT_EQ(out, std::vector<double>(3, 5.0));
  V0bbij(out.data(), pt, b_->atoms[0], b_->atoms[1], xyz, xyz + 3, 1e-10, 1, 0);
  EXPECT_EQ(out, std::vector<double>(3, 0.0));
}

TEST(PseudoSpectralTables, ElementwiseContractions) {
  // h = 2 rows, w = 3 columns of n = 2 vectors.
  std::vector<double> A(12);
  for (int k = 0; k < 12; ++k) A[k] = k + 1;
  const double y2[4] = {1, 2, 3, 4}, y3[6] = {1, -1, 2, -2, 0.5, 1};
  std::vector<double> Xj(6, 0.0), Xi(4, 0.0);
  mulVkijDkj(Xj.data(), y2, A.data(), 2, 3, 2);
  mulVkijDki(Xi.data(), y3, A.data(), 2, 3, 2);
  // X_j = A_0j y_0 + A_1j y_1: A_0j = (2j+1, 2j+2), A_1j = (2j+7, 2j+8).
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(Xj[2 * j], (2 * j + 1) * 1.0 + (2 * j + 7) * 3.0);
    EXPECT_EQ(Xj[2 * j + 1], (2 * j + 2) * 2.0 + (2 * j + 8) * 4.0);
  }
  // X_i = sum_j A_ij y_j.
  for (int i = 0; i < 2; ++i)
    for (int c = 0; c < 2; ++c) {
      double want = 0.0;
      for (int j = 0; j < 3; ++j) want += A[(i * 3 + j) * 2 + c] * y3[2 * j + c];
      EXPECT_EQ(Xi[2 * i + c], want);
    }
  std::vector<double> none(4, 3.0);
  mulVkijDkj(none.data(), y2, A.data(), 2, 0, 2);
  mulVkijDki(none.data(), y2, A.data(), 2, 0, 2);
  EXPECT_EQ(none, std::vector<double>(4, 3.0));
}

}  // namespace
}  // namespace qv
