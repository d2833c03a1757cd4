// Back-transformation of internal steps and the model force constants.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/coordinate_sets.hpp"
#include "geometry/coordinates/displace.hpp"
#include "geometry/coordinates/internal_coordinates.hpp"
#include "geometry/coordinates/model_force_constants.hpp"
#include "test_molecules.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kDeg;

class Displace : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, 16u << 20, 0); }
  void use(const testmol::Molecule& m) {
    mol = m;
    list.assign(5 * 1024, 0);
    K = CoordSet(list.data(), mol.xyz.data(), mol.z.data(), mol.natom(), 1000);
    q.resize(K);
    w.assign(K, 1.0);
    CoordVal(q.data(), nullptr, nullptr, mol.xyz.data(), list.data());
  }
  testmol::Molecule mol;
  std::vector<int32_t> list;
  std::vector<double> q, w;
  int K = 0;
};

TEST_F(Displace, TargetsMetAlreadyLeaveThePositions) {
  use(testmol::caffeine());
  const std::vector<double> x0 = mol.xyz;
  testing::internal::CaptureStdout();
  displace(mol.xyz.data(), q.data(), w.data(), list.data(), mol.ncart(), K, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " iter   0: rmax = 0.0000000000, xmax = 0.0000000000\n");
  EXPECT_EQ(mol.xyz, x0);
}

