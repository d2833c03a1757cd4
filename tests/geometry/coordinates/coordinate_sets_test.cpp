// Bond criteria and redundant sets on structures built by hand: water, carbon
// dioxide, nearly straight triatomics, a chain bent at the edge of the linear
// window (its rank), hydrogen bonds at and beyond their threshold, two distant
// waters joined into one bond graph, the MaxK limit.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "runtime/arena.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/coordinate_sets.hpp"
#include "geometry/coordinates/hessian_transport.hpp"
#include "support/stop_expect.hpp"
#include "test_molecules.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kDeg;
constexpr double kA = kCoordBohrPerAngstrom;

class CoordinateSets : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, 16u << 20, 0); }
};

using Entry = std::array<int32_t, 5>;

std::vector<Entry> build(const testmol::Molecule& m, int maxk = 1000) {
  std::vector<int32_t> list(5 * static_cast<size_t>(maxk) + 5, -7);
  const int K = CoordSet(list.data(), m.xyz.data(), m.z.data(), m.natom(), maxk);
  EXPECT_EQ(list[5 * K], 0);
  std::vector<Entry> out;
  for (int k = 0; k < K; ++k) out.push_back({list[5 * k], list[5 * k + 1], list[5 * k + 2], list[5 * k + 3], list[5 * k + 4]});
  return out;
}

int count_type(const std::vector<Entry>& s, int type) {
  int n = 0;
  for (const Entry& e : s) n += e[0] == type;
  return n;
}

TEST_F(CoordinateSets, BondLengthCriteria) {
  EXPECT_NEAR(rbond(6, 6, 1, 0.3), 1.82 * kA, 1e-12);  // 1.4 + 1.2 * 0.49 / 1.4
  EXPECT_NEAR(rbond(1, 1, 1, 0.3), 0.91 * kA, 1e-12);
  EXPECT_NEAR(rbond(1, 8, 0, 0.3), 2.10 * kA, 1e-12);  // H...O: 0.21 + 1.89
  EXPECT_NEAR(rbond(8, 1, 0, 0.3), 2.10 * kA, 1e-12);
  EXPECT_NEAR(rbond(1, 7, 0, 0.3), 2.12 * kA, 1e-12);
  EXPECT_NEAR(rbond(1, 9, 0, 0.3), 1.99 * kA, 1e-12);
  EXPECT_NEAR(rbond(1, 16, 0, 0.3), 2.65 * kA, 1e-12);
  EXPECT_NEAR(rbond(1, 6, 0, 0.3), 0.21 * kA, 1e-12);  // H...C: no acceptor length
  EXPECT_EQ(rbond(8, 8, 0, 0.3), 0.0);
  EXPECT_EQ(rbond(1, 1, 0, 0.3), 0.0);
}

TEST_F(CoordinateSets, LinearAndPlanarTests) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {2, 0, 0}, back[3] = {0.5, 0, 0};
  EXPECT_EQ(islinear(a, b, c, 0.1), 1);
  EXPECT_EQ(islinear(a, b, back, 0.1), -1);
  const double bent[3] = {2, 0.2, 0};  // sine 0.196
  EXPECT_EQ(islinear(a, b, bent, 0.1), 0);
  EXPECT_NE(islinear(a, b, bent, 0.25), 0);
  const double p[4][3] = {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1.5, 0.8, 0}};
  EXPECT_EQ(isplanar(p[0], p[1], p[2], p[3], 0.5), -1);  // f = 0
  const double up[3] = {1, 0, 1};
  EXPECT_EQ(isplanar(p[0], p[1], p[2], up, 0.5), 0);  // f = 1
  const double down[3] = {1, 0, -1};
  EXPECT_EQ(isplanar(p[0], p[1], p[2], down, 0.5), -1);  // one-sided: f = -1
  const double low[3] = {1, 0.9, 0.3};
  EXPECT_EQ(isplanar(p[0], p[1], p[2], low, 0.5), 1);
  // The result is the same for a rotated structure.
  auto rot = [](const double* v, double* out) {
    out[0] = 0.6 * v[0] - 0.8 * v[2];
    out[1] = v[1];
    out[2] = 0.8 * v[0] + 0.6 * v[2];
  };
  double r[4][3], ru[3];
  for (int k = 0; k < 4; ++k) rot(p[k], r[k]);
  rot(low, ru);
  EXPECT_EQ(isplanar(r[0], r[1], r[2], ru, 0.5), 1);
  rot(up, ru);
  EXPECT_EQ(isplanar(r[0], r[1], r[2], ru, 0.5), 0);
}

