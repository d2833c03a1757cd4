// The comparisons of the fitted pair elements with the reference integrals,
// over H and He of examples/am.dat fitted by the program's own one-centre
// and pair fits. References: the reference integrals themselves (the
// one-centre classes reproduce the atom's array exactly; the pair fits to
// their target), and a spoilt fit record that the comparison must show.
#include "models/am/scf/am_fitted_pair_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "models/am/am_elements.hpp"
#include "models/am/am_fixture.hpp"
#include "models/am/am_integral.hpp"
#include "models/am/integrals/am_radial.hpp"

namespace qv::test {
namespace {

// Elements of normalised primitives whose sets are orthonormal on the atom
// (the model's own atom blocks are unit blocks): a with an s and a p
// primitive, b with an s; no virtual sets.
struct Fitted {
  Element a{1, {1.1, 0.9}, {1, 0}}, b{2, {1.5}, {2}};
  std::vector<unsigned char> one_a = std::vector<unsigned char>(amd::kOneCentreBytes, 0),
                             one_b = std::vector<unsigned char>(amd::kOneCentreBytes, 0),
                             pair = std::vector<unsigned char>(amd::kPairBytes, 0);
  explicit Fitted(double tol) {
    testing::internal::CaptureStdout();
    am_intFii(a.el(), one_a.data(), nullptr);
    am_intFii(b.el(), one_b.data(), nullptr);
    am_intFij(tol, a.el(), b.el(), pair.data(), nullptr);
    am_intViijj(tol, a.el(), b.el(), pair.data(), nullptr);
    testing::internal::GetCapturedStdout();
  }
};

using AmPairChecks = AmData;

TEST_F(AmPairChecks, FittedPairAgainstItsReferences) {
  Fitted f(0x1p-12);  // rms target 2.4e-4 per fitted function
  testing::internal::CaptureStdout();
  // The one-centre classes hold the whole spherical atom.
  const double one_a = am_pVi_test(f.a.el(), f.one_a.data(), nullptr);
  const double one_b = am_pVi_test(f.b.el(), f.one_b.data(), nullptr);
  const double pair =
      am_pVijr_test(f.a.el(), f.b.el(), f.one_a.data(), f.one_b.data(), f.pair.data(), 1.6, nullptr);
  const double orth =
      am_pVSijr_test(f.a.el(), f.b.el(), f.one_a.data(), f.one_b.data(), f.pair.data(), 1.6, nullptr);
  // The same pair turned off the axis and moved.
  const double Ra[3] = {0.3 + 1.6 * 0.48, -0.2 + 1.6 * 0.6, 0.1 + 1.6 * 0.64}, Rb[3] = {0.3, -0.2, 0.1};
  const double turned =
      am_pVSiijj_test(f.a.el(), f.b.el(), f.one_a.data(), f.one_b.data(), f.pair.data(), Ra, Rb, nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_LT(one_a, 1e-12);
  EXPECT_LT(one_b, 1e-12);
  EXPECT_LT(pair, 2e-3) << out;
  EXPECT_LT(orth, 2e-3) << out;
  EXPECT_LT(turned, 2e-3) << out;
  EXPECT_NE(out.find("No=4 Nv=0\nV:\n"), std::string::npos) << out;
  EXPECT_NE(out.find("r=1.6000000000\nNo=4,1 Nv=0,0\nS:\n"), std::string::npos);
  EXPECT_NE(out.find("\nijkl="), std::string::npos);
  EXPECT_NE(out.find("r:\n"), std::string::npos);
  // A spoilt (ss|ss) class of b: its one-centre check shows the spoil itself,
  // the pair check at least as much.
  const int64_t at = amd::kOneCentreKey[3].offset;
  amd::set_d(f.one_b.data(), at, amd::get_d(f.one_b.data(), at) + 0.01);
  testing::internal::CaptureStdout();
  const double spoilt = am_pVi_test(f.b.el(), f.one_b.data(), nullptr);
  const double spoilt_pair =
      am_pVijr_test(f.a.el(), f.b.el(), f.one_a.data(), f.one_b.data(), f.pair.data(), 1.6, nullptr);
  const std::string after = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(spoilt, 0.01, 1e-12) << after;
  EXPECT_GT(spoilt_pair, 0.01 - 2e-3);
  EXPECT_NE(after.find("max=0.0100000000:\nijkl=0,0,0,0\n"), std::string::npos) << after;
}

}  // namespace
}  // namespace qv::test
