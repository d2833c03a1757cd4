// The MM0 fit hook on a model-8 water: the one-atom constants give the
// derivatives their atom counts (with the sign of the group), a repeated
// group repeats its row, a charge-equilibration parameter agrees at two
// step sizes, and the block is exactly as before after every call.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0_fit.hpp"
#include "models/mm/mm0/mm0_fixture.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// Test values, not physical.
const char* kBlock = R"($mm0data
model eq 8 nv 1
type
@1
@8
atom { e uq vq a0 r0 }
@1 -0.5 -0.15 0.9 1.4 3.0
@8 -75.0 0.25 0.8 1.9 4.0
$end
)";

FitParameter named(const char* name) {
  FitParameter p{};
  p.scale = 1.0;
  std::strncpy(p.name, name, sizeof p.name);
  return p;
}

TEST(Mm0Gpar, GroupDerivativesOfAModel8Water) {
  testing::internal::CaptureStdout();
  unsigned char* b = mm0_read(kBlock);
  testing::internal::GetCapturedStdout();
  double xyz[9] = {0, -0.143225816552, 0, 1.638036840407, 1.136548822547, 0, -1.638036840407, 1.136548822547, 0};
  int32_t z[3] = {8, 1, 1}, charge[2] = {0, 0};
  MoleculeBlock mol{};
  mol.natom = 3;
  mol.xyz = xyz;
  mol.z = z;
  mol.fragcharge = charge;
  FitParameter p[4] = {named("e(@8)"), named("e(@1)"), named("e(@1)"), named("uq(@8)")};
  ASSERT_EQ(mm0_ppar(p, b, 4), 4);
  EXPECT_EQ(p[0].keys[0], 8);
  const int32_t signs[4] = {1, 1, 0, 1};
  const int32_t members[4] = {0, 1, 2, 3};
  const int32_t* lists[5] = {members, members + 1, members + 2, members + 3, members + 4};
  const int32_t groups[5] = {0, 1, 2, 1, 3};
  const std::vector<unsigned char> before(b, b + mm0b::kBytes);
  const double points[3] = {0.5, 0.3, 4.0};
  auto run = [&](double h, std::vector<double>& dE, std::vector<double>& dP, double* E) {
    double g[9], blk[10], pot[1];
    std::vector<double> dG(9 * 5), dB(10 * 5);
    dE.assign(5, 9.0);
    dP.assign(5, 9.0);
    mm0_gpar_1p(E, g, nullptr, nullptr, blk, pot, h, nullptr, nullptr, dE.data(), dG.data(), nullptr, nullptr,
                dB.data(), dP.data(), nullptr, nullptr, &mol, b, p, signs, lists, groups, points, 1, 0, 5, 0);
  };
  std::vector<double> e1, p1, e2, p2;
  double E1 = 0, E2 = 0;
  run(1e-3, e1, p1, &E1);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), b)) << "block changed";
  run(1e-4, e2, p2, &E2);
  EXPECT_EQ(E1, E2);
  EXPECT_NEAR(e2[0], 1.0, 1e-9);   // one O
  EXPECT_NEAR(e2[1], 2.0, 1e-9);   // two H
  EXPECT_NEAR(e2[2], -2.0, 1e-9);  // the same, against the group
  EXPECT_EQ(e2[3], e2[1]);         // a repeated group repeats its row
  EXPECT_EQ(p2[0], 0.0);           // a constant moves no charge
  // The O electronegativity moves the charges and so the potential.
  EXPECT_NE(p2[4], 0.0);
  EXPECT_NEAR(e1[4], e2[4], 1e-6 * (1 + std::abs(e2[4])));
  EXPECT_NEAR(p1[4], p2[4], 1e-6 * (1 + std::abs(p2[4])));
  arena_free(b);
}

}  // namespace
}  // namespace qv