TEST_F(CoordinateSets, WaterAndCarbonDioxide) {
  EXPECT_EQ(build(testmol::water()), (std::vector<Entry>{{1, 0, 1, -1, -1}, {1, 0, 2, -1, -1}, {2, 1, 0, 2, -1}}));
  EXPECT_EQ(build(testmol::carbon_dioxide()),
            (std::vector<Entry>{{1, 0, 1, -1, -1}, {1, 0, 2, -1, -1}, {4, 1, 1, 0, 2}, {5, 1, 1, 0, 2}}));
}

// A carbon with two hydrogens at an angle of 180 - off degrees.
testmol::Molecule bent_ch2(double off) {
  const double r = 1.09, t = (180 - off) * kDeg;
  return testmol::from_angstrom({6, 1, 1}, {0, 0, 0, r, 0, 0, r * std::cos(t), r * std::sin(t), 0});
}

TEST_F(CoordinateSets, NearlyStraightAngles) {
  // 175 degrees: no bend (sine 0.087 <= 0.1), a linear centre with its pair.
  EXPECT_EQ(build(bent_ch2(5)),
            (std::vector<Entry>{{1, 0, 1, -1, -1}, {1, 0, 2, -1, -1}, {4, 1, 1, 0, 2}, {5, 1, 1, 0, 2}}));
  // 170 degrees (sine 0.17): a linear centre with its pair, and the pair
  // alone measures the bend; at 160 degrees (sine 0.34) the bend alone.
  EXPECT_EQ(build(bent_ch2(10)),
            (std::vector<Entry>{{1, 0, 1, -1, -1}, {1, 0, 2, -1, -1}, {4, 1, 1, 0, 2}, {5, 1, 1, 0, 2}}));
  EXPECT_EQ(build(bent_ch2(20)), (std::vector<Entry>{{1, 0, 1, -1, -1}, {1, 0, 2, -1, -1}, {2, 1, 0, 2, -1}}));
  // Two structures: the bend survives down to sine 0.001 (about 0.057 degrees).
  for (double off : {0.07, 0.05}) {
    testmol::Molecule m = bent_ch2(off);
    std::vector<int32_t> list(5 * 64, 0);
    const int K = CoordSet2(list.data(), m.xyz.data(), m.xyz.data(), m.z.data(), 3, 63);
    int bends = 0;
    for (int k = 0; k < K; ++k) bends += list[5 * k] == 2;
    EXPECT_EQ(bends, off > 0.06 ? 1 : 0) << off;
  }
}

// Independent directions of the set of m (the rank of its metric).
int set_rank(const testmol::Molecule& m) {
  std::vector<int32_t> list(5 * 1000 + 5, 0);
  const int K = CoordSet(list.data(), m.xyz.data(), m.z.data(), m.natom(), 1000);
  const int n = m.ncart();
  std::vector<double> q(K), B(static_cast<size_t>(kCoordB) * K), w(K, 1.0), V(static_cast<size_t>(n) * n);
  CoordVal(q.data(), B.data(), nullptr, m.xyz.data(), list.data());
  int count = 0;
  CoordVN3(V.data(), B.data(), w.data(), nullptr, list.data(), &count, n, K, 0, m.xyz.data());
  return count;
}

TEST_F(CoordinateSets, ChainBentAtTheWindowHasFullRank) {
  // One end bends at 165.0 degrees, outside the window; the three centres
  // beyond it are inside, and the far end is a bare hydrogen. The hydrogen
  // off that end is in line with the far centres by the window's test, yet
  // it still serves them: each gets its pair against it, and the set spans
  // 3N-6 (on its own test it had 10 of 12 and no torsion).
  const testmol::Molecule m = testmol::diacetylene_165();
  const std::vector<Entry> s = build(m);
  for (int centre : {3, 4}) {
    int pairs = 0;
    for (const Entry& e : s) pairs += (e[0] == 4 || e[0] == 5) && e[1] == 0 && e[2] == 1 && e[3] == centre;
    EXPECT_EQ(pairs, 2) << centre;
  }
  EXPECT_EQ(count_type(s, 3), 0);
  EXPECT_EQ(set_rank(m), m.ncart() - 6);
  // The chain of nearly straight centres with no atom off it: 3N-5.
  EXPECT_EQ(set_rank(testmol::diacetylene_bent()), m.ncart() - 5);
}