// Targets taken from a displaced structure are reached to 1e-10.
TEST_F(Displace, ReachesTargetsOfAnotherStructure) {
  for (const testmol::Molecule& m : {testmol::peroxide(), testmol::caffeine()}) {
    use(m);
    std::vector<double> x1 = mol.xyz, q1(K), got(K);
    for (size_t k = 0; k < x1.size(); ++k) x1[k] += 0.05 * std::sin(2.3 * k + 0.4);
    CoordVal(q1.data(), nullptr, nullptr, x1.data(), list.data());
    testing::internal::CaptureStdout();
    displace(mol.xyz.data(), q1.data(), w.data(), list.data(), mol.ncart(), K, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    CoordVal(got.data(), nullptr, nullptr, mol.xyz.data(), list.data());
    for (int k = 0; k < K; ++k) EXPECT_NEAR(std::remainder(got[k] - q1[k], 2 * std::numbers::pi), 0.0, 1e-10) << k;
  }
}

// Carbon dioxide bent to 177 and 174 degrees: the linear bends take a
// coordinate axis as reference and turn with the molecule, so the rotations
// they see are no rigid motions of the metric; targets of another structure
// are still reached to 1e-10 within the iterations.
TEST_F(Displace, ReachesTargetsOfANearlyStraightMolecule) {
  for (double off : {3.0, 6.0}) {
    const double r = 1.16, t = (180 - off) / 2 * kDeg;
    use(testmol::from_angstrom({6, 8, 8},
                               {0, 0, 0, r * std::sin(t), 0, r * std::cos(t), -r * std::sin(t), 0, r * std::cos(t)}));
    ASSERT_EQ(list[5 * (K - 1)], 5) << off;
    ASSERT_EQ(list[5 * (K - 1) + 1], list[5 * (K - 1) + 2]) << off;
    std::vector<double> x1 = mol.xyz, q1(K), got(K);
    for (size_t k = 0; k < x1.size(); ++k) x1[k] += 0.02 * std::sin(2.3 * k + 0.4);
    CoordVal(q1.data(), nullptr, nullptr, x1.data(), list.data());
    testing::internal::CaptureStdout();
    displace(mol.xyz.data(), q1.data(), w.data(), list.data(), mol.ncart(), K, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << off;
    CoordVal(got.data(), nullptr, nullptr, mol.xyz.data(), list.data());
    for (int k = 0; k < K; ++k) EXPECT_NEAR(got[k], q1[k], 1e-10) << off << " " << k;
  }
}

// Hydrogen peroxide turned to a torsion of -179 degrees, asked for +179: the
// torsion moves by 2 degrees through 180, not by 358.
TEST_F(Displace, TorsionTakesTheShortArc) {
  const double r = 0.95 * kCoordBohrPerAngstrom, roo = 1.475 * kCoordBohrPerAngstrom, t = 100 * kDeg;
  auto place = [&](double phi) {
    testmol::Molecule m;
    m.z = {1, 8, 8, 1};
    m.xyz = {r * std::sin(t), 0, -r * std::cos(t), 0, 0, 0, 0, 0, roo,
             r * std::sin(t) * std::cos(phi), r * std::sin(t) * std::sin(phi), roo + r * std::cos(t)};
    return m;
  };
  use(place(179 * kDeg));  // torsion -179: the negative of the IUPAC angle
  int tor = -1;
  for (int k = 0; k < K; ++k)
    if (list[5 * k] == 3) tor = k;
  ASSERT_GE(tor, 0);
  EXPECT_NEAR(q[tor], -179 * kDeg, 1e-12);
  std::vector<double> target = q;
  target[tor] = 179 * kDeg;
  const std::vector<double> x0 = mol.xyz;
  displace(mol.xyz.data(), target.data(), w.data(), list.data(), mol.ncart(), K, 0);
  std::vector<double> got(K);
  CoordVal(got.data(), nullptr, nullptr, mol.xyz.data(), list.data());
  EXPECT_NEAR(got[tor], 179 * kDeg, 1e-10);
  double moved = 0;
  for (size_t k = 0; k < x0.size(); ++k) moved = std::fmax(moved, std::fabs(mol.xyz[k] - x0[k]));
  EXPECT_LT(moved, 2 * kDeg * r);
}

TEST_F(Displace, StepsAreCappedAndUnfinishedRunsSaySo) {
  use(testmol::water());
  std::vector<double> target = q;
  target[0] += 10.0;  // one stretch 10 bohr longer: 100 capped steps would be needed
  testing::internal::CaptureStdout();
  displace(mol.xyz.data(), target.data(), w.data(), list.data(), mol.ncart(), K, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" iter   0: rmax = 10.0000000000, xmax = 0.1000000000\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" iter  63: "), std::string::npos);
  EXPECT_NE(out.find(" displace: not converged in 64 iterations"), std::string::npos);
  mol = testmol::water();
  testing::internal::CaptureStdout();
  displace(mol.xyz.data(), target.data(), w.data(), list.data(), mol.ncart(), K, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind(" displace: not converged", 0), 0u);
}

TEST(ModelForceConstants, StretchesBendsTorsions) {
  const double rc = 1.53 / 0.529, rh = 0.75 / 0.529;
  const double R = 0.5 * (rc + rh - (rc - rh) * (rc - rh) / (4 * (rc + rh)));
  EXPECT_NEAR(hbond(6, 1, 0, 0, 1, R, 0, 0), 0.31415, 5e-6);  // sqrt(0.278 x 0.355)
  EXPECT_NEAR(hbond(1, 6, 0, 0, 1, 2 * R, 0, 0), 0.0063, 5e-5);
  EXPECT_NEAR(hbond(6, 1, 0, 0, 1, 2 * R, 0, 0), std::sqrt(0.278 * 0.355) / std::pow(2.0, 5.64), 1e-15);
  EXPECT_EQ(hbond(6, 1, 0, 0, 1, 10 * R, 0, 0), 0.001);  // the floor
  EXPECT_EQ(hbond(6, 1, 6, 1, 7, R, R, R), 0.001);       // no such type
  EXPECT_EQ(hbond(0, 1, 0, 0, 1, R, 0, 0), 0.001);       // h = 0 for Z = 0
  EXPECT_NEAR(hbond(6, 1, 6, 0, 2, R, R, 0), 0.1, 1e-15);  // both bonds at R
}

TEST(ModelForceConstants, TorsionOrientationAndLinearBends) {
  memm(nullptr, 1u << 20, 0);
  testmol::Molecule m = testmol::peroxide();
  const int32_t forward[] = {3, 2, 0, 1, 3, 3, 3, 1, 0, 2, 4, 2, 0, 1, 3, 4, 0, 0, 1, 3, 0};
  double H[4];
  CoordH(forward, m.xyz.data(), m.z.data(), H);
  EXPECT_EQ(H[0], H[1]);  // reversed torsion
  const double d01 = coord1(m.xyz.data(), m.xyz.data() + 3), d13 = coord1(m.xyz.data() + 3, m.xyz.data() + 9);
  EXPECT_EQ(H[2], 0.1 * hbond(8, 1, 0, 0, 1, d13, 0, 0));
  EXPECT_EQ(H[3], 0.1 * hbond(8, 1, 0, 0, 1, d13, 0, 0));  // i = j: the same
  (void)d01;
}

}  // namespace
}  // namespace qv
