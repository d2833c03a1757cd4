// The reference integrals of the SCF tests against the program's own
// overlap (conventions: component order, signs, normalisation) and against
// known values: the closed form of (ss|ss) of one normalised Gaussian and the
// STO-3G H2 integrals of Szabo and Ostlund, eq. 3.235.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "hf_fixture.hpp"
#include "integrals/one_electron/one_electron.hpp"

namespace qv {
namespace {

TEST_F(HfRecords, ReferenceOverlapEqualsTheProgramsOverlap) {
  for (const char* set : {"STO-3G", "cc-pVDZ"}) {
    load(water(set));
    std::vector<reference::Function> f = reference::functions(b_);
    reference::normalise(f);
    std::vector<double> S(npk());
    SbbNN(S.data(), b_, 1e-15);
    double worst = 0.0;
    for (int p = 0; p < n_; ++p)
      for (int q = 0; q <= p; ++q) {
        const double s = reference::overlap_raw(f[p], f[q]) * f[p].norm * f[q].norm;
        worst = std::max(worst, std::fabs(s - S[int64_t{p} * (p + 1) / 2 + q]));
      }
    EXPECT_LT(worst, 1e-12) << set;
    arena_free(m_);
  }
}

TEST_F(HfRecords, ReferenceCoulombIntegralsOfKnownForms) {
  // A normalised s Gaussian of exponent a: its density has exponent 2a and
  // (ss|ss) = 2 sqrt(2a 2a / (pi 4a)) = 2 sqrt(a / pi).
  reference::Function g{{0.3, -0.2, 0.1}, 0, 0, {0.8}, {1.0}};
  std::vector<reference::Function> v{g};
  reference::normalise(v);
  EXPECT_NEAR(reference::eri(v[0], v[0], v[0], v[0]), 2.0 * std::sqrt(0.8 / std::numbers::pi), 1e-14);

  // H2 in STO-3G at R = 1.4 bohr (Szabo and Ostlund, eq. 3.235).
  load({{1, 0.0, 0.0, 0.0, "STO-3G"}, {1, 0.0, 0.0, 1.4, "STO-3G"}});
  const std::vector<double> g4 = reference::all_integrals(b_);
  auto at = [&](int p, int q, int r, int s) { return g4[((p * 2 + q) * 2 + r) * 2 + s]; };
  EXPECT_NEAR(at(0, 0, 0, 0), 0.7746, 1e-4);
  EXPECT_NEAR(at(0, 0, 1, 1), 0.5697, 1e-4);
  EXPECT_NEAR(at(1, 0, 0, 0), 0.4441, 1e-4);
  EXPECT_NEAR(at(1, 0, 1, 0), 0.2970, 1e-4);
}

}  // namespace
}  // namespace qv