// Water A donates its first hydrogen along x to the oxygen of water B at
// distance d (Angstrom).
testmol::Molecule dimer(double d) {
  const double r = 0.9572, hx = -0.2400, hy = 0.9266;
  const double o = r + d;
  return testmol::from_angstrom({8, 1, 1, 8, 1, 1},
                                {0, 0, 0, r, 0, 0, hx, hy, 0, o, 0, 0, o + hx, hy, 0, o + hx, -hy, 0});
}

// Bonds between atoms 0-2 and atoms 3-5 in the table of one structure.
std::vector<std::array<int, 2>> cross_bonds(const testmol::Molecule& m) {
  const int n = m.natom();
  std::vector<int32_t> nb(64 * static_cast<size_t>(n)), count(n, 0);
  bondset(nb.data(), count.data(), m.xyz.data(), m.z.data(), n, 64);
  std::vector<std::array<int, 2>> out;
  for (int a = 0; a < 3; ++a)
    for (int s = 0; s < count[a]; ++s)
      if (nb[64 * a + s] >= 3) out.push_back({a, nb[64 * a + s]});
  // A second call with the same structure adds nothing.
  std::vector<int32_t> again = count;
  bondset(nb.data(), count.data(), m.xyz.data(), m.z.data(), n, 64);
  EXPECT_EQ(count, again);
  return out;
}

TEST_F(CoordinateSets, HydrogenBondThreshold) {
  // 2.0 Angstrom: the hydrogen bond alone joins the two waters.
  EXPECT_EQ(cross_bonds(dimer(2.0)), (std::vector<std::array<int, 2>>{{1, 3}}));
  // 2.2 Angstrom: no hydrogen bond; the joining step bonds the closest pair
  // (H...H, 2.17) and every pair within 1.3 times that distance.
  const std::vector<std::array<int, 2>> far = cross_bonds(dimer(2.2));
  EXPECT_GT(far.size(), 1u);
}

TEST_F(CoordinateSets, NoHydrogenBondAcrossACommonNeighbour) {
  // Formaldehyde: H...O 2.02 Angstrom, but both are bound to the carbon.
  const double t = 121.7 * kDeg;
  testmol::Molecule m = testmol::from_angstrom(
      {6, 8, 1, 1}, {0, 0, 0, 1.21, 0, 0, 1.10 * std::cos(t), 1.10 * std::sin(t), 0, 1.10 * std::cos(t),
                     -1.10 * std::sin(t), 0});
  const std::vector<Entry> s = build(m);
  EXPECT_EQ(count_type(s, 1), 3);
  for (const Entry& e : s) {
    if (e[0] == 1) {
      EXPECT_EQ(e[1], 0) << "every bond goes to the carbon";
    }
  }
}

TEST_F(CoordinateSets, DistantWatersAreJoined) {
  testmol::Molecule m = testmol::water();
  testmol::Molecule b = testmol::water();
  for (int a = 0; a < 3; ++a) {
    // Turned about z by 90 degrees and moved 5 Angstrom along y.
    const double x = b.xyz[3 * a], y = b.xyz[3 * a + 1];
    b.xyz[3 * a] = -y;
    b.xyz[3 * a + 1] = x + 5.0 * kA;
    m.z.push_back(b.z[a]);
    for (int k = 0; k < 3; ++k) m.xyz.push_back(b.xyz[3 * a + k]);
  }
  const std::vector<Entry> s = build(m);
  // The closest pair and every pair within 1.3 times its distance.
  double dmin = 1e9;
  for (int a = 0; a < 3; ++a)
    for (int c = 3; c < 6; ++c)
      dmin = std::fmin(dmin, std::sqrt(std::pow(m.xyz[3 * a] - m.xyz[3 * c], 2) +
                                       std::pow(m.xyz[3 * a + 1] - m.xyz[3 * c + 1], 2) +
                                       std::pow(m.xyz[3 * a + 2] - m.xyz[3 * c + 2], 2)));
  auto across = [](int a, int b) { return (a < 3) != (b < 3); };
  int joins = 0, bends = 0, torsions = 0;
  for (const Entry& e : s) {
    if (e[0] == 1 && across(e[1], e[2])) {
      ++joins;
      const double d = std::sqrt(std::pow(m.xyz[3 * e[1]] - m.xyz[3 * e[2]], 2) +
                                 std::pow(m.xyz[3 * e[1] + 1] - m.xyz[3 * e[2] + 1], 2) +
                                 std::pow(m.xyz[3 * e[1] + 2] - m.xyz[3 * e[2] + 2], 2));
      EXPECT_LE(d, 1.3 * dmin + 1e-12);
    }
    if (e[0] == 2 && (across(e[1], e[2]) || across(e[2], e[3]))) ++bends;
    if (e[0] == 3 && across(e[2], e[3])) ++torsions;
  }
  EXPECT_GE(joins, 1);
  EXPECT_GE(bends, 1);
  EXPECT_GE(torsions, 1);
}

