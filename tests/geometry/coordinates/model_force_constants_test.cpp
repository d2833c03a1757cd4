// Model force constants of the torsions across a straight chain: a cumulene
// H2C=(C=)nCH2 twists its n pi bonds in series, 0.025 f(H,C) f(C,C) f(C,H) / n
// (the closed form of the per-bond factors, hbond's torsion with the first
// chain bond in the middle); the methyl ends of 2-butyne are a free rotor and
// keep the bare distance form, the 0.001 floor. The linear bend pairs of each
// centre k: a cumulene's four against the H of its trigonal ends share the
// constant 0.1 k_stretch(k, l) (a quarter each, all measuring the one bend
// at k); the six of 2-butyne against its methyl H keep it whole. The
// torsions about a bond to an end of four bonds (ethane) share theirs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/coordinate_sets.hpp"
#include "geometry/coordinates/model_force_constants.hpp"
#include "runtime/arena.hpp"
#include "test_molecules.hpp"

namespace qv {
namespace {

// A straight chain of carbons along z (Angstrom), the CH2 ends crossed (D2d)
// or each end a methyl (2-butyne, staggered).
testmol::Molecule chain(const std::vector<double>& zc, bool methyl) {
  std::vector<int32_t> z(zc.size(), 6);
  std::vector<double> x;
  for (double c : zc) x.insert(x.end(), {0.0, 0.0, c});
  const double a = methyl ? 1.021 : 0.92085, b = methyl ? 0.3817 : 0.5643;
  const int per_end = methyl ? 3 : 2;
  for (int end = 0; end < 2; ++end) {
    const double zend = end == 0 ? zc.front() - b : zc.back() + b;
    for (int h = 0; h < per_end; ++h) {
      const double phi = (methyl ? 120.0 * h + 60.0 * end : 180.0 * h + 90.0 * end) * M_PI / 180.0;
      x.insert(x.end(), {a * std::cos(phi), a * std::sin(phi), zend});
      z.push_back(1);
    }
  }
  return testmol::from_angstrom(z, x);
}

double distance(const testmol::Molecule& m, int a, int b) {
  double s = 0.0;
  for (int t = 0; t < 3; ++t) s += (m.xyz[3 * a + t] - m.xyz[3 * b + t]) * (m.xyz[3 * a + t] - m.xyz[3 * b + t]);
  return std::sqrt(s);
}

class CumuleneTwist : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, 16u << 20, 0); }
};

TEST_F(CumuleneTwist, TorsionsAcrossAStraightChain) {
  struct Case {
    const char* name;
    std::vector<double> zc;
    bool methyl;
  };
  const Case cases[] = {{"allene", {0.0, 1.31, 2.62}, false},
                        {"butatriene", {0.0, 1.32, 2.59, 3.91}, false},
                        {"pentatetraene", {0.0, 1.31, 2.59, 3.87, 5.18}, false},
                        {"2-butyne", {0.0, 1.46, 2.67, 4.13}, true}};
  for (const Case& c : cases) {
    const testmol::Molecule m = chain(c.zc, c.methyl);
    const int A = 0, B = static_cast<int>(c.zc.size()) - 1, n = B;
    std::vector<int32_t> list(kCoordEntry * 512);
    CoordSet(list.data(), m.xyz.data(), m.z.data(), m.natom(), 500);
    const int count = CoordCount(list.data());
    std::vector<double> H(count);
    CoordH(list.data(), m.xyz.data(), m.z.data(), H.data());
    int across = 0;
    for (int k = 0; k < count; ++k) {
      const int32_t* e = list.data() + kCoordEntry * k;
      if (e[0] != 3 || !((e[2] == A && e[3] == B) || (e[2] == B && e[3] == A))) continue;
      ++across;
      const double expected =
          c.methyl ? 0.001
                   : hbond(1, 6, 6, 1, 3, distance(m, e[1], e[2]), distance(m, A, A + 1), distance(m, e[3], e[4])) / n;
      EXPECT_NEAR(H[k], expected, 1e-14 * expected) << c.name << " torsion " << k;
      // Well above the floor for a cumulene (0.02-0.04 for n = 4 .. 2).
      if (!c.methyl) {
        EXPECT_GT(H[k], 0.015) << c.name;
      }
    }
    EXPECT_EQ(across, c.methyl ? 9 : 4) << c.name;
  }
}

