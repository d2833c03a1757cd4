// Element data: symbols, default shell and core tables, core types, the
// Gaussian finite nucleus and the screening densities.
#include "molecule/molecule_basis/elements.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Reference: IUPAC periodic table, Z = 1 .. 103.
const char* const kPeriodicTable =
    "H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu Zn Ga Ge As Se Br Kr "
    "Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba La Ce Pr Nd Pm Sm Eu Gd Tb Dy Ho Er Tm Yb "
    "Lu Hf Ta W Re Os Ir Pt Au Hg Tl Pb Bi Po At Rn Fr Ra Ac Th Pa U Np Pu Am Cm Bk Cf Es Fm Md No Lr";

// Extraction splits the table at blanks, and z is raised before each lookup, so the first word, H,
// is compared with atsymb(1).
TEST(Elements, SymbolsFollowThePeriodicTable) {
  std::istringstream in(kPeriodicTable);
  std::string symbol;
  int z = 0;
  while (in >> symbol) EXPECT_STREQ(atsymb(++z), symbol.c_str()) << "Z = " << z;
  // Guards the reference itself: z has counted the words read, so a blank lost where two pieces of
  // the literal join would merge two symbols into one and give less than 103.
  EXPECT_EQ(z, 103);
  // IUPAC calls these two Rf and Db. The element data answer with other symbols, so they are
  // checked apart from the reference table.
  EXPECT_STREQ(atsymb(104), "Ku");
  EXPECT_STREQ(atsymb(105), "Ns");
}

TEST(Elements, SymbolOutsideTheTableIsQuestionMark) {
  // 0 and 106 are the nearest values outside the table on either side; the large ones would reach
  // far out of bounds if atsymb used z as an index before checking it.
  for (int z : {0, 106, -3, -1000, 1 << 30}) EXPECT_STREQ(atsymb(z), "?") << "Z = " << z;
}

// Rows of ten, Z = 0 .. 105, as atp10 fills them.
struct Shells {
  std::vector<int32_t> shells, core, electrons;
  // The -7 is a sentinel that no expected value equals, so an entry that atp10 leaves unwritten
  // fails the comparison instead of passing as a zero. Row z starts at 10 * z, which makes 1060
  // entries for the 106 rows.
  Shells() : shells(10 * 106, -7), core(10 * 106, -7), electrons(10 * 106, -7) {
    atp10(shells.data(), core.data(), electrons.data(), 105);
  }
  // Gives the row of element z, indexed by l from there: n(26)[2] is shells[262], the d shells of
  // iron. z must lie in 0 .. 105, and the pointer is good only as long as the Shells object lives.
  const int32_t* n(int z) const { return &shells[10 * z]; }
  const int32_t* c(int z) const { return &core[10 * z]; }
  const int32_t* e(int z) const { return &electrons[10 * z]; }
};

// One run of elements, both ends included, that share the same four values for l = 0 .. 3.
struct RangeRow {
  int first, last;
  int32_t v[4];
};

// The member pointer picks the table to compare, so the shell and core tests share this loop. The
// ranges must be listed in ascending order without gaps or overlaps, from Z = 0 to Z = 105.
void expect_ranges(const int32_t* (Shells::*get)(int) const, const std::vector<RangeRow>& ranges) {
  Shells t;
  int next = 0;
  for (const RangeRow& r : ranges) {
    // Each range has to start right after the one before it. A failed ASSERT leaves only this
    // helper, not the test that called it.
    ASSERT_EQ(r.first, next);
    for (int z = r.first; z <= r.last; z++)
      for (int l = 0; l < 4; l++) EXPECT_EQ((t.*get)(z)[l], r.v[l]) << "Z = " << z << ", l = " << l;
    next = r.last + 1;
  }
  // The last range must have ended at 105; otherwise the elements after it would go unchecked
  // without notice.
  EXPECT_EQ(next, 106);
}