TEST_F(CoordinateSets, MaxKLimit) {
  testmol::Molecule w = testmol::water();
  std::vector<int32_t> list(5 * 4, 0);
  EXPECT_EQ(CoordSet(list.data(), w.xyz.data(), w.z.data(), 3, 3), 3);
  QV_EXPECT_STOP(CoordSet(list.data(), w.xyz.data(), w.z.data(), 3, 2), "MaxK=2\n");
}

TEST_F(CoordinateSets, PeroxideHasACompleteSet) {
  const std::vector<Entry> s = build(testmol::peroxide());
  EXPECT_EQ(count_type(s, 1), 3);
  EXPECT_EQ(count_type(s, 2), 2);
  EXPECT_EQ(count_type(s, 3), 1);
  EXPECT_EQ(s.size(), 6u);
}

// H2O2 with O-O = d (Angstrom), O-O-H 101 and torsion 115 degrees: the
// O-O cut is 2.6 x 0.60 = 1.56 A, kept along a run up to 1.2 x 1.56 = 1.872.
std::vector<double> peroxide_at(double d) {
  const double c = std::cos(101.0 * kDeg), s = std::sin(101.0 * kDeg), t = 115.0 * kDeg;
  std::vector<double> x = {0, 0, 0, 0, 0, d, 0.97 * s, 0, 0.97 * c,
                           0.97 * s * std::cos(t), 0.97 * s * std::sin(t), d - 0.97 * c};
  for (double& v : x) v *= kA;
  return x;
}

bool has_stretch(const std::vector<int32_t>& list, int K, int a, int b) {
  for (int k = 0; k < K; ++k)
    if (list[5 * k] == 1 && ((list[5 * k + 1] == a && list[5 * k + 2] == b) ||
                             (list[5 * k + 1] == b && list[5 * k + 2] == a)))
      return true;
  return false;
}

// Rows: O-O along the run (the last the structure of the set); whether O-O
// is a stretch, and then the set is the 6 of H2O2 with no H...O contact
// (O1...H4, O2...H3, 2.0 A), else the ring of 8 through the two contacts.
TEST_F(CoordinateSets, StretchingBondStaysAlongARun) {
  struct Row {
    std::vector<double> d;
    bool kept;
  };
  const std::vector<Row> rows = {
      {{1.57}, false},              // a first set: the cut alone
      {{1.40, 1.57}, true},         // within the cut before, within 1.2 x since
      {{1.40, 1.55, 1.60, 1.62}, true},
      {{1.40, 1.90, 1.57}, false},  // past 1.2 x the cut on the way: broken
      {{1.60, 1.57}, false},        // never within the cut
  };
  const std::vector<int32_t> z = {8, 8, 1, 1};
  for (const Row& r : rows) {
    std::vector<double> X;
    for (double d : r.d) {
      const std::vector<double> x = peroxide_at(d);
      X.insert(X.end(), x.begin(), x.end());
    }
    std::vector<int32_t> list(5 * 100 + 5, -7);
    const int m = static_cast<int>(r.d.size());
    const int K = CoordSetAlong(list.data(), X.data(), m, z.data(), 4, 100);
    EXPECT_EQ(list[5 * K], 0);
    EXPECT_EQ(has_stretch(list, K, 0, 1), r.kept) << "last O-O " << r.d.back() << ", " << m << " structures";
    EXPECT_EQ(has_stretch(list, K, 0, 3), !r.kept);
    EXPECT_EQ(has_stretch(list, K, 1, 2), !r.kept);
    EXPECT_EQ(K, r.kept ? 6 : 8);
  }
  // One structure: the set of CoordSet, entry for entry.
  const std::vector<double> x = peroxide_at(1.45);
  std::vector<int32_t> a(505, -7), b(505, -7);
  const int Ka = CoordSet(a.data(), x.data(), z.data(), 4, 100);
  const int Kb = CoordSetAlong(b.data(), x.data(), 1, z.data(), 4, 100);
  ASSERT_EQ(Ka, Kb);
  for (int i = 0; i < 5 * (Ka + 1); ++i) EXPECT_EQ(a[i], b[i]);
}

}  // namespace
}  // namespace qv
