// Bond detection, chemical formulas and default masses.
#include "molecule/molecule_basis/connectivity.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "molecule/molecule_basis/elements.hpp"

namespace qv {
namespace {

constexpr double kBohr = 0.529177249;  // angstrom per bohr

// Bond lists of atoms from mol_conn with K slots.
struct Bonds {
  int k;
  std::vector<int32_t> bonds, orders;
  Bonds(const std::vector<int32_t>& z, const std::vector<double>& xyz, int k_) : k(k_) {
    int n = int(z.size());
    bonds.assign(std::max(k * n, 1), 77);
    orders.assign(std::max(k * n, 1), 77);
    mol_conn(bonds.data(), orders.data(), k, xyz.data(), z.data(), n);
  }
  // Partners of atom i up to the first -1; checks the padding and orders.
  std::vector<int32_t> of(int i) const {
    std::vector<int32_t> p;
    int s = 0;
    for (; s < k && bonds[k * i + s] >= 0; s++) {
      p.push_back(bonds[k * i + s]);
      EXPECT_EQ(orders[k * i + s], 1);
    }
    for (; s < k; s++) {
      EXPECT_EQ(bonds[k * i + s], -1);
      EXPECT_EQ(orders[k * i + s], 0);
    }
    return p;
  }
};

// Two atoms on the z axis, d bohr apart.
bool bonded(int z1, int z2, double d) {
  Bonds b({z1, z2}, {0, 0, 0, 0, 0, d}, 4);
  return !b.of(0).empty();
}

// Thresholds in bohr: 2.6 R for two like atoms of bond radius R = 1.89 r.
TEST(Connectivity, BondThresholds) {
  struct Case {
    int z1, z2;
    double d;
    bool bond;
  } cases[] = {
      {1, 1, 0.74 / kBohr, true},                                         // H2 at its bond length: 1.398 bohr
      {1, 1, 0.92 / kBohr, false},                                        // 1.739 bohr, above the threshold 1.7199
      {1, 1, 1.7199 - 1e-6, true},                                        // 2.6 x 0.35 x 1.89
      {1, 1, 1.7199 + 1e-6, false},     {6, 6, 1.54 / kBohr, true},       // ethane C-C
      {6, 6, 3.4398 - 1e-6, true},                                        // 2.6 x 0.70 x 1.89
      {6, 6, 3.4398 + 1e-6, false},     {8, 1, 0.9572 / kBohr, true},     // water O-H
      {6, 1, 1.09 / kBohr, true},                                         // methane C-H
      {0, 0, 0.4914 - 1e-6, true},                                        // ghosts: 2.6 x 0.10 x 1.89
      {-8, -8, 0.4914 + 1e-6, false},                                     // negative Z counts as 0
      {105, 105, 6.8796 - 1e-6, true},                                    // last element: 2.6 x 1.40 x 1.89
      {105, 105, 6.8796 + 1e-6, false}, {120, 120, 6.8796 - 1e-6, true},  // above the table: the last radius
      {120, 120, 6.8796 + 1e-6, false},
  };
  for (const Case& c : cases) EXPECT_EQ(bonded(c.z1, c.z2, c.d), c.bond) << c.z1 << "-" << c.z2 << " at " << c.d;
}

TEST(Connectivity, RadiiInBothForms) {
  EXPECT_DOUBLE_EQ(bond_radius(1), 0.35 * 1.89);
  EXPECT_DOUBLE_EQ(bond_radius(0), 0.189);
  EXPECT_DOUBLE_EQ(bond_radius(-3), 0.189);
  EXPECT_DOUBLE_EQ(bond_radius(104), 1.40 * 1.89);
  EXPECT_DOUBLE_EQ(bond_radius(105), 1.40 * 1.89);
  EXPECT_DOUBLE_EQ(listing_radius(8), 0.60 / kBohr);
  EXPECT_DOUBLE_EQ(listing_radius(87), 2.70 / kBohr);
  EXPECT_DOUBLE_EQ(listing_radius(105), 1.40 / kBohr);
  EXPECT_EQ(listing_radius(0), 0.0);
  EXPECT_EQ(listing_radius(-8), 0.0);
  for (int z = 1; z <= 130; z++) {
    EXPECT_GT(bond_radius(z), 0.0) << "Z = " << z;
    EXPECT_NEAR(bond_radius(z) / listing_radius(z), 1.89 * kBohr, 1e-14) << "Z = " << z;
  }
}

// Water and methane in angstrom; the bond lists are symmetric, partners in
// increasing order, the H-H contacts not bonded.
TEST(Connectivity, BondListsOfSmallMolecules) {
  double s = 1.0 / kBohr;
  double h = 0.9572 * s, t = 104.52 * std::numbers::pi / 180;
  Bonds water({8, 1, 1}, {0, 0, 0, 0, 0, h, h * std::sin(t), 0, h * std::cos(t)}, 32);
  EXPECT_EQ(water.of(0), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(water.of(1), (std::vector<int32_t>{0}));
  EXPECT_EQ(water.of(2), (std::vector<int32_t>{0}));

  double c = 1.09 * s / std::sqrt(3.0);
  Bonds methane({1, 6, 1, 1, 1}, {c, c, c, 0, 0, 0, c, -c, -c, -c, c, -c, -c, -c, c}, 32);
  EXPECT_EQ(methane.of(1), (std::vector<int32_t>{0, 2, 3, 4}));
  for (int i : {0, 2, 3, 4}) EXPECT_EQ(methane.of(i), (std::vector<int32_t>{1}));
}

TEST(Connectivity, FullRowsStopLooking) {
  // Four hydrogens around a carbon, two slots per atom.
  double c = 1.09 / kBohr / std::sqrt(3.0);
  Bonds b({6, 1, 1, 1, 1}, {0, 0, 0, c, c, c, c, -c, -c, -c, c, -c, -c, -c, c}, 2);
  EXPECT_EQ(b.of(0), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(b.of(3), (std::vector<int32_t>{0}));
}

TEST(Connectivity, EmptyInputsTouchNothing) {
  Bonds none({}, {}, 32);
  EXPECT_EQ(none.bonds[0], 77);
  Bonds no_slots({1, 1}, {0, 0, 0, 0, 0, 1}, 0);
  EXPECT_EQ(no_slots.bonds[0], 77);
}

TEST(Connectivity, Formulas) {
  struct Case {
    std::vector<int32_t> z;
    const char* formula;
  } cases[] = {
      {{8, 1, 1}, "H2O"},
      {{6, 1, 1, 1, 1}, "H4C"},
      {{-1, 6}, "?C"},
      {{0, -8, 0}, "?3"},
      {{26}, "Fe"},
      {{92, 8, 9, 9, 9, 9, 9, 9}, "OF6U"},    // Z order, not Hill order
      {{104, 105, 106, 127, 1000}, "KuNs4"},  // above the table counts at 105
      {std::vector<int32_t>(12, 6), "C12"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(chemf(c.z.data(), int(c.z.size())), c.formula);
}

// Every slot present, with counts of one to seven digits: longer than the
// 127 characters a fixed formula line would allow.
TEST(Connectivity, LongestFormulas) {
  std::vector<int32_t> z;
  std::string expect;
  for (int e = 0; e <= 105; e++) {
    int count = e == 50 ? 1234567 : 2 + e;
    z.insert(z.end(), count, e);
    expect += std::string(atsymb(e)) + std::to_string(count);
  }
  const char* f = chemf(z.data(), int(z.size()));
  EXPECT_GT(std::strlen(f), 127u);
  EXPECT_EQ(std::string(f), expect);
  // The buffer is shared: the next call overwrites it.
  int32_t water[3] = {8, 1, 1};
  EXPECT_EQ(chemf(water, 3), f);
  EXPECT_STREQ(f, "H2O");
}

TEST(Connectivity, MassesAtTheTableEnds) {
  EXPECT_EQ(atmass(0), 0.0);
  EXPECT_EQ(atmass(-6), 0.0);
  EXPECT_EQ(atmass(106), 0.0);
  EXPECT_EQ(atmass(6), 12.0);
  EXPECT_EQ(atmass(18), 39.948);
  EXPECT_EQ(atmass(105), 262.0);
  for (int z = 1; z <= 105; z++) {
    EXPECT_GT(atmass(z), z) << "Z = " << z;
    EXPECT_LT(atmass(z), 3 * z) << "Z = " << z;
  }
}

// Reference: AME2020 atomic masses of the most abundant isotope (NIST
// "Atomic Weights and Isotopic Compositions"); argon: IUPAC standard atomic
// weight 39.948. The stored values carry 4 to 7 digits: 5e-4 u.
TEST(Connectivity, MassesAgainstPublishedValues) {
  struct Case {
    int z;
    double mass;
  } cases[] = {
      {1, 1.00782503223},  {2, 4.00260325413},  {3, 7.0160034366},   {4, 9.012183065},     {5, 11.00930536},
      {6, 12.0},           {7, 14.00307400443}, {8, 15.99491461957}, {9, 18.99840316273},  {10, 19.9924401762},
      {11, 22.989769282},  {12, 23.985041697},  {13, 26.98153853},   {14, 27.97692653465}, {15, 30.97376199842},
      {16, 31.9720711744}, {17, 34.968852682},  {18, 39.948},        {19, 38.9637064864},  {20, 39.962590863},
      {21, 44.95590828},   {26, 55.93493633},   {27, 58.93319429},   {28, 57.93534241},    {29, 62.92959772},
      {30, 63.92914201},   {35, 78.9183376},    {53, 126.9044719},   {54, 131.9041550856}, {55, 132.905451961},
      {79, 196.96656879},  {80, 201.9706434},   {82, 207.9766525},   {83, 208.9803991},    {90, 232.0380558},
      {92, 238.0507884},
  };
  for (const Case& c : cases) EXPECT_NEAR(atmass(c.z), c.mass, 5e-4) << "Z = " << c.z;
}

}  // namespace
}  // namespace qv
