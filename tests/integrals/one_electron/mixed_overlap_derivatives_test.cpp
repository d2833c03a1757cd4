// SabxDNN against Richardson-extrapolated central differences of the mixed
// overlap SabNN contracted with a fixed random (unsymmetric) weight, on
// water without symmetry, each basis in turn the first: cc-pVDZ (s, p, d)
// with 6-31G (s, p). The gradient also sums to zero over the atoms.
#include "integrals/one_electron/mixed_overlap_derivatives.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "integrals/one_electron/one_electron.hpp"
#include "one_electron_fixture.hpp"

namespace qv {
namespace {

constexpr double kMixedThr = 1e-15;

std::vector<TestAtom> mixed_water(const char* set) {
  return {{8, 0.05, -0.02, 0.01, set}, {1, 0.1, 1.45, 1.08, set}, {1, -0.2, -1.38, 1.15, set}};
}

class MixedOverlapDerivatives : public OneElectron {
 protected:
  // The first basis on the fixture's molecule, the second on the same coordinates.
  void load_pair(const char* first, const char* second) {
    load(mixed_water(second));
    b2_ = b_;
    load(mixed_water(first));
    b2_->xyz = m_->xyz;
  }
  BasisBlock* b2_ = nullptr;
};

TEST_F(MixedOverlapDerivatives, GradientAgainstDifferences) {
  const char* const pairs[][2] = {{"cc-pVDZ", "6-31G"}, {"6-31G", "cc-pVDZ"}};
  for (const auto& p : pairs) {
    load_pair(p[0], p[1]);
    const int64_t n1 = b_->nbf, n2 = b2_->nbf;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> W(n1 * n2), S(n1 * n2);
    for (double& v : W) v = u(rng);
    auto contracted = [&] {
      SabNN(b_, b2_, S.data(), kMixedThr);
      double s = 0.0;
      for (int64_t k = 0; k < n1 * n2; ++k) s += W[k] * S[k];
      return s;
    };
    std::vector<double> g(9, 0.0);
    SabxDNN(g.data(), W.data(), b_, b2_, kMixedThr);
    // Richardson from steps h and h/2: truncation h^4, rounding 1e-16/h.
    constexpr double h = 2e-3;
    for (int k = 0; k < 9; ++k) {
      double* x = m_->xyz + k;
      const double x0 = *x;
      auto central = [&](double step) {
        *x = x0 + step;
        const double ep = contracted();
        *x = x0 - step;
        const double em = contracted();
        *x = x0;
        return (ep - em) / (2.0 * step);
      };
      const double fd = (4.0 * central(h / 2) - central(h)) / 3.0;
      EXPECT_NEAR(g[k], fd, 1e-9 * (1.0 + std::fabs(fd))) << p[0] << "&" << p[1] << " coordinate " << k;
    }
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(g[d] + g[3 + d] + g[6 + d], 0.0, 1e-11) << p[0] << "&" << p[1];
  }
}

}  // namespace
}  // namespace qv
