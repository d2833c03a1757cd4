// Energy kernels of the a1 density against independent values: the energy
// against the full contraction of W with qm_t_Da1N / qm_t_Da1QN, every
// gradient against central differences of the quantity it differentiates
// (by the parameters along a raw direction, by F, by the targets).
#include "models/qm/density_models/a1_energy_kernels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv::a1_energy_kernels_test {
namespace {

using dmt::Mat;

void arena() {
  // The static flag lets memm run once per process, however many of the tests below call this and
  // in whatever order they are run.
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

const std::vector<int32_t> kOffsets = {0, 4, 5, 6, 9, 10};
constexpr int kL = 5, kN = 10, kP = kN * (kN + 1) / 2, kNc = 16 + 1 + 1 + 9 + 1;
// One target per block, in the order of kOffsets: 2.1 belongs to the block of 4 and 1.3 to the
// block of 3. They sum to 5.0, while kTotal is 4.5, so the two forms of the density are tested
// under different constraints.
const Mat kTargets = {2.1, 0.4, 0.5, 1.3, 0.7};
constexpr double kStep = 1e-5, kTotal = 4.5;

// Inner product of two symmetric matrices stored as packed lower triangles, element (p, q) with q
// <= p at p(p+1)/2 + q. An off-diagonal element stands for two entries of the full matrix and so
// counts twice: (3, 1) sits at 7 and enters with weight 2.
double full_dot(const Mat& A, const Mat& B) {
  double s = 0;
  for (int p = 0; p < kN; ++p)
    for (int q = 0; q <= p; ++q) s += (p == q ? 1 : 2) * A[p * (p + 1) / 2 + q] * B[p * (p + 1) / 2 + q];
  return s;
}

// dc and da are a raw direction: dc changes the 28 rotation elements independently and does not
// keep the blocks orthogonal. dF is a packed symmetric direction for F, and u holds one weight per
// block.
struct Case {
  Mat c, a, F, W, dc, da, dF, u;
};

Case random_case(unsigned seed) {
  std::mt19937 g(seed);
  // Initialisers in braces are evaluated from left to right, so a seed fixes the whole case.
  // Reordering the members or adding one in the middle changes the numbers drawn after it.
  Case s{dmt::random_block_rotations(g, kOffsets),
         dmt::random_matrix(g, kN, 1, 0.4, 2.0),
         dmt::random_symmetric_packed(g, kN),
         dmt::random_symmetric_packed(g, kN),
         dmt::random_matrix(g, kNc, 1),
         dmt::random_matrix(g, kN, 1),
         dmt::random_symmetric_packed(g, kN),
         dmt::random_matrix(g, kL, 1)};
  return s;
}

// Central difference of f along the raw direction (dc, da).
double along(const Case& s, const std::function<double(const Mat&, const Mat&)>& f) {
  // c and a move together, so one difference tests the whole gradient projected on the direction.
  // c is not made orthogonal again after the step, because the gradients compared with this treat
  // its elements as free variables.
  Mat cp = s.c, cm = s.c, ap = s.a, am = s.a;
  for (int k = 0; k < kNc; ++k) cp[k] += kStep * s.dc[k], cm[k] -= kStep * s.dc[k];
  for (int k = 0; k < kN; ++k) ap[k] += kStep * s.da[k], am[k] -= kStep * s.da[k];
  return (f(cp, ap) - f(cm, am)) / (2 * kStep);
}

// The analytic side of along(): the same dc and da must weight the gradient here, over rotation
// elements first and values second.
double directional(const Mat& gc, const Mat& ga, const Case& s) {
  double x = 0;
  for (int k = 0; k < kNc; ++k) x += gc[k] * s.dc[k];
  for (int k = 0; k < kN; ++k) x += ga[k] * s.da[k];
  return x;
}

// c, a and F are arguments, although s holds them too, so that the callers can displace them; W
// and the targets stay fixed. energy_total has the same signature, which lets in_F below take
// either.
double energy(const Case& s, const Mat& c, const Mat& a, const Mat& F) {
  double E = 0;
  qm_t_EDa1(&E, c.data(), a.data(), s.W.data(), F.data(), kTargets.data(), kOffsets.data(), kL);
  return E;
}

double energy_total(const Case& s, const Mat& c, const Mat& a, const Mat& F) {
  Mat D(kP);
  qm_t_Da1QN(D.data(), F.data(), c.data(), a.data(), kOffsets.data(), kL, kTotal, 1);
  return full_dot(s.W, D);
}

TEST(QmA1EnergyKernels, EnergyAndParameterGradients) {
  arena();
  const Case s = random_case(31);
  Mat D(kP);
  qm_t_Da1N(D.data(), s.F.data(), kTargets.data(), s.c.data(), s.a.data(), kOffsets.data(), kL);
  // Ties the scalar kernel to the density itself, so the differences of energy() below test
  // gradients of a quantity already checked.
  EXPECT_NEAR(energy(s, s.c, s.a, s.F), full_dot(s.W, D), 1e-13);
  Mat gc(kNc), ga(kN);
  qm_t_GDa1(gc.data(), ga.data(), s.c.data(), s.a.data(), s.W.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL);
  const double num = along(s, [&](const Mat& c, const Mat& a) { return energy(s, c, a, s.F); });
  // The tolerance is absolute for a derivative below 1 and relative above it: a value of 50 allows
  // 5e-7.
  EXPECT_NEAR(directional(gc, ga, s), num, 1e-8 * std::fmax(1, std::fabs(num)));
  // gc and ga still hold the previous gradient, so this comparison also needs the kernel to
  // overwrite its outputs and not add to them.
  qm_t_GDa1Q(gc.data(), ga.data(), s.c.data(), s.a.data(), s.W.data(), s.F.data(), kOffsets.data(), kL, kTotal);
  const double numQ = along(s, [&](const Mat& c, const Mat& a) { return energy_total(s, c, a, s.F); });
  EXPECT_NEAR(directional(gc, ga, s), numQ, 1e-8 * std::fmax(1, std::fabs(numQ)));
}

TEST(QmA1EnergyKernels, ChangeOfTheBandEnergyGradient) {
  arena();
  const Case s = random_case(37);
  Mat gcx(kNc), gax(kN);
  // No W is passed: the result is the change of the qm_t_GDa1 gradient with F standing in for W as
  // well, which is why the reference below passes s.F twice.
  qm_t_YDa1(gcx.data(), gax.data(), s.c.data(), s.a.data(), s.dc.data(), s.da.data(), s.F.data(), kTargets.data(),
            kOffsets.data(), kL);
  // One index runs over both outputs, so k = 30 is element 2 of the value part. Testing element by
  // element keeps errors from cancelling in a sum.
  for (int k = 0; k < kNc + kN; ++k) {
    const double num = along(s, [&](const Mat& c, const Mat& a) {
      Mat gc(kNc), ga(kN);
      qm_t_GDa1(gc.data(), ga.data(), c.data(), a.data(), s.F.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL);
      return k < kNc ? gc[k] : ga[k - kNc];
    });
    EXPECT_NEAR(k < kNc ? gcx[k] : gax[k - kNc], num, 1e-7 * std::fmax(1, std::fabs(num))) << "element " << k;
  }
}

TEST(QmA1EnergyKernels, GradientsByFockAndTargets) {
  arena();
  const Case s = random_case(41);
  Mat gF(kP), gFQ(kP);
  // Neither F nor a target or total is passed, since at fixed c and a the density is linear in F
  // and its slope depends on neither.
  qm_t_PDa1(gF.data(), s.W.data(), s.c.data(), s.a.data(), kOffsets.data(), kL);
  qm_t_PDa1Q(gFQ.data(), s.W.data(), s.c.data(), s.a.data(), kOffsets.data(), kL);
  auto in_F = [&](double (*e)(const Case&, const Mat&, const Mat&, const Mat&)) {
    Mat Fp = s.F, Fm = s.F;
    // Moving one packed element moves both of its mirror entries in the full matrix, so the
    // gradient has to be contracted through full_dot with its weight 2.
    for (int k = 0; k < kP; ++k) Fp[k] += kStep * s.dF[k], Fm[k] -= kStep * s.dF[k];
    return (e(s, s.c, s.a, Fp) - e(s, s.c, s.a, Fm)) / (2 * kStep);
  };
  EXPECT_NEAR(full_dot(gF, s.dF), in_F(energy), 1e-8);
  EXPECT_NEAR(full_dot(gFQ, s.dF), in_F(energy_total), 1e-8);
  // Targets: the energy is linear in each target.
  Mat gq(kL), v(kL);
  qm_t_UDa1(gq.data(), s.c.data(), s.a.data(), s.W.data(), kOffsets.data(), kL);
  for (int i = 0; i < kL; ++i) {
    // t is copied afresh for each block, so one target differs at a time. By linearity a step of 1
    // gives the slope without truncation error, hence the tight 1e-12.
    Mat D0(kP), D1(kP), t = kTargets;
    t[i] += 1;
    qm_t_Da1N(D0.data(), s.F.data(), kTargets.data(), s.c.data(), s.a.data(), kOffsets.data(), kL);
    qm_t_Da1N(D1.data(), s.F.data(), t.data(), s.c.data(), s.a.data(), kOffsets.data(), kL);
    EXPECT_NEAR(gq[i], full_dot(s.W, D1) - full_dot(s.W, D0), 1e-12) << "block " << i;
  }
  // Here the direction goes into the kernel and one number per block comes out; qm_t_GQa1 below
  // goes the other way, from block weights u to a gradient over the parameters.
  qm_t_UXa1(v.data(), s.c.data(), s.a.data(), s.dc.data(), s.da.data(), s.W.data(), kOffsets.data(), kL);
  for (int i = 0; i < kL; ++i) {
    const double num = along(s, [&](const Mat& c, const Mat& a) {
      Mat x(kL);
      qm_t_UDa1(x.data(), c.data(), a.data(), s.W.data(), kOffsets.data(), kL);
      return x[i];
    });
    EXPECT_NEAR(v[i], num, 1e-8 * std::fmax(1, std::fabs(num))) << "block " << i;
  }
  Mat gc(kNc), ga(kN);
  qm_t_GQa1(gc.data(), ga.data(), s.c.data(), s.a.data(), s.W.data(), s.u.data(), kOffsets.data(), kL);
  const double num = along(s, [&](const Mat& c, const Mat& a) {
    Mat x(kL);
    qm_t_UDa1(x.data(), c.data(), a.data(), s.W.data(), kOffsets.data(), kL);
    double y = 0;
    for (int i = 0; i < kL; ++i) y += s.u[i] * x[i];
    return y;
  });
  EXPECT_NEAR(directional(gc, ga, s), num, 1e-8 * std::fmax(1, std::fabs(num)));
}

// Row i of the target-response Jacobian is the gradient of U_i alone.
TEST(QmA1EnergyKernels, TargetResponseRowsAreTheBlockGradients) {
  arena();
  const Case s = random_case(17);
  // Rows are in the angle form, 6 + 3 angles for the blocks of 4 and 3, then the 10 values, so a
  // row is 19 long and T holds 5 x 19 = 95 numbers.
  constexpr int kNr = 6 + 3, kM = kNr + kN;
  Mat T(size_t(kL) * kM);
  qm_t_GQa1n(T.data(), s.c.data(), s.a.data(), s.W.data(), kOffsets.data(), kL);
  double worst = 0;
  for (int i = 0; i < kL; ++i) {
    Mat u(kL, 0.0), gt(kNr), ga(kN);
    // A unit weight vector picks U_i out of the weighted sum, so the call returns the gradient
    // that row i should hold.
    u[i] = 1;
    qm_t_GQa1o(gt.data(), ga.data(), s.c.data(), s.a.data(), s.W.data(), u.data(), kOffsets.data(), kL);
    // For i = 2 and k = 12 this compares T[50] with ga[3].
    for (int k = 0; k < kM; ++k)
      worst = std::fmax(worst, std::fabs(T[size_t(i) * kM + k] - (k < kNr ? gt[k] : ga[k - kNr])));
  }
  EXPECT_LT(worst, 1e-14);
}

}  // namespace
}  // namespace qv::a1_energy_kernels_test