// Reference: minimal-basis shells per l as the element data define them.
TEST(Elements, MinimalBasisShellsByRange) {
  // The columns are s, p, d, f. Iron, Z = 26, falls in the range 20 to 36 and so has four s
  // shells, three p shells and one d shell.
  expect_ranges(&Shells::n, {{0, 0, {0, 0, 0, 0}},
                             {1, 2, {1, 0, 0, 0}},
                             {3, 10, {2, 1, 0, 0}},
                             {11, 18, {3, 2, 0, 0}},
                             {19, 19, {4, 3, 0, 0}},
                             {20, 36, {4, 3, 1, 0}},
                             {37, 37, {5, 4, 1, 0}},
                             {38, 54, {5, 4, 2, 0}},
                             {55, 55, {6, 5, 2, 0}},
                             {56, 57, {6, 5, 3, 0}},
                             {58, 86, {6, 5, 3, 1}},
                             {87, 87, {7, 6, 3, 1}},
                             {88, 89, {7, 6, 4, 1}},
                             {90, 105, {7, 6, 4, 2}}});
}

TEST(Elements, DefaultCoreShellsByRange) {
  // The core does not grow steadily with Z. {4, 3, 2, 0} holds 8 + 18 + 20 = 46 electrons up to Z
  // = 57, but from 58 to 70 it falls back to {3, 2, 1, 0} with 6 + 12 + 10 = 28. It falls again at
  // Z = 90, from 78 electrons to 60.
  expect_ranges(&Shells::c, {{0, 4, {0, 0, 0, 0}},
                             {5, 12, {1, 0, 0, 0}},
                             {13, 30, {2, 1, 0, 0}},
                             {31, 48, {3, 2, 1, 0}},
                             {49, 57, {4, 3, 2, 0}},
                             {58, 70, {3, 2, 1, 0}},
                             {71, 80, {4, 3, 2, 1}},
                             {81, 89, {5, 4, 3, 1}},
                             {90, 102, {4, 3, 2, 1}},
                             {103, 105, {5, 4, 3, 2}}});
}

// References: ground-state configurations by the aufbau order (noble gases)
// and the examples that fix the 4f/5d and 5f/6d exception.
TEST(Elements, ElectronsPerAngularMomentum) {
  // The counts follow strict filling order, not the measured ground states: chromium has d = 4 and
  // copper d = 9, each with all four s shells full. The exception shows at Z = 58, where one
  // electron is in 5d and one in 4f, giving d = 21 and f = 1; the f shell is full only at Z = 71.
  struct Case {
    int z;
    int32_t s, p, d, f;
  } cases[] = {
      {0, 0, 0, 0, 0},       {1, 1, 0, 0, 0},      {2, 2, 0, 0, 0},      {10, 4, 6, 0, 0},      {18, 6, 12, 0, 0},
      {24, 8, 12, 4, 0},     {29, 8, 12, 9, 0},    {36, 8, 18, 10, 0},   {54, 10, 24, 20, 0},   {57, 12, 24, 21, 0},
      {58, 12, 24, 21, 1},   {64, 12, 24, 21, 7},  {70, 12, 24, 21, 13}, {71, 12, 24, 21, 14},  {72, 12, 24, 22, 14},
      {86, 12, 30, 30, 14},  {89, 14, 30, 31, 14}, {90, 14, 30, 31, 15}, {102, 14, 30, 31, 27}, {103, 14, 30, 31, 28},
      {105, 14, 30, 33, 28},
  };
  Shells t;
  for (const Case& k : cases) {
    const int32_t* e = t.e(k.z);
    EXPECT_EQ(e[0], k.s) << "Z = " << k.z;
    EXPECT_EQ(e[1], k.p) << "Z = " << k.z;
    EXPECT_EQ(e[2], k.d) << "Z = " << k.z;
    EXPECT_EQ(e[3], k.f) << "Z = " << k.z;
  }
}

