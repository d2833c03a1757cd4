// a0 gradient of <W, D> and the F-sensitivities of <W, D> and of the weighted
// residual against central differences of the assembled density and of the
// residual, with and without pair weights; the response mode as the change
// of the density mode along F.
#include "models/qm/density_models/a0_gradients.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/density_models/a0_block_density.hpp"
#include "models/qm/density_models/a0_residual.hpp"
#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv::a0_gradients_test {
namespace {

using dmt::Mat;

// Feeds random inputs to the derivative kernels and compares each result with a central difference
// of the quantity it differentiates. E turns values a and a matrix F into the number <W, D>, and S
// turns F into lambda . r. First derivatives are checked against these two, and the kernels that
// have passed then supply the differences for the changes along x. The static flag makes the memm
// call happen once, and it has to come before the first kernel call.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

const std::vector<int32_t> kOffsets = {0, 3, 4, 6};  // blocks 3, 1, 2
// These must follow kOffsets: three blocks, the last ending at 6, and 6 * 7 / 2 = 21 packed
// elements.
constexpr int kL = 3, kN = 6, kP = kN * (kN + 1) / 2;
constexpr double kTotal = 3.1;

// Full inner product of two symmetric matrices from their packed lower triangles. An element off
// the diagonal is stored once but stands for two, hence the factor 2.
double both(const Mat& A, const Mat& B) {
  double x = 0;
  for (int k = 0; k < kN; ++k)
    for (int l = 0; l <= k; ++l) x += (k == l ? 1.0 : 2.0) * A[k * (k + 1) / 2 + l] * B[k * (k + 1) / 2 + l];
  return x;
}

// Returns a + h x and leaves a as it was. The length comes from a, so it serves both the 6 values
// and the 21 packed elements of F.
Mat moved(const Mat& a, const Mat& x, double h) {
  Mat b = a;
  for (size_t k = 0; k < b.size(); ++k) b[k] += h * x[k];
  return b;
}

TEST(QmA0Gradients, AgainstCentralDifferences) {
  arena();
  for (bool weights : {false, true}) {
    std::mt19937 g(weights ? 7 : 8);
    const Mat a = dmt::random_matrix(g, kN, 1, 0.5, 2.0), F = dmt::random_symmetric_packed(g, kN);
    const Mat W = dmt::random_symmetric_packed(g, kN), H = dmt::random_symmetric_packed(g, kN);
    const Mat lambda = dmt::random_matrix(g, kN, 1);
    const Mat z = dmt::random_matrix(g, kL * (kL + 1) / 2, 1, 0.3, 1.0);
    Mat zc;
    for (double v : z) zc.push_back(1 - v * v);
    const double* zp = weights ? z.data() : nullptr;
    const double* zcp = weights ? zc.data() : nullptr;
    auto E = [&](const Mat& ax, const Mat& Fx) {
      Mat D(kP);
      qm_t_Da0QN(D.data(), Fx.data(), ax.data(), zp, zcp, kOffsets.data(), kL, kTotal, 1);
      return both(W, D);
    };
    // lambda is held fixed here, so the difference of S along H tests the F-derivative of the
    // weighted residual alone.
    auto S = [&](const Mat& Fx) {
      Mat r(kN);
      qm_t_ADDa0Q(r.data(), a.data(), Fx.data(), zp, zcp, kTotal, kOffsets.data(), kL);
      double s = 0;
      for (int k = 0; k < kN; ++k) s += lambda[k] * r[k];
      return s;
    };
    // Truncation goes as h^2 = 1e-10 and rounding as about 1e-16 / h = 1e-11, both well below the
    // 1e-8 bounds.
    const double h = 1e-5;
    Mat gd(kN), gH(kN);
    qm_t_GDa0Q(gd.data(), a.data(), W.data(), F.data(), zp, zcp, kTotal, kOffsets.data(), kL, 1);
    // With the last argument 0, H takes the place of F and F itself is not passed. The result can
    // match the difference of gp and gm only because the gradient is affine in F.
    qm_t_GDa0Q(gH.data(), a.data(), W.data(), H.data(), zp, zcp, kTotal, kOffsets.data(), kL, 0);
    Mat gp(kN), gm(kN);
    qm_t_GDa0Q(gp.data(), a.data(), W.data(), moved(F, H, h).data(), zp, zcp, kTotal, kOffsets.data(), kL, 1);
    qm_t_GDa0Q(gm.data(), a.data(), W.data(), moved(F, H, -h).data(), zp, zcp, kTotal, kOffsets.data(), kL, 1);
    for (int k = 0; k < kN; ++k) {
      Mat e(kN, 0.0);
      e[k] = 1;
      EXPECT_NEAR(gd[k], (E(moved(a, e, h), F) - E(moved(a, e, -h), F)) / (2 * h), 1e-8) << weights << " " << k;
      EXPECT_NEAR(gH[k], (gp[k] - gm[k]) / (2 * h), 1e-8) << weights << " response " << k;
    }
    // P starts at 4 so that a kernel adding to its output instead of overwriting it would fail. PS
    // starts at zero, so this test does not tell the two apart for it.
    Mat P(kP, 4.0), PS(kP, 0.0);
    qm_t_PDa0Q(P.data(), W.data(), a.data(), zp, zcp, kOffsets.data(), kL);
    EXPECT_NEAR(both(P, H), (E(a, moved(F, H, h)) - E(a, moved(F, H, -h))) / (2 * h), 1e-8) << weights;
    qm_t_PDDa0Q(PS.data(), F.data(), lambda.data(), a.data(), zp, zcp, kTotal, kOffsets.data(), kL, 1);
    EXPECT_NEAR(both(PS, H), (S(moved(F, H, h)) - S(moved(F, H, -h))) / (2 * h), 1e-8) << weights;
    // Changes along x against central differences of the three results.
    const Mat x = dmt::random_matrix(g, kN, 1);
    Mat gx(kN), Px(kP, 3.0), PSx(kP, 0.0);
    // Second derivatives: gx is the change of the a gradient along x, Px and PSx the changes of
    // the two F-sensitivities.
    qm_t_GXa0Q(gx.data(), a.data(), x.data(), W.data(), F.data(), zp, zcp, kTotal, kOffsets.data(), kL);
    qm_t_PXa0Q(Px.data(), W.data(), a.data(), x.data(), zp, zcp, kOffsets.data(), kL);
    qm_t_PDXa0Q(PSx.data(), F.data(), lambda.data(), a.data(), x.data(), zp, zcp, kTotal, kOffsets.data(), kL);
    const Mat ap = moved(a, x, h), am = moved(a, x, -h);
    Mat g1(kN), g2(kN), P1(kP), P2(kP), Q1(kP, 0.0), Q2(kP, 0.0);
    qm_t_GDa0Q(g1.data(), ap.data(), W.data(), F.data(), zp, zcp, kTotal, kOffsets.data(), kL, 1);
    qm_t_GDa0Q(g2.data(), am.data(), W.data(), F.data(), zp, zcp, kTotal, kOffsets.data(), kL, 1);
    qm_t_PDa0Q(P1.data(), W.data(), ap.data(), zp, zcp, kOffsets.data(), kL);
    qm_t_PDa0Q(P2.data(), W.data(), am.data(), zp, zcp, kOffsets.data(), kL);
    qm_t_PDDa0Q(Q1.data(), F.data(), lambda.data(), ap.data(), zp, zcp, kTotal, kOffsets.data(), kL, 1);
    qm_t_PDDa0Q(Q2.data(), F.data(), lambda.data(), am.data(), zp, zcp, kTotal, kOffsets.data(), kL, 1);
    for (int k = 0; k < kN; ++k) EXPECT_NEAR(gx[k], (g1[k] - g2[k]) / (2 * h), 1e-8) << weights << " " << k;
    for (int k = 0; k < kP; ++k) {
      EXPECT_NEAR(Px[k], (P1[k] - P2[k]) / (2 * h), 1e-8) << weights << " " << k;
      EXPECT_NEAR(PSx[k], (Q1[k] - Q2[k]) / (2 * h), 1e-8) << weights << " " << k;
    }
  }
}

}  // namespace
}  // namespace qv::a0_gradients_test
