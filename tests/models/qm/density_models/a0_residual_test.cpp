// a0 residual against the diagonal of D~^2 - D~ of the assembled density
// (pair blocks of the one-multiplier density weighted once more by z), its
// change against central differences, the transposed product by the
// adjoint identity lambda . (X x) = g . x, and the closed forms of one
// function and of absent weights.
#include "models/qm/density_models/a0_residual.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/density_models/a0_block_density.hpp"
#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv::a0_residual_test {
namespace {

using dmt::Mat;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

const std::vector<int32_t> kOffsets = {0, 3, 4, 6};  // blocks 3, 1, 2
constexpr int kL = 3, kN = 6, kP = kN * (kN + 1) / 2;
const std::vector<double> kTargets = {1.7, 0.6, 0.9};
constexpr double kTotal = 3.1;

int block_of(int f) {
  int b = 0;
  while (kOffsets[b + 1] <= f) ++b;
  return b;
}

// Half the diagonal of D^2 - D.
Mat dense_residual(const Mat& Dp) {
  const Mat D = dmt::unpack(Dp, kN), D2 = dmt::mul(D, D, kN, kN, kN);
  Mat r(kN);
  for (int k = 0; k < kN; ++k) r[k] = 0.5 * (D2[k * (kN + 1)] - D[k * (kN + 1)]);
  return r;
}

struct Case {
  Mat a, F, z, zc, lambda, x;
};

Case random_case(unsigned seed) {
  std::mt19937 g(seed);
  Case s{dmt::random_matrix(g, kN, 1, 0.5, 2.0),
         dmt::random_symmetric_packed(g, kN),
         dmt::random_matrix(g, kL * (kL + 1) / 2, 1, 0.3, 1.0),
         {},
         dmt::random_matrix(g, kN, 1),
         dmt::random_matrix(g, kN, 1)};
  for (double v : s.z) s.zc.push_back(1 - v * v);
  return s;
}

Mat moved(const Mat& a, const Mat& x, double h) {
  Mat b = a;
  for (size_t k = 0; k < b.size(); ++k) b[k] += h * x[k];
  return b;
}

TEST(QmA0Residual, DiagonalOfDSquaredMinusD) {
  arena();
  const Case s = random_case(1);
  Mat D(kP), r(kN);
  qm_t_Da0N(D.data(), s.F.data(), kTargets.data(), s.a.data(), kOffsets.data(), kL);
  qm_t_ADDa0(r.data(), s.a.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL);
  EXPECT_LT(dmt::max_diff(r, dense_residual(D)), 1e-13);
  qm_t_Da0QN(D.data(), s.F.data(), s.a.data(), s.z.data(), s.zc.data(), kOffsets.data(), kL, kTotal, 1);
  for (int k = 0; k < kN; ++k)
    for (int l = 0; l < k; ++l) {
      const int i = block_of(k), j = block_of(l);
      if (i != j) D[k * (k + 1) / 2 + l] *= s.z[i * (i + 1) / 2 + j];
    }
  qm_t_ADDa0Q(r.data(), s.a.data(), s.F.data(), s.z.data(), s.zc.data(), kTotal, kOffsets.data(), kL);
  EXPECT_LT(dmt::max_diff(r, dense_residual(D)), 1e-13);
  // No weights: the same as z = 1, zc = 0.
  const Mat one(s.z.size(), 1.0), zero(s.z.size(), 0.0);
  Mat r1(kN), r0(kN);
  qm_t_ADDa0Q(r1.data(), s.a.data(), s.F.data(), one.data(), zero.data(), kTotal, kOffsets.data(), kL);
  qm_t_ADDa0Q(r0.data(), s.a.data(), s.F.data(), nullptr, nullptr, kTotal, kOffsets.data(), kL);
  EXPECT_LT(dmt::max_diff(r1, r0), 1e-15);
  // One function: r = (t^2 - t) / 2 whatever a and F.
  const std::vector<int32_t> single = {0, 1};
  const double a1 = 0.9, F1 = 0.3, t = 0.8;
  double rq = 0, dr = 1, g = 1, x1 = 1, lam = 1;
  qm_t_ADDa0(&rq, &a1, &F1, &t, single.data(), 1);
  EXPECT_NEAR(rq, 0.5 * (t * t - t), 1e-15);
  qm_t_ADXa0(&dr, &a1, &x1, &F1, &t, single.data(), 1);
  qm_t_AGDa0(&g, &a1, &lam, &F1, &t, single.data(), 1);
  EXPECT_NEAR(dr, 0.0, 1e-15);
  EXPECT_NEAR(g, 0.0, 1e-15);
}

TEST(QmA0Residual, ChangeAndTransposedProduct) {
  arena();
  for (int form = 0; form < 3; ++form) {  // per atom, one total with weights, one total without
    const Case s = random_case(10 + form);
    const double* z = form == 1 ? s.z.data() : nullptr;
    const double* zc = form == 1 ? s.zc.data() : nullptr;
    auto res = [&](const Mat& a) {
      Mat r(kN);
      if (form == 0)
        qm_t_ADDa0(r.data(), a.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL);
      else
        qm_t_ADDa0Q(r.data(), a.data(), s.F.data(), z, zc, kTotal, kOffsets.data(), kL);
      return r;
    };
    Mat dr(kN), g(kN);
    if (form == 0) {
      qm_t_ADXa0(dr.data(), s.a.data(), s.x.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL);
      qm_t_AGDa0(g.data(), s.a.data(), s.lambda.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL);
    } else {
      qm_t_ADXa0Q(dr.data(), s.a.data(), s.x.data(), s.F.data(), z, zc, kTotal, kOffsets.data(), kL);
      qm_t_AGDa0Q(g.data(), s.a.data(), s.lambda.data(), s.F.data(), z, zc, kTotal, kOffsets.data(), kL);
    }
    const double h = 1e-5;
    const Mat rp = res(moved(s.a, s.x, h)), rm = res(moved(s.a, s.x, -h));
    double lx = 0, gx = 0;
    for (int k = 0; k < kN; ++k) {
      EXPECT_NEAR(dr[k], (rp[k] - rm[k]) / (2 * h), 1e-8) << "form " << form << " function " << k;
      lx += s.lambda[k] * dr[k];
      gx += g[k] * s.x[k];
    }
    EXPECT_NEAR(gx, lx, 1e-13) << "form " << form;
  }
}

// Along a change H of F: the change of r and of its change along x against
// central differences in F, the transposed form by lambda . (Z x) = g . x.
TEST(QmA0Residual, ChangesAlongTheFockMatrix) {
  arena();
  for (bool weights : {false, true}) {
    const Case s = random_case(weights ? 41 : 42);
    std::mt19937 g(9);
    const Mat H = dmt::random_symmetric_packed(g, kN);
    const double* z = weights ? s.z.data() : nullptr;
    const double* zc = weights ? s.zc.data() : nullptr;
    const double h = 1e-5;
    const Mat Fp = moved(s.F, H, h), Fm = moved(s.F, H, -h);
    Mat dr(kN), dx(kN), gz(kN), rp(kN), rm(kN), xp(kN), xm(kN);
    qm_t_ADZa0Q(dr.data(), s.a.data(), s.F.data(), H.data(), z, zc, kTotal, kOffsets.data(), kL);
    qm_t_AZXa0Q(dx.data(), s.a.data(), s.x.data(), s.F.data(), H.data(), z, zc, kTotal, kOffsets.data(), kL);
    qm_t_AGZa0Q(gz.data(), s.a.data(), s.lambda.data(), s.F.data(), H.data(), z, zc, kTotal, kOffsets.data(), kL);
    qm_t_ADDa0Q(rp.data(), s.a.data(), Fp.data(), z, zc, kTotal, kOffsets.data(), kL);
    qm_t_ADDa0Q(rm.data(), s.a.data(), Fm.data(), z, zc, kTotal, kOffsets.data(), kL);
    qm_t_ADXa0Q(xp.data(), s.a.data(), s.x.data(), Fp.data(), z, zc, kTotal, kOffsets.data(), kL);
    qm_t_ADXa0Q(xm.data(), s.a.data(), s.x.data(), Fm.data(), z, zc, kTotal, kOffsets.data(), kL);
    double lx = 0, gx = 0;
    for (int k = 0; k < kN; ++k) {
      EXPECT_NEAR(dr[k], (rp[k] - rm[k]) / (2 * h), 1e-8) << weights << " " << k;
      EXPECT_NEAR(dx[k], (xp[k] - xm[k]) / (2 * h), 1e-8) << weights << " " << k;
      lx += s.lambda[k] * dx[k];
      gx += gz[k] * s.x[k];
    }
    EXPECT_NEAR(gx, lx, 1e-12) << weights;
  }
}

// Second order in a: the second change against central differences of the
// first along x2, its symmetry in x1 and x2, and the Hessian product of S by
// lambda . (XX x2) = (Hess S x) . x2.
TEST(QmA0Residual, SecondChangesAlongTheValues) {
  arena();
  for (bool weights : {false, true}) {
    const Case s = random_case(weights ? 51 : 52);
    std::mt19937 g(11);
    const Mat x2 = dmt::random_matrix(g, kN, 1);
    const double* z = weights ? s.z.data() : nullptr;
    const double* zc = weights ? s.zc.data() : nullptr;
    const double h = 1e-5;
    Mat d12(kN), d21(kN), gx(kN), xp(kN), xm(kN);
    qm_t_AXXa0Q(d12.data(), s.a.data(), s.x.data(), x2.data(), s.F.data(), z, zc, kTotal, kOffsets.data(), kL);
    qm_t_AXXa0Q(d21.data(), s.a.data(), x2.data(), s.x.data(), s.F.data(), z, zc, kTotal, kOffsets.data(), kL);
    qm_t_AGXa0Q(gx.data(), s.a.data(), s.x.data(), s.lambda.data(), s.F.data(), z, zc, kTotal, kOffsets.data(), kL);
    qm_t_ADXa0Q(xp.data(), moved(s.a, x2, h).data(), s.x.data(), s.F.data(), z, zc, kTotal, kOffsets.data(), kL);
    qm_t_ADXa0Q(xm.data(), moved(s.a, x2, -h).data(), s.x.data(), s.F.data(), z, zc, kTotal, kOffsets.data(), kL);
    double lx = 0, gx2 = 0;
    for (int k = 0; k < kN; ++k) {
      EXPECT_NEAR(d12[k], (xp[k] - xm[k]) / (2 * h), 1e-8) << weights << " " << k;
      EXPECT_NEAR(d12[k], d21[k], 1e-13) << weights << " " << k;
      lx += s.lambda[k] * d12[k];
      gx2 += gx[k] * x2[k];
    }
    EXPECT_NEAR(gx2, lx, 1e-12) << weights;
  }
}

}  // namespace
}  // namespace qv::a0_residual_test