// Identities of every row: the electrons add up to Z, fit into the shells of
// their l, and fill the core shells completely; entries 4 .. 9 are zero.
TEST(Elements, ShellRowsAreConsistent) {
  Shells t;
  for (int z = 0; z <= 105; z++) {
    int sum = 0;
    for (int l = 0; l < 4; l++) {
      // A shell of angular momentum l holds 2, 6, 10 or 14 electrons. For the p electrons of iron
      // the bounds below read 6 * 1 <= 12 <= 6 * 3, with one core shell... two in all more than
      // needed for the core alone.
      int capacity = 2 * (2 * l + 1);
      sum += t.e(z)[l];
      EXPECT_LE(t.c(z)[l], t.n(z)[l]) << "Z = " << z << ", l = " << l;
      EXPECT_LE(t.e(z)[l], capacity * t.n(z)[l]) << "Z = " << z << ", l = " << l;
      EXPECT_GE(t.e(z)[l], capacity * t.c(z)[l]) << "Z = " << z << ", l = " << l;
    }
    EXPECT_EQ(sum, z);
    // The rows started out as -7, so zeros here show that atp10 writes all ten entries of a row
    // and not just the four in use.
    for (int l = 4; l < 10; l++) {
      EXPECT_EQ(t.n(z)[l], 0);
      EXPECT_EQ(t.c(z)[l], 0);
      EXPECT_EQ(t.e(z)[l], 0);
    }
  }
}

TEST(Elements, Atp10FillsOnlyTheRowsAsked) {
  // Thirty entries make three rows, Z = 0 .. 2, one more than the call below asks for.
  std::vector<int32_t> a(30, -7), b(30, -7), c(30, -7);
  atp10(a.data(), b.data(), c.data(), 1);
  EXPECT_EQ(a[10], 1);
  EXPECT_EQ(c[10], 1);
  // Index 20 is the first entry of the row for Z = 2 and must still hold the sentinel, because the
  // last argument is the highest Z to fill.
  EXPECT_EQ(a[20], -7);
  atp10(a.data(), b.data(), c.data(), -1);
  EXPECT_EQ(a[20], -7);
}

TEST(ElementsDeath, Atp10BeyondTheTable) {
  // 1070 entries are 107 rows, enough for Z = 106 as well, so the buffers are not what ends the
  // call: the stop has to come from the range check.
  std::vector<int32_t> a(1070), b(1070), c(1070);
  QV_EXPECT_STOP(atp10(a.data(), b.data(), c.data(), 106), "atp10: shell tables end at Z = 105, asked for 106");
}

// Runs ncore on a row of sentinels; returns the row.
std::vector<int32_t> core_row(int z, int type) {
  // A zero is a valid core count, so the row starts as -9 to tell a zero that ncore wrote from an
  // entry it left alone.
  std::vector<int32_t> row(4, -9);
  ncore(row.data(), z, type);
  return row;
}

TEST(Elements, NcoreWritesOnlyTheListedEntries) {
  // For iron three entries are written, even though two of them are zero, and the f entry stays
  // untouched. With type 7 nothing is written at all, so a caller keeps what the row held before.
  EXPECT_EQ(core_row(26, 2), (std::vector<int32_t>{1, 0, 0, -9}));
  EXPECT_EQ(core_row(26, 7), (std::vector<int32_t>{-9, -9, -9, -9}));
  // Entries per range: 1 up to Z = 2, 2 up to 18, 3 up to 56, then 4.
  for (int type = 0; type <= 5; type++) {
    // The loop runs past both ends of the periodic table: Z of zero or below behaves like the
    // first range with one entry, and Z above 105 like the last with four.
    for (int z = -2; z <= 110; z++) {
      int expect = z <= 2 ? 1 : z <= 18 ? 2 : z <= 56 ? 3 : 4;
      std::vector<int32_t> row = core_row(z, type);
      int written = 0;
      while (written < 4 && row[written] != -9) written++;
      EXPECT_EQ(written, expect) << "Z = " << z << ", type " << type;
      // The count stopped at the first sentinel. Checking the rest as well makes sure that the
      // written entries are one unbroken run from l = 0.
      for (int l = written; l < 4; l++) EXPECT_EQ(row[l], -9);
    }
  }
}

