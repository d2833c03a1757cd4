// The locality penalty: f, f', f'' of both smooth forms against central
// differences and the closed form of z = 0; saturation at w/z; the per-orbital
// gradient and Hessian product against differences; the norm form's
// soft-threshold rule at a zero block.
#include "models/qm/orbital_models/locality_penalty.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qv {
namespace {

constexpr int32_t kOffsets[4] = {0, 2, 3, 5};

TEST(QmLocalityPenalty, ScalarFormsAndTheirDerivatives) {
  const double h = 1e-6;
  struct Row {
    double x, w, z, s;
  } rows[] = {{0.3, 1.2, 0.0, 0.1}, {0.7, 0.8, 2.5, 0.05}, {1.9, 2.0, 0.4, 0.5}};
  for (const Row& r : rows) {
    double f[3], fp[3], fm[3];
    qm_fCb(f, 2, r.x, r.w, r.z, r.s);
    qm_fCb(fp, 1, r.x + h, r.w, r.z, r.s);
    qm_fCb(fm, 1, r.x - h, r.w, r.z, r.s);
    EXPECT_NEAR(f[1], (fp[0] - fm[0]) / (2 * h), 1e-8) << r.x;
    EXPECT_NEAR(f[2], (fp[1] - fm[1]) / (2 * h), 1e-7) << r.x;
    const double g = r.x / std::sqrt(r.s + r.x);
    EXPECT_NEAR(f[0], r.z == 0 ? r.w * g : (r.w / r.z) * (1.0 - std::exp(-r.z * g)), 1e-15) << r.x;
  }
  double f[3];
  qm_fCb(f, 0, 1e6, 0.8, 2.5, 0.05);
  EXPECT_NEAR(f[0], 0.8 / 2.5, 1e-12);  // saturated
}

TEST(QmLocalityPenalty, OrbitalGradientAndHessianProduct) {
  const std::vector<double> c = {0.3, -0.5, 0.6, 0.2, 0.4}, d = {0.1, 0.7, -0.3, 0.5, -0.2};
  const double w = 0.9, z = 1.3, s = 0.2, h = 1e-6;
  double E = 0.0;
  std::vector<double> G(5, 0.0), G2(5, 0.0), Hd(5, 0.0);
  qm_fCbn(&E, G.data(), c.data(), kOffsets, 3, w, z, s);
  qm_fxCbn(G2.data(), Hd.data(), c.data(), d.data(), kOffsets, 3, w, z, s);
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(G2[k], G[k], 1e-15);
    std::vector<double> cp = c, cm = c, gp(5, 0.0), gm(5, 0.0);
    cp[k] += h;
    cm[k] -= h;
    double Ep = 0.0, Em = 0.0;
    qm_fCbn(&Ep, gp.data(), cp.data(), kOffsets, 3, w, z, s);
    qm_fCbn(&Em, gm.data(), cm.data(), kOffsets, 3, w, z, s);
    EXPECT_NEAR(G[k], (Ep - Em) / (2 * h), 1e-8) << k;
  }
  std::vector<double> cp = c, cm = c, gp(5, 0.0), gm(5, 0.0);
  for (int k = 0; k < 5; ++k) {
    cp[k] += h * d[k];
    cm[k] -= h * d[k];
  }
  double Ep = 0.0, Em = 0.0;
  qm_fCbn(&Ep, gp.data(), cp.data(), kOffsets, 3, w, z, s);
  qm_fCbn(&Em, gm.data(), cm.data(), kOffsets, 3, w, z, s);
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(Hd[k], (gp[k] - gm[k]) / (2 * h), 1e-7) << k;
}

TEST(QmLocalityPenalty, NormFormAtAZeroBlock) {
  // Atom 1 (function 2) has no coefficient: its gradient block of norm 2w is
  // halved, one of norm w or less stays.
  const std::vector<double> c = {0.6, 0.8, 0.0, 0.0, 0.0};
  const double w = 0.5;
  for (double g : {1.0, 0.4}) {
    std::vector<double> G = {0.0, 0.0, g, 0.0, 0.0};
    double E = 0.0;
    qm_fC0bn(&E, G.data(), c.data(), kOffsets, 3, w);
    EXPECT_NEAR(E, w * 1.0, 1e-15);
    EXPECT_NEAR(G[2], g > w ? g * (1.0 - w / g) : g, 1e-15) << g;
    EXPECT_NEAR(G[0], w * 0.6, 1e-15);
  }
}

}  // namespace
}  // namespace qv
