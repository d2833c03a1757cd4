// Back-transformation of internal steps and the model force constants.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "geometry/coordinates/b_matrix.hpp"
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

// Nearly straight molecules: carbon dioxide bent to 177 and 174 degrees and
// chains bent by 1-3 degrees at every centre. Their linear bends take a
// coordinate axis and turn with the molecule, so the back-transformation
// takes no rigid motion: the targets of a structure moved from the start
// without rigid motion (to first order) are reached within the iterations,
// without a line of warning, to 1e-6 (the second-order turn of the step is
// the rest); the targets of the structure before that projection, which ask
// for a turn, end up to 1e-2 away.
TEST_F(Displace, ReachesTargetsOfANearlyStraightMolecule) {
  std::vector<testmol::Molecule> cases;
  for (double off : {3.0, 6.0}) {
    const double r = 1.16, t = (180 - off) / 2 * kDeg;
    cases.push_back(testmol::from_angstrom(
        {6, 8, 8}, {0, 0, 0, r * std::sin(t), 0, r * std::cos(t), -r * std::sin(t), 0, r * std::cos(t)}));
  }
  cases.push_back(testmol::cyanoacetylene_bent());
  cases.push_back(testmol::diacetylene_bent());
  cases.push_back(testmol::cyanogen_bent());
  for (size_t c = 0; c < cases.size(); ++c) {
    use(cases[c]);
    ASSERT_EQ(list[5 * (K - 1)], 5) << c;
    ASSERT_EQ(list[5 * (K - 1) + 1], list[5 * (K - 1) + 2]) << c;
    if (c >= 2) {
      ASSERT_EQ(K, 3 * mol.natom() - 5) << c;  // chains: stretches and a pair at every centre
    }
    std::vector<double> x1 = mol.xyz, q1(K), got(K);
    for (size_t k = 0; k < x1.size(); ++k) x1[k] += 0.02 * std::sin(2.3 * k + 0.4);
    std::vector<double> V(6 * x1.size());
    int m6 = 0;
    CoordX6(V.data(), mol.xyz.data(), &m6, mol.ncart());
    for (int r = 0; r < m6; ++r) {  // x1 - x0 without its rigid part
      double s = 0.0;
      for (size_t k = 0; k < x1.size(); ++k) s += V[x1.size() * r + k] * (x1[k] - mol.xyz[k]);
      for (size_t k = 0; k < x1.size(); ++k) x1[k] -= s * V[x1.size() * r + k];
    }
    CoordVal(q1.data(), nullptr, nullptr, x1.data(), list.data());
    testing::internal::CaptureStdout();
    EXPECT_EQ(displace(mol.xyz.data(), q1.data(), w.data(), list.data(), mol.ncart(), K, 0), 0) << c;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c;
    CoordVal(got.data(), nullptr, nullptr, mol.xyz.data(), list.data());
    for (int k = 0; k < K; ++k) EXPECT_NEAR(got[k], q1[k], 1e-6) << c << " " << k;
    for (size_t k = 0; k < x1.size(); ++k) EXPECT_NEAR(mol.xyz[k], x1[k], 1e-5) << c << " " << k;
  }
}

// B of the nearly straight chains against central differences of the values
// (h = 1e-5 bohr: an error of about 1e-10), and the back-transformed step of
// an internal change B d, d without rigid motion: no translation nor turn
// across the chain in it (B sees those turns of a bent chain, weakly, and the
// unprojected metric made them steps of bohrs), and the same internal change
// B dx = B d; the set is complete, so dx = d.
TEST_F(Displace, NearlyStraightChainsBAndItsInverse) {
  for (const testmol::Molecule& m :
       {testmol::cyanoacetylene_bent(), testmol::diacetylene_bent(), testmol::cyanogen_bent()}) {
    use(m);
    const int n = mol.ncart();
    std::vector<double> B(kCoordB * K), qp(K), qm(K), d(n), dq(K, 0.0), dx(n), back(K, 0.0), V(6 * n);
    CoordVal(q.data(), B.data(), nullptr, mol.xyz.data(), list.data());
    for (int c = 0; c < n; ++c) {
      std::vector<double> x = mol.xyz;
      x[c] += 1e-5;
      CoordVal(qp.data(), nullptr, nullptr, x.data(), list.data());
      x[c] -= 2e-5;
      CoordVal(qm.data(), nullptr, nullptr, x.data(), list.data());
      std::vector<double> unit(n, 0.0), row(K, 0.0);
      unit[c] = 1.0;
      CoordMul(B.data(), unit.data(), row.data(), list.data(), 0);
      for (int k = 0; k < K; ++k) EXPECT_NEAR(row[k], (qp[k] - qm[k]) / 2e-5, 1e-8) << c << " " << k;
    }
    for (int c = 0; c < n; ++c) d[c] = 0.01 * std::cos(1.7 * c + 0.3);
    int m6 = 0;
    CoordX6(V.data(), mol.xyz.data(), &m6, n);
    ASSERT_EQ(m6, 6);
    for (int r = 0; r < m6; ++r) {
      double s = 0.0;
      for (int c = 0; c < n; ++c) s += V[n * r + c] * d[c];
      for (int c = 0; c < n; ++c) d[c] -= s * V[n * r + c];
    }
    CoordMul(B.data(), d.data(), dq.data(), list.data(), 0);
    testing::internal::CaptureStdout();
    CoordXr(dx.data(), dq.data(), mol.xyz.data(), B.data(), w.data(), list.data(), n, K);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    CoordMul(B.data(), dx.data(), back.data(), list.data(), 0);
    for (int k = 0; k < K; ++k) EXPECT_NEAR(back[k], dq[k], 1e-12) << k;
    for (int r = 0; r < m6; ++r) {
      double s = 0.0;
      for (int c = 0; c < n; ++c) s += V[n * r + c] * dx[c];
      EXPECT_NEAR(s, 0.0, 1e-12) << r;
    }
    for (int c = 0; c < n; ++c) EXPECT_NEAR(dx[c], d[c], 1e-10) << c;  // a complete set: d itself
  }
}

// A residual that turns non-finite or grows past 4 times the first ends the
// iteration at the structure of the smallest residual, with status 2 and one
// line: the caller falls back instead of taking what the iteration made.
TEST_F(Displace, DivergentIterationEndsAtItsBestStructure) {
  use(testmol::cyanoacetylene_bent());
  const std::vector<double> x0 = mol.xyz;
  std::vector<double> target = q;
  target[0] = std::nan("");
  testing::internal::CaptureStdout();
  EXPECT_EQ(displace(mol.xyz.data(), target.data(), w.data(), list.data(), mol.ncart(), K, 0), 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind(" displace: diverged", 0), 0u);
  EXPECT_EQ(mol.xyz, x0);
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