// Reference: the core-type table of the element data, types 1 to 5.
TEST(Elements, NcoreTypesOneToFive) {
  // v is indexed by type - 1 and then by l. Entries left out of the braces are zero, but they are
  // not compared, since n below limits the loop to what ncore writes.
  struct Range {
    int first, last;
    int32_t v[5][4];
  } ranges[] = {
      {1, 2, {{0}, {0}, {0}, {0}, {0}}},
      {3, 10, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {11, 18, {{1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {19, 36, {{2, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      {37, 54, {{3, 2, 1}, {2, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      {55, 56, {{4, 3, 2}, {3, 2, 1}, {2, 1, 0}, {1, 0, 0}, {0, 0, 0}}},
      {57, 57, {{4, 3, 2, 0}, {3, 2, 1, 0}, {2, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}}},
      {58, 70, {{3, 2, 1, 0}, {3, 2, 1, 0}, {2, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}}},
      {71, 86, {{4, 3, 2, 1}, {3, 2, 1, 0}, {2, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}}},
      {87, 89, {{5, 4, 3, 1}, {4, 3, 2, 1}, {3, 2, 1, 0}, {2, 1, 0, 0}, {1, 0, 0, 0}}},
      {90, 102, {{4, 3, 2, 1}, {4, 3, 2, 1}, {3, 2, 1, 0}, {2, 1, 0, 0}, {1, 0, 0, 0}}},
      {103, 105, {{5, 4, 3, 2}, {4, 3, 2, 1}, {3, 2, 1, 0}, {2, 1, 0, 0}, {1, 0, 0, 0}}},
  };
  for (const Range& r : ranges) {
    // n is taken from the first element of the range only, so no range may cross 2, 18 or 56. That
    // is why 55 to 56 and 57 are separate rows although their common entries agree.
    int n = r.first <= 2 ? 1 : r.first <= 18 ? 2 : r.first <= 56 ? 3 : 4;
    for (int z = r.first; z <= r.last; z++) {
      for (int type = 1; type <= 5; type++) {
        std::vector<int32_t> row = core_row(z, type);
        for (int l = 0; l < n; l++) EXPECT_EQ(row[l], r.v[type - 1][l]) << "Z = " << z << ", type " << type;
      }
    }
  }
}

// Reference: the type-0 list of the core-type table; it is also the default
// core of the shell table, cut to the listed entries.
TEST(Elements, NcoreTypeZeroIsTheDefaultCore) {
  // The list goes on to Z = 120 because ncore keeps answering with the last row beyond Z = 105,
  // where the shell tables end.
  struct Range {
    int first, last;
    int32_t v[4];
  } ranges[] = {{1, 2, {0}},
                {3, 4, {0, 0}},
                {5, 12, {1, 0}},
                {13, 18, {2, 1}},
                {19, 30, {2, 1, 0}},
                {31, 48, {3, 2, 1}},
                {49, 56, {4, 3, 2}},
                {57, 57, {4, 3, 2, 0}},
                {58, 70, {3, 2, 1, 0}},
                {71, 80, {4, 3, 2, 1}},
                {81, 89, {5, 4, 3, 1}},
                {90, 102, {4, 3, 2, 1}},
                {103, 120, {5, 4, 3, 2}}};
  Shells t;
  for (const Range& r : ranges) {
    int n = r.first <= 2 ? 1 : r.first <= 18 ? 2 : r.first <= 56 ? 3 : 4;
    for (int z = r.first; z <= r.last; z++) {
      std::vector<int32_t> row = core_row(z, 0);
      // A negative type must act like type 0. Whole rows are compared, so the untouched entries
      // have to agree too.
      EXPECT_EQ(core_row(z, -4), row) << "Z = " << z;
      for (int l = 0; l < n; l++) {
        EXPECT_EQ(row[l], r.v[l]) << "Z = " << z;
        // Shells holds rows only up to 105, so a higher z would read past its vectors.
        if (z <= 105) {
          EXPECT_EQ(row[l], t.c(z)[l]) << "Z = " << z;
        }
      }
    }
  }
}

// Reference: Gaussian nucleus with rms radius R = 0.836 A^(1/3) + 0.570 fm,
// 1 bohr = 52917.7249 fm, b = 3 / (2 R^2).
double nucleus_exponent(int a) {
  // The radius comes out in fm and is divided by the fm in one bohr. For A = 1 it is 0.836 + 0.570
  // = 1.406 fm, or 2.657e-5 bohr, which gives an exponent of about 2.1248e9.
  double r = (0.836 * std::cbrt(double(a)) + 0.570) / 52917.7249;
  return 1.5 / (r * r);
}

// Reference: the first mass-number table of the element data, Z = 0 .. 118.
const int kMassNumbers[119] = {0,   1,   4,   7,   9,   11,  12,  14,  16,  19,  20,  23,  24,  27,  28,  31,  32,
                               35,  40,  39,  40,  45,  48,  51,  52,  55,  56,  59,  58,  63,  64,  69,  74,  75,
                               80,  79,  84,  85,  88,  89,  90,  93,  98,  98,  102, 103, 106, 107, 114, 115, 120,
                               121, 130, 127, 132, 133, 138, 139, 140, 141, 144, 145, 152, 153, 158, 159, 162, 162,
                               168, 169, 174, 175, 180, 181, 184, 187, 192, 193, 195, 197, 202, 205, 208, 209, 209,
                               210, 222, 223, 226, 227, 232, 231, 238, 237, 244, 243, 247, 247, 251, 252, 257, 258,
                               259, 262, 263, 262, 266, 264, 277, 268, 281, 272, 285, 287, 289, 289, 289, 291, 293};

TEST(Elements, FiniteNucleusOfHydrogen) {
  double b = 0, c = 0;
  anuc(&b, &c, 1, 0);
  // The same 1.406 fm over 52917.7249 fm with both numbers scaled by 10^4, written out here so
  // that this check does not depend on nucleus_exponent.
  double r = 14060.0 / 529177249.0;
  EXPECT_NEAR(b, 3.0 / (2.0 * r * r), 1e-6 * b);
  EXPECT_NEAR(b / 1e9, 2.1248, 0.00005);
  // c exp(-b r^2) integrates to c (pi/b)^(3/2): the charge.
  EXPECT_NEAR(c * std::pow(std::numbers::pi / b, 1.5), 1.0, 1e-12);
}

TEST(Elements, FiniteNucleusBothMassTables) {
  for (int z = 0; z <= 118; z++) {
    // The two mass tables differ at four elements only: 144 against 142 at Z = 60, 162 against 164
    // at 66, 162 against 165 at 67 and 168 against 166 at 68.
    int a2 = z == 60 ? 142 : z == 66 ? 164 : z == 67 ? 165 : z == 68 ? 166 : kMassNumbers[z];
    double b0 = 0, c0 = 0, b1 = 0, c1 = 0;
    anuc(&b0, &c0, z, 0);
    // Type 3 here and type 1 further down both select the second table.
    anuc(&b1, &c1, z, 3);
    EXPECT_NEAR(b0, nucleus_exponent(kMassNumbers[z]), 1e-12 * b0) << "Z = " << z;
    EXPECT_NEAR(b1, nucleus_exponent(a2), 1e-12 * b1) << "Z = " << z;
    // The factor z + 1 keeps the tolerance above zero for Z = 0, where the charge is zero. The
    // exponent exists even there, because the radius formula still gives 0.570 fm for A = 0.
    EXPECT_NEAR(c0 * std::pow(std::numbers::pi / b0, 1.5), z, 1e-12 * (z + 1)) << "Z = " << z;
  }
  double b0 = 0, c = 0, b1 = 0;
  anuc(&b0, &c, 67, 0);
  anuc(&b1, &c, 67, 1);
  EXPECT_GT(b0, b1);  // A = 162 against 165: the lighter nucleus is tighter
}

TEST(Elements, FiniteNucleusKeepsAGivenExponent) {
  double b = 2.5, c = 0;
  // With type -1, b is an input: it must come back unchanged, and only the prefactor c is worked
  // out from it and the charge.
  anuc(&b, &c, 8, -1);
  EXPECT_EQ(b, 2.5);
  EXPECT_NEAR(c, 8.0 * std::pow(2.5 / std::numbers::pi, 1.5), 1e-14);
}

TEST(ElementsDeath, FiniteNucleusOutsideTheMassTable) {
  // The mass table ends at Z = 118, so 119 is the first value past it and -1 the first before it.
  double b = 0, c = 0;
  QV_EXPECT_STOP(anuc(&b, &c, 119, 0), "no nuclear mass number for atomic number 119");
  QV_EXPECT_STOP(anuc(&b, &c, -1, 1), "no nuclear mass number for atomic number -1");
}

// Reference rows (exponent, population) of the screening densities: the
// rows the element data fix.
struct Screening {
  // a and p run in parallel from the tightest Gaussian to the most diffuse. The populations of a
  // row add up to Z - 1, for carbon 2.349057 + 2.650943 = 5.
  int z;
  std::vector<double> a, p;
};
const Screening kHelium = {2, {1.886535}, {1.0}};
const Screening kLithium = {3, {1.985487}, {2.0}};
const Screening kCarbon = {6, {8.368424, 0.317582}, {2.349057, 2.650943}};
const Screening kOxygen = {8, {13.82278, 0.616381}, {2.670092, 4.329908}};
const Screening kIron = {26, {171.599712, 12.848889, 2.420858, 0.44179}, {3.093478, 7.026754, 7.257696, 7.622072}};
const Screening kXenon = {
    54, {1031.841227, 70.039902, 9.196998, 1.186986, 0.148578}, {2.723767, 10.330894, 17.563256, 17.53086, 4.851223}};
const Screening kNobelium = {102,
                             {7485.613397, 474.664774, 58.760145, 10.624698, 1.694687, 0.244046},
                             {2.428261, 8.583221, 20.867215, 30.98166, 29.318648, 8.820995}};

// Runs atcv and turns the coefficients back into populations.
int screening(int z, int removed, std::vector<double>& a, std::vector<double>& p) {
  // Six places are enough for the longest row. The -1 left behind the first n entries shows what
  // atcv did not write.
  a.assign(6, -1.0);
  std::vector<double> c(6, -1.0);
  int n = atcv(a.data(), c.data(), z, removed);
  p.assign(6, -1.0);
  // A Gaussian c exp(-a r^2) integrates to c (pi/a)^(3/2), so this gives back the number of
  // electrons it carries.
  for (int k = 0; k < n; k++) p[k] = c[k] * std::pow(std::numbers::pi / a[k], 1.5);
  return n;
}

TEST(Elements, ScreeningOfHydrogenIsEmpty) {
  std::vector<double> a, p;
  for (int z : {1, 0, -5}) {
    EXPECT_EQ(screening(z, 0, a, p), 0);
    // With no electrons left to screen the count is 0, and the exponent array must not have been
    // touched.
    EXPECT_EQ(a, std::vector<double>(6, -1.0));
  }
}

// Every element: the count rule by ranges of Z, exponents strictly
// decreasing, positive populations adding up to Z - 1.
TEST(Elements, ScreeningRowsCarryZMinusOneElectrons) {
  struct Range {
    int first, last, n;
  } ranges[] = {{2, 3, 1}, {4, 11, 2}, {12, 20, 3}, {21, 48, 4}, {49, 80, 5}, {81, 102, 6}};
  for (const Range& r : ranges) {
    for (int z = r.first; z <= r.last; z++) {
      std::vector<double> a, p;
      // An ASSERT, because the loop below would otherwise read the -1 fill as populations.
      ASSERT_EQ(screening(z, 0, a, p), r.n) << "Z = " << z;
      double sum = 0;
      for (int i = 0; i < r.n; i++) {
        sum += p[i];
        EXPECT_GT(p[i], 0.0) << "Z = " << z << ", k = " << i;
        if (i > 0) {
          EXPECT_LT(a[i], a[i - 1]) << "Z = " << z;
        }
      }
      EXPECT_NEAR(sum, z - 1, 1e-9) << "Z = " << z;
    }
  }
}

TEST(Elements, ScreeningKeepsTheFixedRows) {
  for (const Screening* row : {&kHelium, &kLithium, &kCarbon, &kOxygen, &kIron, &kXenon, &kNobelium}) {
    std::vector<double> a, p;
    const int n = screening(row->z, 0, a, p);
    ASSERT_EQ(n, int(row->a.size())) << "Z = " << row->z;
    for (int k = 0; k < n; k++) {
      // Exponents are handed over as they stand and must match exactly; the populations have gone
      // through a power and back, so they get a relative tolerance.
      EXPECT_EQ(a[k], row->a[k]) << "Z = " << row->z << ", k = " << k;
      EXPECT_NEAR(p[k], row->p[k], 1e-12 * row->p[k]) << "Z = " << row->z << ", k = " << k;
    }
  }
}

TEST(Elements, ScreeningAboveNobeliumIsNobelium) {
  std::vector<double> a, p;
  // Unlike atp10 and anuc, atcv does not stop beyond its table but uses the last row.
  ASSERT_EQ(screening(150, 0, a, p), 6);
  for (int k = 0; k < 6; k++) {
    EXPECT_EQ(a[k], kNobelium.a[k]);
    EXPECT_NEAR(p[k], kNobelium.p[k], 1e-12 * kNobelium.p[k]);
  }
}

// Removed electrons come off the tightest Gaussians first. Sodium carries
// 3.318166 and 6.681834 electrons: two removed leave 1.318166 in the tight one.
TEST(Elements, ScreeningWithElectronsRemoved) {
  // The exponents stay empty because the loop below compares them with a second run of atcv and
  // not with this row.
  const Screening sodium = {11, {}, {3.318166, 6.681834}};
  struct Case {
    const Screening* row;
    int removed;
    std::vector<double> left;
  } cases[] = {
      {&kCarbon, 0, {2.349057, 2.650943}},
      {&kCarbon, -3, {2.349057, 2.650943}},
      {&kCarbon, 2, {0.349057, 2.650943}},
      {&kCarbon, 3, {0.0, 2.0}},
      {&kCarbon, 5, {0.0, 0.0}},
      {&kCarbon, 9, {0.0, 0.0}},
      {&kIron, 10, {0.0, 0.120232, 7.257696, 7.622072}},
      {&kIron, 18, {0.0, 0.0, 0.0, 7.0}},
      {&sodium, 0, {3.318166, 6.681834}},
      {&sodium, 2, {1.318166, 6.681834}},
      {&sodium, 10, {0.0, 0.0}},
  };
  // Taking 3 from carbon empties the first Gaussian of 2.349057 and takes the remaining 0.650943
  // from the second, which leaves 2.0. Taking 10 from iron empties 3.093478 and leaves 7.026754 -
  // 6.906522 = 0.120232 in the next. Removing more than the row carries, as with 9 from carbon,
  // ends at zero and never below.
  for (const Case& k : cases) {
    std::vector<double> a, p, a0, p0;
    int n = screening(k.row->z, k.removed, a, p);
    ASSERT_EQ(n, int(k.left.size()));
    // Emptied Gaussians stay in the list with a zero coefficient, so neither the count nor the
    // exponents may change with the number of electrons removed.
    ASSERT_EQ(screening(k.row->z, 0, a0, p0), n);
    for (int i = 0; i < n; i++) {
      EXPECT_EQ(a[i], a0[i]);
      EXPECT_NEAR(p[i], k.left[i], 1e-9) << "Z = " << k.row->z << ", removed " << k.removed << ", k = " << i;
    }
  }
}

}  // namespace
}  // namespace qv
