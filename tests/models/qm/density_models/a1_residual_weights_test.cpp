// Gradient and Hessian product of the weighted a1 residual S = lambda . r
// against central and mixed second differences of S computed by the
// residual itself, the blocks moved as R exp(K(theta)) and the values
// directly, in the atom basis and the frame form; the target derivatives
// sigma_i of S (qm_t_UDDa1) and their parameter derivatives the same way;
// the raw-direction forms (blocks changed additively) likewise.
#include "models/qm/density_models/a1_residual_weights.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/density_models/a1_residual.hpp"
#include "models/qm/density_models/a1_response.hpp"
#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv::a1_residual_weights_test {
namespace {

using dmt::Mat;

// The static flag limits memm to one call per process, whichever test runs first.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

const std::vector<int32_t> kOffsets = {0, 3, 4, 6};  // blocks 3, 1, 2
// A block of n functions has n(n-1)/2 angles, giving 3, 0 and 1, and n values. Together that is
// n(n+1)/2, the size of its packed residual block, so kM = 10 counts both the parameters and the
// residual entries.
constexpr int kL = 3, kN = 6, kNr = 3 + 0 + 1, kM = kNr + kN;
const std::vector<double> kTargets = {1.6, 0.4, 1.1};

// lambda holds one weight per residual entry, kM in all.
struct Case {
  Mat c, a, F, lambda;
};

// A braced list is evaluated from left to right, so the four draws from g happen in a fixed order.
// Function call parentheses would leave that order open and the seed would no longer fix the case.
Case random_case(unsigned seed) {
  std::mt19937 g(seed);
  return {dmt::random_block_rotations(g, kOffsets), dmt::random_matrix(g, kN, 1, 0.4, 2.0),
          dmt::random_symmetric_packed(g, kN), dmt::random_matrix(g, kM, 1)};
}

// S at the parameters x = (angles, value changes).
double weighted(const Case& s, const std::vector<double>& x, int flag) {
  // The first kNr entries of x are read as angles and the remaining kN as additions to a. The
  // analytic results are split at kNr in the same way wherever they are compared.
  const Mat c = dmt::rotate_blocks(s.c, x.data(), kOffsets);
  Mat a = s.a, r(kM);
  for (int k = 0; k < kN; ++k) a[k] += x[kNr + k];
  qm_t_ADDa1(r.data(), c.data(), a.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL, flag);
  double S = 0;
  for (int k = 0; k < kM; ++k) S += s.lambda[k] * r[k];
  return S;
}

TEST(QmA1ResidualWeights, GradientAndHessianProductAgainstDifferences) {
  arena();
  for (int flag : {1, 0}) {
    // The seed depends on the flag, so the two passes use different cases, 22 for flag 1 and 21
    // for flag 0.
    const Case s = random_case(21 + flag);
    std::mt19937 g(5);
    const Mat v = dmt::random_matrix(g, kM, 1);
    Mat gt(kNr), ga(kN), gtx(kNr), gax(kN);
    qm_t_AGDa1o(gt.data(), ga.data(), s.c.data(), s.a.data(), s.lambda.data(), s.F.data(), kTargets.data(),
                kOffsets.data(), kL, flag);
    qm_t_AGXa1o(gtx.data(), gax.data(), s.c.data(), s.a.data(), v.data(), v.data() + kNr, s.lambda.data(), s.F.data(),
                kTargets.data(), kOffsets.data(), kL, flag);
    // The second difference divides by 4 h2^2, so it needs the larger step: rounding of 1e-16
    // becomes about 2.5e-9 with h2 = 1e-4, but would be about 2.5e-7 with 1e-5, close to the 1e-6
    // limit.
    const double h = 1e-5, h2 = 1e-4;
    double worst_g = 0, worst_h = 0;
    for (int k = 0; k < kM; ++k) {
      std::vector<double> x(kM, 0.0);
      x[k] = h;
      const double Sp = weighted(s, x, flag);
      x[k] = -h;
      const double fd = (Sp - weighted(s, x, flag)) / (2 * h);
      worst_g = std::fmax(worst_g, std::fabs((k < kNr ? gt[k] : ga[k - kNr]) - fd));
      // e_k^T H v by the mixed difference along e_k and v.
      auto at = [&](double se, double sv) {
        // Both displacements are summed into one parameter vector and applied as a single
        // rotation. Two rotations in succession would differ at second order, because rotations do
        // not commute, and that is the order measured here. Entry k already holds sv * v[k], hence
        // the addition.
        std::vector<double> y(kM, 0.0);
        for (int p = 0; p < kM; ++p) y[p] = sv * v[p];
        y[k] += se;
        return weighted(s, y, flag);
      };
      // The four corners cancel the value, the slopes and the pure second derivatives, leaving the
      // mixed one. For S = x y they give (h2^2 + h2^2 + h2^2 + h2^2) / (4 h2^2) = 1.
      const double mixed = (at(h2, h2) - at(h2, -h2) - at(-h2, h2) + at(-h2, -h2)) / (4 * h2 * h2);
      worst_h = std::fmax(worst_h, std::fabs((k < kNr ? gtx[k] : gax[k - kNr]) - mixed));
    }
    EXPECT_LT(worst_g, 1e-8) << "flag " << flag;
    EXPECT_LT(worst_h, 1e-6) << "flag " << flag;
  }
}

// sigma at the parameters x.
Mat sigma(const Case& s, const std::vector<double>& x, int flag) {
  // Moves the parameters exactly as weighted() does, so derivatives of sigma and of S refer to the
  // same angles and values.
  const Mat c = dmt::rotate_blocks(s.c, x.data(), kOffsets);
  Mat a = s.a, gq(kL, 0.0);
  for (int k = 0; k < kN; ++k) a[k] += x[kNr + k];
  qm_t_UDDa1(gq.data(), s.lambda.data(), c.data(), a.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL, flag);
  return gq;
}

TEST(QmA1ResidualWeights, TargetDerivativesByTheParameters) {
  arena();
  const std::vector<double> u = {0.7, -1.3, 0.4};
  for (int flag : {1, 0}) {
    const Case s = random_case(31 + flag);
    std::mt19937 g(6);
    const Mat v = dmt::random_matrix(g, kM, 1);
    Mat gt(kNr), ga(kN), dv(kL), T(size_t(kL) * kM);
    // Two views of the same derivative of sigma: this call contracts it with u over the blocks and
    // leaves a gradient over the parameters, while the next contracts it with v over the
    // parameters and leaves one number per block.
    qm_t_DGQa1o(gt.data(), ga.data(), s.c.data(), s.a.data(), s.lambda.data(), s.F.data(), kTargets.data(), u.data(),
                kOffsets.data(), kL, flag);
    qm_t_DUXa1o(dv.data(), s.c.data(), s.a.data(), v.data(), v.data() + kNr, s.lambda.data(), s.F.data(),
                kTargets.data(), kOffsets.data(), kL, flag);
    const double h = 1e-5;
    double worst = 0;
    for (int k = 0; k < kM; ++k) {
      std::vector<double> x(kM, 0.0);
      x[k] = h;
      const Mat sp = sigma(s, x, flag);
      x[k] = -h;
      const Mat sm = sigma(s, x, flag);
      double fd = 0;
      // The differences of the sigma_i are combined with u before the comparison, since gt and ga
      // hold the gradient of the weighted sum and not of a single sigma_i.
      for (int i = 0; i < kL; ++i) fd += u[i] * (sp[i] - sm[i]) / (2 * h);
      worst = std::fmax(worst, std::fabs((k < kNr ? gt[k] : ga[k - kNr]) - fd));
    }
    EXPECT_LT(worst, 1e-8) << "flag " << flag;
    std::vector<double> xp(kM), xm(kM);
    // Here all parameters move at once along v, so two evaluations of sigma suffice for all kL
    // derivatives.
    for (int k = 0; k < kM; ++k) xp[k] = h * v[k], xm[k] = -h * v[k];
    const Mat sp = sigma(s, xp, flag), sm = sigma(s, xm, flag);
    for (int i = 0; i < kL; ++i) EXPECT_NEAR(dv[i], (sp[i] - sm[i]) / (2 * h), 1e-8) << "flag " << flag;
    // qm_t_DUXa1n takes no flag; its rows are compared with the directional form called with flag
    // 0, so the check belongs to that pass.
    if (flag == 0) {
      // Rows of the frame-form Jacobian against the directional form.
      qm_t_DUXa1n(T.data(), s.c.data(), s.a.data(), s.lambda.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL);
      double worst_n = 0;
      for (int k = 0; k < kM; ++k) {
        Mat e(kM, 0.0), col(kL);
        e[k] = 1;
        qm_t_DUXa1o(col.data(), s.c.data(), s.a.data(), e.data(), e.data() + kNr, s.lambda.data(), s.F.data(),
                    kTargets.data(), kOffsets.data(), kL, 0);
        // T is stored block by block with kM entries per row, so the derivative of sigma_1 by
        // parameter 4, the first value, is T[1 * 10 + 4]. Both sides are analytic, which permits
        // the 1e-13 limit.
        for (int i = 0; i < kL; ++i) worst_n = std::fmax(worst_n, std::fabs(T[size_t(i) * kM + k] - col[i]));
      }
      EXPECT_LT(worst_n, 1e-13);
    }
  }
}

// The explicit frame-form Hessian, pair by pair, against the Hessian
// products along every unit direction; blocks of 3, 1 and 2 functions
// cover pairs with and without angles on either side.
TEST(QmA1ResidualWeights, ExplicitHessianIsTheHessianProduct) {
  arena();
  const Case s = random_case(31);
  // The filler 7.0 makes an entry that is left unwritten, or added to instead of set, show up as a
  // large difference.
  std::vector<double> H(kM * (kM + 1) / 2, 7.0);
  qm_t_AGXa1n(H.data(), s.c.data(), s.a.data(), s.lambda.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL);
  double worst = 0, largest = 0;
  for (int k = 0; k < kM; ++k) {
    Mat e(kM), gtx(kNr), gax(kN);
    e[k] = 1;
    qm_t_AGXa1o(gtx.data(), gax.data(), s.c.data(), s.a.data(), e.data(), e.data() + kNr, s.lambda.data(),
                s.F.data(), kTargets.data(), kOffsets.data(), kL, 0);
    for (int p = 0; p < kM; ++p) {
      const double want = p < kNr ? gtx[p] : gax[p - kNr];
      // H keeps the lower triangle, so the larger index selects the row: p = 5, k = 2 and p = 2, k
      // = 5 both read entry 15 + 2 = 17. Off-diagonal entries are thus compared with the products
      // along both unit directions, which also tests the symmetry of those products.
      const double got = p >= k ? H[p * (p + 1) / 2 + k] : H[k * (k + 1) / 2 + p];
      worst = std::fmax(worst, std::fabs(got - want));
      largest = std::fmax(largest, std::fabs(want));
    }
  }
  // The limit scales with the largest element, and the next check keeps that scale from being so
  // small that the agreement says little.
  EXPECT_LT(worst, 1e-12 * largest);
  EXPECT_GT(largest, 1e-2);
}

// The raw-direction forms (a change dc of the blocks in the layout of c, not
// an angle): the residual's change equals central differences of the
// residual at c + h dc, a + h da (per-atom targets and one total); the
// gradients of S = lambda . r and of sum_i u_i sigma_i are the adjoints of
// those changes; the change of the gradient of S equals differences of it.
TEST(QmA1ResidualWeights, RawDirectionFormsAgainstDifferences) {
  arena();
  constexpr int kNc = 9 + 1 + 4;
  // kTotal equals the sum of kTargets, 1.6 + 0.4 + 1.1. The step is a power of two, about 6.1e-5,
  // so multiplying by it and dividing by 2h add no rounding of their own; its square, about
  // 3.7e-9, is well under the 1e-6 tolerances.
  constexpr double kTotal = 3.1, h = 0x1p-14;
  for (int flag : {1, 0}) {
    const Case s = random_case(41 + flag);
    std::mt19937 g(9);
    const Mat dc = dmt::random_matrix(g, kNc, 1), da = dmt::random_matrix(g, kN, 1), u = dmt::random_matrix(g, kL, 1);
    // Starts again from the case at each call, so the move to -h does not build on the move to h.
    // The blocks are changed element by element and are in general no longer orthogonal, unlike
    // those from rotate_blocks.
    auto moved = [&](double t, Mat& c, Mat& a) {
      c = s.c, a = s.a;
      for (int k = 0; k < kNc; ++k) c[k] += t * dc[k];
      for (int k = 0; k < kN; ++k) a[k] += t * da[k];
    };
    Mat c, a, rp(kM), rm(kM), dr(kM), drq(kM), rqp(kM), rqm(kM);
    moved(h, c, a);
    qm_t_ADDa1(rp.data(), c.data(), a.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL, flag);
    qm_t_ADDa1Q(rqp.data(), c.data(), a.data(), s.F.data(), kOffsets.data(), kL, kTotal, flag);
    Mat gcp(kNc), gap(kN), sp(kL, 0.0);
    qm_t_AGDa1(gcp.data(), gap.data(), c.data(), a.data(), s.lambda.data(), s.F.data(), kTargets.data(),
               kOffsets.data(), kL, flag);
    qm_t_UDDa1(sp.data(), s.lambda.data(), c.data(), a.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL, flag);
    // This overwrites c and a, so the residuals, the gradient and sigma at +h must all have been
    // taken before it.
    moved(-h, c, a);
    qm_t_ADDa1(rm.data(), c.data(), a.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL, flag);
    qm_t_ADDa1Q(rqm.data(), c.data(), a.data(), s.F.data(), kOffsets.data(), kL, kTotal, flag);
    Mat gcm(kNc), gam(kN), sm(kL, 0.0);
    qm_t_AGDa1(gcm.data(), gam.data(), c.data(), a.data(), s.lambda.data(), s.F.data(), kTargets.data(),
               kOffsets.data(), kL, flag);
    qm_t_UDDa1(sm.data(), s.lambda.data(), c.data(), a.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL, flag);

    // The analytic forms are evaluated at the unmoved point s.c, s.a, the midpoint of the two
    // displaced ones.
    qm_t_ADXa1(dr.data(), s.c.data(), s.a.data(), dc.data(), da.data(), s.F.data(), kTargets.data(), kOffsets.data(),
               kL, flag);
    qm_t_ADXa1Q(drq.data(), s.c.data(), s.a.data(), dc.data(), da.data(), s.F.data(), kTotal, kOffsets.data(), kL,
                flag);
    double lr = 0, largest = 0;
    for (int k = 0; k < kM; ++k) {
      EXPECT_NEAR(dr[k], (rp[k] - rm[k]) / (2 * h), 1e-6) << "ADXa1 flag " << flag << " " << k;
      EXPECT_NEAR(drq[k], (rqp[k] - rqm[k]) / (2 * h), 1e-6) << "ADXa1Q flag " << flag << " " << k;
      // lambda . dr is the change of S along (dc, da) obtained from the residual side. It is kept
      // as the reference for the gradient below.
      lr += s.lambda[k] * dr[k];
      largest = std::fmax(largest, std::fabs(dr[k]));
    }
    EXPECT_GT(largest, 1e-2);

    Mat gc(kNc), ga(kN), gcx(kNc), gax(kN), v(kL), gu(kNc), gua(kN);
    qm_t_AGDa1(gc.data(), ga.data(), s.c.data(), s.a.data(), s.lambda.data(), s.F.data(), kTargets.data(),
               kOffsets.data(), kL, flag);
    double gd = 0;
    for (int k = 0; k < kNc; ++k) gd += gc[k] * dc[k];
    for (int k = 0; k < kN; ++k) gd += ga[k] * da[k];
    // The adjoint identity: the gradient contracted with the direction must equal lambda
    // contracted with the residual's change. Neither side contains a finite difference, so the
    // limit is 1e-10 instead of 1e-6.
    EXPECT_NEAR(gd, lr, 1e-10 * std::fmax(1, std::fabs(lr))) << "AGDa1 flag " << flag;

    qm_t_AGXa1(gcx.data(), gax.data(), s.c.data(), s.a.data(), dc.data(), da.data(), s.lambda.data(), s.F.data(),
               kTargets.data(), kOffsets.data(), kL, flag);
    for (int k = 0; k < kNc; ++k) EXPECT_NEAR(gcx[k], (gcp[k] - gcm[k]) / (2 * h), 1e-6) << "AGXa1 flag " << flag;
    for (int k = 0; k < kN; ++k) EXPECT_NEAR(gax[k], (gap[k] - gam[k]) / (2 * h), 1e-6) << "AGXa1 flag " << flag;

    qm_t_DUXa1(v.data(), s.c.data(), s.a.data(), dc.data(), da.data(), s.lambda.data(), s.F.data(), kTargets.data(),
               kOffsets.data(), kL, flag);
    double uv = 0;
    for (int i = 0; i < kL; ++i) {
      EXPECT_NEAR(v[i], (sp[i] - sm[i]) / (2 * h), 1e-6) << "DUXa1 flag " << flag << " " << i;
      // Collects sum_i u_i times the change of sigma_i, the reference for qm_t_DGQa1 below.
      uv += u[i] * v[i];
    }
    qm_t_DGQa1(gu.data(), gua.data(), s.c.data(), s.a.data(), s.lambda.data(), s.F.data(), kTargets.data(), u.data(),
               kOffsets.data(), kL, flag);
    double ud = 0;
    for (int k = 0; k < kNc; ++k) ud += gu[k] * dc[k];
    for (int k = 0; k < kN; ++k) ud += gua[k] * da[k];
    // The same identity for sigma: qm_t_DGQa1 applies u first and the direction afterwards,
    // qm_t_DUXa1 the direction first and u afterwards, and the order must not matter.
    EXPECT_NEAR(ud, uv, 1e-10 * std::fmax(1, std::fabs(uv))) << "DGQa1 flag " << flag;
  }
}

}  // namespace
}  // namespace qv::a1_residual_weights_test
