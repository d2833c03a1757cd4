// The a1 density fit: its gradient and Hessian products against central
// differences (the check's own "gmax", "hmax"); at the exact fit f and the
// gradient vanish and the optimiser stops at once under the counter -1;
// from a perturbed start it returns to the fit.
#include "models/qm/density_models/a1_density_fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/block_rotations.hpp"
#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv::a1_density_fit_test {
namespace {

using dmt::Mat;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

const std::vector<int32_t> kOffsets = {0, 3, 4, 6};  // blocks 3, 1, 2
constexpr int kL = 3, kN = 6, kP = kN * (kN + 1) / 2, kNc = 9 + 1 + 4, kNr = 3 + 0 + 1;
const std::vector<double> kTargets = {1.6, 0.4, 1.1};

struct Point {
  Mat c, a, F, D0;
};

// c, a, F random; D0 the model density at (c, a) when exact, else shifted.
Point point(bool exact) {
  std::mt19937 g(23);
  Point p{dmt::random_block_rotations(g, kOffsets), dmt::random_matrix(g, kN, 1, 0.5, 2.0),
          dmt::random_symmetric_packed(g, kN), Mat(kP)};
  qm_t_Da1N(p.D0.data(), p.F.data(), kTargets.data(), p.c.data(), p.a.data(), kOffsets.data(), kL);
  if (!exact)
    for (int k = 0; k < kP; ++k) p.D0[k] += 0.05 * std::sin(1.0 + k);
  return p;
}

double printed(const std::string& out, const std::string& key) {
  const size_t at = out.rfind(key);
  EXPECT_NE(at, std::string::npos) << key;
  return at == std::string::npos ? 1.0 : std::atof(out.c_str() + at + key.size());
}

TEST(QmA1DensityFit, GradientAndHessianAgainstDifferences) {
  arena();
  const Point p = point(false);
  testing::internal::CaptureStdout();
  qm_t_fDa1D0_test(p.D0.data(), p.F.data(), p.c.data(), p.a.data(), kOffsets.data(), kL);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_GT(printed(out, "f = "), 1e-4);
  EXPECT_LT(printed(out, "gmax = "), 1e-7);
  EXPECT_LT(printed(out, "hmax = "), 1e-7);
  // The angle form: the gradient by angles is the raw gradient pulled back.
  Mat Gr(kNr), Ga(kN), Gc(kNc), Ga2(kN), Xr(kNr), Xa(kN);
  double f = 0, f2 = 0;
  qm_t_fDa1D0o(&f, Gr.data(), Ga.data(), p.D0.data(), p.F.data(), p.c.data(), p.a.data(), kOffsets.data(), kL);
  qm_t_fDa1D0(&f2, Gc.data(), Ga2.data(), p.D0.data(), p.F.data(), p.c.data(), p.a.data(), kOffsets.data(), kL);
  EXPECT_EQ(f, f2);
  EXPECT_EQ(Ga, Ga2);
  // Along one angle the rotation is exact: the angle's own Hessian element
  // is the second difference of f, the value rows the central difference
  // of the value gradient.
  Mat dr(kNr, 0.0), da(kN, 0.0);
  dr[1] = 1;
  qm_t_fxDa1D0o(Xr.data(), Xa.data(), p.D0.data(), p.F.data(), p.c.data(), p.a.data(), dr.data(), da.data(),
                kOffsets.data(), kL);
  const double h = 1e-4;
  auto at = [&](double x, Mat* ga) {
    Mat c = p.c, gr(kNr), g(kN), step(kNr, 0.0);
    step[1] = x;
    qm_t_carot(c.data(), step.data(), kOffsets.data(), kL);
    double v = 0;
    qm_t_fDa1D0o(&v, gr.data(), g.data(), p.D0.data(), p.F.data(), c.data(), p.a.data(), kOffsets.data(), kL);
    if (ga) *ga = g;
    return v;
  };
  Mat gp, gm;
  const double fp = at(h, &gp), fm = at(-h, &gm), f0 = at(0, nullptr);
  EXPECT_NEAR(Xr[1], (fp - 2 * f0 + fm) / (h * h), 1e-6);
  for (int k = 0; k < kN; ++k) EXPECT_NEAR(Xa[k], (gp[k] - gm[k]) / (2 * h), 1e-7) << k;
  EXPECT_GT(std::fabs(Xr[1]), 1e-3);
}

TEST(QmA1DensityFit, OptimiserAtAndNearTheExactFit) {
  arena();
  Point p = point(true);
  Mat c = p.c, a = p.a;
  testing::internal::CaptureStdout();
  EXPECT_EQ(qm_t_fDa1D0_opt2(p.D0.data(), p.F.data(), c.data(), a.data(), kOffsets.data(), kL, 0x1p-24, 16), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("It=  0: f=  0.000000000000"), std::string::npos) << out;
  EXPECT_NE(out.find("It= -1:"), std::string::npos);
  EXPECT_EQ(out.find("It=  1:"), std::string::npos);
  // A perturbed start returns to the fit.
  Mat step = {0.05, -0.03, 0.04, 0.02};
  qm_t_carot(c.data(), step.data(), kOffsets.data(), kL);
  for (int k = 0; k < kN; ++k) a[k] += 0.02 * (k % 2 ? 1 : -1);
  testing::internal::CaptureStdout();
  qm_t_fDa1D0_opt2(p.D0.data(), p.F.data(), c.data(), a.data(), kOffsets.data(), kL, 0x1p-30, 256);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("It= -"), std::string::npos);
  Mat G(kNc), Ga(kN);
  double f = 1;
  qm_t_fDa1D0(&f, G.data(), Ga.data(), p.D0.data(), p.F.data(), c.data(), a.data(), kOffsets.data(), kL);
  EXPECT_LT(f, 1e-16);
}

}  // namespace
}  // namespace qv::a1_density_fit_test