TEST_F(CumuleneTwist, LinearBendPairsOfAChain) {
  struct Case {
    const char* name;
    std::vector<double> zc;
    bool methyl;
  };
  const Case cases[] = {{"allene", {0.0, 1.31, 2.62}, false},
                        {"butatriene", {0.0, 1.32, 2.59, 3.91}, false},
                        {"pentatetraene", {0.0, 1.31, 2.59, 3.87, 5.18}, false},
                        {"2-butyne", {0.0, 1.46, 2.67, 4.13}, true}};
  for (const Case& c : cases) {
    const testmol::Molecule m = chain(c.zc, c.methyl);
    const int centres = static_cast<int>(c.zc.size()) - 2;
    const int per_centre = c.methyl ? 6 : 4;
    std::vector<int32_t> list(kCoordEntry * 512);
    CoordSet(list.data(), m.xyz.data(), m.z.data(), m.natom(), 500);
    const int count = CoordCount(list.data());
    std::vector<double> H(count);
    CoordH(list.data(), m.xyz.data(), m.z.data(), H.data());
    std::vector<int> pairs(c.zc.size(), 0);
    for (int k = 0; k < count; ++k) {
      const int32_t* e = list.data() + kCoordEntry * k;
      if (e[0] != 4 && e[0] != 5) continue;
      if (e[0] == 4) ++pairs[e[3]];
      const double whole = 0.1 * hbond(6, 6, 0, 0, 1, distance(m, e[3], e[4]), 0.0, 0.0);
      const double expected = c.methyl ? whole : whole / per_centre;
      EXPECT_NEAR(H[k], expected, 1e-14 * expected) << c.name << " linear bend " << k;
    }
    for (int k = 1; k <= centres; ++k) EXPECT_EQ(pairs[k], per_centre) << c.name << " centre " << k;
  }
}

// Staggered ethane (C-C 1.53, C-H 1.09 Angstrom, H-C-C 110.9 degrees) or
// planar ethylene (C=C 1.33, C-H 1.08, H-C-C 121.5), along z.
testmol::Molecule ethane_or_ethylene(bool ethane) {
  const double cc = ethane ? 1.53 : 1.33, ch = ethane ? 1.09 : 1.08, t = (ethane ? 110.9 : 121.5) * M_PI / 180.0;
  const double a = ch * std::sin(t), b = -ch * std::cos(t);
  std::vector<double> x = {0.0, 0.0, 0.0, 0.0, 0.0, cc};
  std::vector<int32_t> z = {6, 6};
  const int per_end = ethane ? 3 : 2;
  for (int end = 0; end < 2; ++end)
    for (int h = 0; h < per_end; ++h) {
      const double phi = (ethane ? 120.0 * h + 60.0 * end : 180.0 * h) * M_PI / 180.0;
      x.insert(x.end(), {a * std::cos(phi), a * std::sin(phi), end == 0 ? -b : cc + b});
      z.push_back(1);
    }
  return testmol::from_angstrom(z, x);
}

// The torsions about a C-C bond: ethane's nine (an end of four bonds, a
// rotor) share hbond's torsion constant, a ninth each; ethylene's four (both
// ends of three bonds, the twist of a pi bond) keep it whole; hydrogen
// peroxide's one is whole.
TEST(RotorTorsions, ShareTheirConstantAboutABondToAnEndOfFourBonds) {
  memm(nullptr, 16u << 20, 0);
  struct Case {
    const char* name;
    testmol::Molecule m;
    int about;   // proper torsions about the middle bond
    int shared;  // the divisor of each
  };
  const Case cases[] = {{"ethane", ethane_or_ethylene(true), 9, 9},
                        {"ethylene", ethane_or_ethylene(false), 4, 1},
                        {"hydrogen peroxide", testmol::peroxide(), 1, 1}};
  for (const Case& c : cases) {
    const testmol::Molecule& m = c.m;
    std::vector<int32_t> list(kCoordEntry * 512);
    CoordSet(list.data(), m.xyz.data(), m.z.data(), m.natom(), 500);
    const int count = CoordCount(list.data());
    std::vector<double> H(count);
    CoordH(list.data(), m.xyz.data(), m.z.data(), H.data());
    int about = 0;
    for (int k = 0; k < count; ++k) {
      const int32_t* e = list.data() + kCoordEntry * k;
      if (e[0] != 3 || !((e[2] == 0 && e[3] == 1) || (e[2] == 1 && e[3] == 0))) continue;
      // Each end on its own middle atom; the extra torsions of a planar centre
      // have both ends on one.
      if (!(distance(m, e[1], e[2]) < distance(m, e[1], e[3]) && distance(m, e[4], e[3]) < distance(m, e[4], e[2])))
        continue;
      ++about;
      const double whole = hbond(m.z[e[1]], m.z[e[2]], m.z[e[3]], m.z[e[4]], 3, distance(m, e[1], e[2]),
                                 distance(m, e[2], e[3]), distance(m, e[3], e[4]));
      EXPECT_NEAR(H[k], whole / c.shared, 1e-14 * whole) << c.name << " torsion " << k;
    }
    EXPECT_EQ(about, c.about) << c.name;
  }
}

}  // namespace
}  // namespace qv
