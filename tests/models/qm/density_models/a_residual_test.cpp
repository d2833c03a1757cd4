// a-model residual against the diagonal blocks of D^2 - D of the density the
// a-model builder assembles; its change, Jacobian, gradients by d and its
// sensitivities to F against central differences; the closed forms of a
// single function, a unit weight and the penalty.
#include "models/qm/density_models/a_residual.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/density_models/a_block_density.hpp"
#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv::a_residual_test {
namespace {

using dmt::Mat;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

const std::vector<int32_t> kOffsets = {0, 3, 4, 6};  // blocks 3, 1, 2
// kM adds up the packed lengths of the blocks of 3, 1 and 2 functions. The parameters d and the
// residual share this layout, so the Jacobian is square, 10 x 10.
constexpr int kL = 3, kN = 6, kP = kN * (kN + 1) / 2, kM = 6 + 1 + 3;
constexpr double kTotal = 2.6;

// Packed positive definite blocks, one after another. The diagonal shift of at least 0.3 keeps
// every eigenvalue at or above 0.3, and its growth with i makes the diagonal uneven.
Mat random_d(std::mt19937& g) {
  Mat d;
  for (int b = 0; b < kL; ++b) {
    const int n = kOffsets[b + 1] - kOffsets[b];
    const Mat B = dmt::random_matrix(g, n, n, -0.5, 0.5);
    Mat A = dmt::mul(B, B, n, n, n, false, true);
    for (int i = 0; i < n; ++i) A[i * (n + 1)] += 0.3 + 0.2 * i;
    const Mat p = dmt::pack(A, n);
    d.insert(d.end(), p.begin(), p.end());
  }
  return d;
}

// Sum over both triangles of two packed symmetric matrices.
double both(const Mat& A, const Mat& B) {
  double x = 0;
  for (int k = 0; k < kN; ++k)
    for (int l = 0; l <= k; ++l) x += (k == l ? 1.0 : 2.0) * A[k * (k + 1) / 2 + l] * B[k * (k + 1) / 2 + l];
  return x;
}

Mat density(const Mat& d, const Mat& F) {
  Mat D(kP);
  // The null pointer stands where the multiplier would be returned; the callers here need just D.
  qm_t_DaQN(D.data(), F.data(), d.data(), nullptr, kOffsets.data(), kL, kTotal, 1);
  return D;
}

Mat residual(const Mat& d, const Mat& F) {
  Mat r(kM);
  qm_t_ADDaQ(r.data(), d.data(), F.data(), kOffsets.data(), kL, kTotal);
  return r;
}

// x + h * dx for vectors of equal length; serves for the parameters d as well as for packed F.
Mat moved(const Mat& x, const Mat& dx, double h) {
  Mat y = x;
  for (size_t k = 0; k < y.size(); ++k) y[k] += h * dx[k];
  return y;
}

TEST(QmAResidual, DiagonalBlocksOfDSquaredMinusD) {
  arena();
  std::mt19937 g(1);
  const Mat d = random_d(g), F = dmt::random_symmetric_packed(g, kN);
  const Mat D = dmt::unpack(density(d, F), kN), D2 = dmt::mul(D, D, kN, kN, kN);
  // Collected by rows of each block's lower triangle, the order of the residual. Diagonal elements
  // carry the factor 0.5 and the others 1.
  Mat want;
  for (int b = 0; b < kL; ++b)
    for (int k = kOffsets[b]; k < kOffsets[b + 1]; ++k)
      for (int l = kOffsets[b]; l <= k; ++l) want.push_back((k == l ? 0.5 : 1.0) * (D2[l * kN + k] - D[l * kN + k]));
  EXPECT_LT(dmt::max_diff(residual(d, F), want), 1e-13);
  // One function: D = N whatever d and F, r = (N^2 - N) / 2.
  const std::vector<int32_t> one = {0, 1};
  const double d1 = 0.8, F1 = -0.4;
  double r1 = 0;
  qm_t_ADDaQ(&r1, &d1, &F1, one.data(), 1, 0.7);
  // Gives -0.105; d1 and F1 are arbitrary, as the total alone fixes the density of a single
  // function.
  EXPECT_NEAR(r1, 0.5 * (0.49 - 0.7), 1e-15);
}

TEST(QmAResidual, ChangeAndJacobianAgainstCentralDifferences) {
  arena();
  std::mt19937 g(2);
  const Mat d = random_d(g), F = dmt::random_symmetric_packed(g, kN), p = dmt::random_matrix(g, kM, 1);
  Mat dr(kM), X(size_t(kM) * kM);
  // Change of the residual when all of d moves along p at fixed F and total.
  qm_t_ADXaQ(dr.data(), d.data(), p.data(), F.data(), kOffsets.data(), kL, kTotal);
  const double h = 1e-5;
  const Mat rp = residual(moved(d, p, h), F), rm = residual(moved(d, p, -h), F);
  for (int k = 0; k < kM; ++k) EXPECT_NEAR(dr[k], (rp[k] - rm[k]) / (2 * h), 1e-8) << k;
  qm_t_ADXanQ(X.data(), d.data(), F.data(), kOffsets.data(), kL, kTotal);
  for (int k = 0; k < kM; ++k) {
    double Xp = 0;
    // X is stored by columns, one per parameter. Its product with p must reproduce dr to
    // round-off, so the Jacobian is tied to the change already compared with differences and needs
    // none of its own.
    for (int c = 0; c < kM; ++c) Xp += X[size_t(c) * kM + k] * p[c];
    EXPECT_NEAR(Xp, dr[k], 1e-13) << k;
  }
}

TEST(QmAResidual, GradientsAndSensitivitiesToF) {
  arena();
  std::mt19937 g(3);
  const Mat d = random_d(g), F = dmt::random_symmetric_packed(g, kN), W = dmt::random_symmetric_packed(g, kN);
  const Mat G = dmt::random_symmetric_packed(g, kN), lambda = dmt::random_matrix(g, kM, 1);
  const double h = 1e-5;
  Mat gd(kM);
  qm_t_GDaQ(gd.data(), d.data(), W.data(), F.data(), kOffsets.data(), kL, kTotal);
  for (int c = 0; c < kM; ++c) {
    Mat e(kM, 0.0);
    e[c] = 1;
    // The derivative is by the packed parameter itself: an off-diagonal one moves both triangles,
    // and gd holds that whole change, without a factor of one half.
    const double fd = (both(W, density(moved(d, e, h), F)) - both(W, density(moved(d, e, -h), F))) / (2 * h);
    EXPECT_NEAR(gd[c], fd, 1e-8) << c;
  }
  // The fill of 5.0 shows that qm_t_PDaQ overwrites its output. It receives no F, so the
  // sensitivity cannot depend on F.
  Mat P(kP, 5.0);
  qm_t_PDaQ(P.data(), W.data(), d.data(), kOffsets.data(), kL);
  const double fdW = (both(W, density(d, moved(F, G, h))) - both(W, density(d, moved(F, G, -h)))) / (2 * h);
  EXPECT_NEAR(both(P, G), fdW, 1e-8);
  // The multiplier term adds dS/dF, S = lambda . r.
  Mat PS(kP, 0.0);
  // This call adds to its output, so PS has to start from zero.
  qm_t_PDDaQ(PS.data(), F.data(), lambda.data(), d.data(), kOffsets.data(), kL, kTotal);
  // S with lambda and d held fixed, so that its difference sees F alone.
  auto S = [&](const Mat& Fx) {
    const Mat r = residual(d, Fx);
    double x = 0;
    for (int k = 0; k < kM; ++k) x += lambda[k] * r[k];
    return x;
  };
  EXPECT_NEAR(both(PS, G), (S(moved(F, G, h)) - S(moved(F, G, -h))) / (2 * h), 1e-8);
  // A unit weight: <I, D> = N whatever d and F.
  Mat I(kP, 0.0);
  for (int k = 0; k < kN; ++k) I[k * (k + 3) / 2] = 1;
  qm_t_GDaQ(gd.data(), d.data(), I.data(), F.data(), kOffsets.data(), kL, kTotal);
  // P still holds the result for W, so near-zero values also require it to be overwritten. For
  // both gradients the part that comes from holding the total must cancel the rest.
  qm_t_PDaQ(P.data(), I.data(), d.data(), kOffsets.data(), kL);
  for (double x : gd) EXPECT_NEAR(x, 0.0, 1e-13);
  for (double x : P) EXPECT_NEAR(x, 0.0, 1e-13);
}

TEST(QmAResidual, PenaltyNearHalfUnit) {
  std::mt19937 g(4);
  const Mat d = random_d(g);
  Mat gE(kM);
  // Starting from 1.0 shows that the penalty is added to E; the check after the loop takes the 1.0
  // off again.
  double E = 1.0;
  qm_t_Eaa(&E, gE.data(), d.data(), kOffsets.data(), kL, 0.3);
  auto pen = [&](const Mat& x) {
    double e = 0;
    Mat gg(kM);
    qm_t_Eaa(&e, gg.data(), x.data(), kOffsets.data(), kL, 0.3);
    return e;
  };
  const double h = 1e-5;
  for (int c = 0; c < kM; ++c) {
    Mat e(kM, 0.0);
    e[c] = 1;
    EXPECT_NEAR(gE[c], (pen(moved(d, e, h)) - pen(moved(d, e, -h))) / (2 * h), 1e-8) << c;
  }
  EXPECT_NEAR(E - 1.0, pen(d), 1e-15);
  Mat half(kM, 0.0);
  for (int b = 0, o = 0; b < kL; ++b) {
    const int n = kOffsets[b + 1] - kOffsets[b];
    // Sets each block to half the unit matrix. For the block of 2 functions o = 7, so entries 7
    // and 9 become 0.5 and the off-diagonal entry 8 stays zero.
    for (int k = 0; k < n; ++k) half[o + k * (k + 3) / 2] = 0.5;
    o += n * (n + 1) / 2;
  }
  double E0 = 0;
  qm_t_Eaa(&E0, gE.data(), half.data(), kOffsets.data(), kL, 0.3);
  EXPECT_EQ(E0, 0.0);
  // gE still held the gradient at d, so exact zeros show that the gradient is overwritten, unlike
  // the energy.
  for (double x : gE) EXPECT_EQ(x, 0.0);
}

}  // namespace
}  // namespace qv::a_residual_test
