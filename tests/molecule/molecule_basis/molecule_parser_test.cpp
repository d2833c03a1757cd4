// Molecule group parser: small decks checked field by field against values
// worked out by hand (lengths in bohr = angstrom / 0.529177249, angles from
// degrees), Z-matrix placements checked by the distances, angles and
// torsions they must reproduce, every message, the refusals of out-of-range
// atomic numbers, references, bond partners and over-long texts, and the
// helpers that read one item from a stream.
#include "molecule/molecule_basis/molecule_parser.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kPi;
// Geometry results come back in bohr, so expected lengths pass through here first: 0.96 angstrom
// becomes about 1.81414 bohr. The divisor must equal the one behind the parser's conversion,
// because EXPECT_DOUBLE_EQ accepts only a few units in the last place.
double bohr(double angstrom) { return angstrom / 0.529177249; }
double rad(double degrees) { return degrees * kPi / 180.0; }
// The refusal line of the group, at a line of the deck.
std::string refused(const std::string& text, int line = 1) {
  // Builds the complete printed line, trailing newline included. Tests compare it with the whole
  // captured output, so a second message or a stray print also fails. The default of 1 fits decks
  // written on a single line; an error after one newline needs 2.
  return "*** error in '$molecule' : line " + std::to_string(line) + ": " + text + "\n";
}
// These message tails are shared by several cases, which put the offending word or atom in front.
// A change of wording in the parser has to be matched here character by character.
const std::string kUnitCodes =
    "A, B, AB or BA (the unit of the input, then of the printed geometry: A angstrom, B bohr)";
const std::string kHeadDue =
    " where the mode word cartesian or z-matrix (after the items charge, multiplicity, units, symmetry, radius,"
    " connect, periodic) is due";
const std::string kCartesianDue =
    " where an atom line Z x y z, '/', charge =, multiplicity =, set =, z-matrix or $end is due";
const std::string kZmatrixLine =
    "; allowed Z, then i r, j angle, k torsion: whole numbers of earlier atoms (or ^m) and finite numbers";
const std::string kNoEarlier = " names no other earlier atom; allowed an earlier atom's number or ^m (m atoms back)";

// Gives each test a fresh arena and record store, and keeps the temporary streams open until the
// test ends. Tests release the atom arrays themselves with arena_free.
class MolParser : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 22, 0);
    char path[] = "";
    disk_open(path, -4);
  }
  void TearDown() override {
    // Streams are closed here and not in the tests, so a test that leaves early through a failed
    // ASSERT still closes them. Closing a tmpfile stream also deletes its file.
    for (FILE* f : files_) std::fclose(f);
    disk_close();
  }
  FILE* stream(const std::string& text) {
    FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    // After the write the position is at the end of the file, so without the rewind the parser
    // would see no text. C also requires a flush or a positioning call between writing and reading
    // on the same stream.
    std::rewind(f);
    files_.push_back(f);
    return f;
  }

  // Collects what one inp_coord call returned and printed. The scalar outputs start at -9, a value
  // no test expects, so one that the parser leaves unset shows up in the checks.
  struct Parsed {
    int n = 0;
    // Arena array of n atoms that the test must free. It stays null when the group is absent (n =
    // 0) or refused (n = -1), so those tests have nothing to release.
    AtomEntry* e = nullptr;
    int symlevel = -9, bohrout = -9, charge = -9, mult = -9;
    double symtol = -9, radius = -9;
    double cell[6] = {};
    int repeat[3] = {};
    int connect[2] = {};
    std::string out;  // what was printed
  };

  // Writes the deck to a new stream on each call, so the search starts at the top of the text.
  // Occurrences count from 1 here.
  Parsed parse(const std::string& deck, int occurrence = 1, const char* group = "molecule") {
    return parse_stream(stream(deck), occurrence, group);
  }
  // Takes an open stream and leaves its position where the parser stopped. Repeated calls with
  // occurrence 0 can therefore walk through a deck group by group.
  Parsed parse_stream(FILE* f, int occurrence, const char* group = "molecule") {
    Parsed p;
    // The capture encloses just the parser call. Googletest permits one stdout capture at a time,
    // so it must be ended before anything else starts another.
    testing::internal::CaptureStdout();
    p.n = inp_coord(f, group, &p.e, &p.symlevel, &p.symtol, &p.bohrout, &p.radius, p.cell, p.repeat, &p.charge, &p.mult,
                    p.connect, occurrence);
    p.out = testing::internal::GetCapturedStdout();
    return p;
  }

 private:
  std::vector<FILE*> files_;
};

// Distance in the unit of xyz, which is bohr after parsing. Expected values given in angstrom must
// be converted with bohr() before the comparison.
double dist(const AtomEntry& a, const AtomEntry& b) {
  double s = 0;
  for (int c = 0; c < 3; ++c) s += (a.xyz[c] - b.xyz[c]) * (a.xyz[c] - b.xyz[c]);
  return std::sqrt(s);
}
// Angle a-b-c at vertex b, radians.
double angle(const AtomEntry& a, const AtomEntry& b, const AtomEntry& c) {
  // Both vectors start at the vertex b, and the arc cosine of their normalised dot product is the
  // angle. If a or c coincides with b the quotient is 0/0, and the resulting NaN fails an
  // EXPECT_NEAR.
  double u[3], v[3], uv = 0, uu = 0, vv = 0;
  for (int k = 0; k < 3; ++k) {
    u[k] = a.xyz[k] - b.xyz[k];
    v[k] = c.xyz[k] - b.xyz[k];
    uv += u[k] * v[k];
    uu += u[k] * u[k];
    vv += v[k] * v[k];
  }
  return std::acos(uv / std::sqrt(uu * vv));
}
// Cosine of the torsion a-b-c-d.
double cos_torsion(const AtomEntry& a, const AtomEntry& b, const AtomEntry& c, const AtomEntry& d) {
  // The torsion is the angle between the normals of the planes a-b-c and b-c-d. Its cosine is 1
  // when a and d lie on the same side and -1 when they are opposite. It is the same for +120 and
  // -120 degrees, so this check does not fix the sense of rotation. Three atoms in a line give a
  // zero normal and a NaN.
  double b1[3], b2[3], b3[3];
  for (int k = 0; k < 3; ++k) {
    b1[k] = b.xyz[k] - a.xyz[k];
    b2[k] = c.xyz[k] - b.xyz[k];
    b3[k] = d.xyz[k] - c.xyz[k];
  }
  auto cross = [](const double* x, const double* y, double* z) {
    z[0] = x[1] * y[2] - x[2] * y[1];
    z[1] = x[2] * y[0] - x[0] * y[2];
    z[2] = x[0] * y[1] - x[1] * y[0];
  };
  double n1[3], n2[3];
  cross(b1, b2, n1);
  cross(b2, b3, n2);
  double d12 = 0, d11 = 0, d22 = 0;
  for (int k = 0; k < 3; ++k) {
    d12 += n1[k] * n2[k];
    d11 += n1[k] * n1[k];
    d22 += n2[k] * n2[k];
  }
  return d12 / std::sqrt(d11 * d22);
}

// The 15 integers are three groups of five: a kind, then atom indices from 0. Kind 1 is a
// distance, 2 an angle, 3 a torsion. {2, 3, 0, 1, 0} is the angle 3-0-1 with its vertex at atom 0.
void expect_zmat(const AtomEntry& e, std::vector<int> want) {
  // Padding with zeros lets callers list just the leading groups, and {} then means that no
  // internal coordinate is recorded. The list is taken by value, so a caller's table keeps its
  // length.
  want.resize(15, 0);
  for (int k = 0; k < 15; ++k) EXPECT_EQ(e.zmat[k], want[static_cast<size_t>(k)]) << "int " << k;
}

// An empty slot holds partner -1 and order 0. Partner 0 cannot mark an empty slot because it is
// the index of the first atom.
void expect_no_bonds(const AtomEntry& e) {
  for (int s = 0; s < kMolMaxBond; ++s) {
    EXPECT_EQ(e.bonds[s], -1);
    EXPECT_EQ(e.bondorder[s], 0);
  }
}

TEST_F(MolParser, OneLineGroup) {
  Parsed p = parse("$molecule mult=2 cartesian 8 0 0 0 1 0 0 0.96 $end\n");
  ASSERT_EQ(p.n, 2);
  // An accepted group prints nothing, so output belongs to refusals alone.
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(p.charge, 0);
  EXPECT_EQ(p.mult, 2);
  EXPECT_EQ(p.bohrout, 0);
  EXPECT_EQ(p.symlevel, 0);
  EXPECT_EQ(p.symtol, 0.0);
  EXPECT_EQ(p.radius, 0.0);
  EXPECT_EQ(p.connect[0], 0);
  EXPECT_EQ(p.connect[1], 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.cell[i], 0.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p.repeat[i], 0);
  const AtomEntry& o = p.e[0];
  const AtomEntry& h = p.e[1];
  EXPECT_EQ(o.z, 8);
  EXPECT_EQ(h.z, 1);
  EXPECT_EQ(o.xyz[0], 0.0);
  EXPECT_EQ(o.xyz[2], 0.0);
  EXPECT_EQ(h.xyz[0], 0.0);
  // This check and the next reach the same length by division and by multiplication with the
  // reciprocal. The two may differ in the last bits, which EXPECT_DOUBLE_EQ tolerates and
  // EXPECT_EQ would not.
  EXPECT_DOUBLE_EQ(h.xyz[2], bohr(0.96));
  EXPECT_DOUBLE_EQ(h.xyz[2], 0.96 * 1.8897259885789233);
  // Default masses: the table values of O and H.
  EXPECT_EQ(o.mass, 15.99491);
  EXPECT_EQ(h.mass, 1.007825);
  for (const AtomEntry* e : {&o, &h}) {
    EXPECT_EQ(e->nucexp, 0.0);
    EXPECT_EQ(e->setidx, 0);
    EXPECT_EQ(e->frag, 0);
    EXPECT_EQ(e->fragcharge, 0);
    // The multiplicity was written before the mode word, yet it appears on the atoms: header
    // values are the starting values of the first fragment.
    EXPECT_EQ(e->fragmult, 2);
    EXPECT_STREQ(e->setname, "");
    EXPECT_STREQ(e->atomtype, "");
    expect_no_bonds(*e);
    expect_zmat(*e, {});
  }
  arena_free(p.e);
}

TEST_F(MolParser, UnitCodes) {
  // The first letter decides whether input lengths are scaled, the last one the unit of the
  // printed geometry. AB scales and sets bohrout to 1, BA does neither, and a single letter serves
  // for both.
  const struct {
    const char* code;
    bool scaled;
    int bohrout;
  } cases[] = {{"a", true, 0}, {"A", true, 0}, {"ab", true, 1}, {"b", false, 1}, {"BA", false, 0}, {"B", false, 1}};
  for (const auto& c : cases) {
    Parsed p = parse(std::string("$molecule units=") + c.code +
                     " radius=2 periodic 3 4 5 90 90 120 2 1 1 cartesian\n 6 1.5 -2 0.5\n$end\n");
    ASSERT_EQ(p.n, 1) << c.code;
    const double f = c.scaled ? 1.0 / 0.529177249 : 1.0;
    const double xyz[3] = {1.5, -2, 0.5};
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(p.e[0].xyz[k], xyz[k] * f) << c.code;
    // The unit applies to the radius and the cell edges as well as to the atoms. With an angstrom
    // code, radius=2 becomes about 3.77945 bohr.
    EXPECT_DOUBLE_EQ(p.radius, 2 * f);
    EXPECT_DOUBLE_EQ(p.cell[0], 3 * f);
    EXPECT_DOUBLE_EQ(p.cell[1], 4 * f);
    EXPECT_DOUBLE_EQ(p.cell[2], 5 * f);
    // Cell angles are turned from degrees into radians whatever the length unit, so no factor f
    // appears: 90 gives pi/2 and 120 gives 2 pi/3.
    EXPECT_DOUBLE_EQ(p.cell[3], kPi / 2);
    EXPECT_DOUBLE_EQ(p.cell[5], 2 * kPi / 3);
    EXPECT_EQ(p.repeat[0], 2);
    EXPECT_EQ(p.repeat[2], 1);
    EXPECT_EQ(p.bohrout, c.bohrout) << c.code;
    arena_free(p.e);
  }
  // A code is a word's first two letters ("abc" reads as AB): a word whose
  // first two are no code is refused as it is read, naming the word.
  for (const char* word : {"bohr", "angstrom", "x", "aa"}) {
    Parsed p = parse(std::string("$molecule\n units=") + word + " cartesian 8 0 0 0 $end\n");
    EXPECT_EQ(p.n, -1);
    EXPECT_EQ(p.e, nullptr);
    // The message quotes the full word although two letters decide. The expected line is 2 because
    // the deck breaks after the group name.
    EXPECT_EQ(
        p.out,
        refused("units = '" + std::string(word) + "' (the code of its first two letters); allowed " + kUnitCodes, 2));
  }
  Parsed cut = parse("$molecule units=abc cartesian 8 0 0 1 $end\n");
  ASSERT_EQ(cut.n, 1);
  EXPECT_EQ(cut.bohrout, 1);
  EXPECT_DOUBLE_EQ(cut.e[0].xyz[2], 1.0 / 0.529177249);
  arena_free(cut.e);
}

TEST_F(MolParser, HeaderItems) {
  // Shortened keywords are accepted, and "c" and "co" must stay apart: the first is the charge,
  // the second connect. The blank after the comma in "1, 0.05" must not end the symmetry item.
  Parsed p = parse("$molecule c=-1 m=0 sym=1, 0.05 co=3,4 cartesian 8 0 0 0 $end");
  ASSERT_EQ(p.n, 1);
  EXPECT_EQ(p.charge, -1);
  EXPECT_EQ(p.mult, 0);
  EXPECT_EQ(p.symlevel, 1);
  EXPECT_EQ(p.symtol, 0.05);  // tolerance in bohr, not converted
  EXPECT_EQ(p.connect[0], 3);
  EXPECT_EQ(p.connect[1], 4);
  EXPECT_EQ(p.e[0].fragcharge, -1);
  EXPECT_EQ(p.e[0].fragmult, 0);
  arena_free(p.e);

  // Defaults of optional parts: connect without a number gives -5, one number leaves the second at
  // 0, and symmetry without a tolerance leaves it at 0. A blank separates the tolerance as well as
  // a comma does.
  const struct {
    const char* header;
    int c0, c1, level;
    double tol;
  } cases[] = {{"connect", -5, 0, 0, 0},
               {"connect = 2", 2, 0, 0, 0},
               {"symmetry = 2", 0, 0, 2, 0},
               {"symmetry=1 0.5", 0, 0, 1, 0.5}};
  for (const auto& c : cases) {
    Parsed q = parse(std::string("$molecule ") + c.header + "\ncartesian 1 0 0 0 $end");
    ASSERT_EQ(q.n, 1) << c.header;
    EXPECT_EQ(q.connect[0], c.c0) << c.header;
    EXPECT_EQ(q.connect[1], c.c1) << c.header;
    EXPECT_EQ(q.symlevel, c.level);
    EXPECT_EQ(q.symtol, c.tol);
    arena_free(q.e);
  }
}

TEST_F(MolParser, FifthHeaderItemIsTheModeWord) {
  // "c" selects "charge" and, as the fifth item's word, also "cartesian".
  Parsed p = parse("$molecule charge=1 mult=2 sym=0 radius=1 c=0 8 0 0 0 $end");
  // Trace: charge, mult, sym and radius are four items, and the fifth, c=0, does two jobs. It
  // replaces the charge 1 by 0 and starts the Cartesian atoms, so the 8 that follows is already an
  // atomic number.
  ASSERT_EQ(p.n, 1);
  EXPECT_EQ(p.charge, 0);
  EXPECT_EQ(p.e[0].fragmult, 2);
  arena_free(p.e);
  // The same items in another order: c=0 is now fourth and acts as a charge only. The radius in
  // fifth place is refused because the mode word is due there.
  Parsed q = parse("$molecule charge=1 mult=2 sym=0 c=0 radius=1 cartesian 8 0 0 0 $end");
  EXPECT_EQ(q.n, -1);
  EXPECT_EQ(q.out, refused("'radius'" + kHeadDue));
}

TEST_F(MolParser, Fragments) {
  Parsed p = parse(
      "$molecule charge=1 mult=2 cartesian\n / \n 8 0 0 0\n 1 0 0 1 mult=3\n 1 0 1 0\n /\n 6 2 0 0 c=-1\n"
      " 1 3 0 0\n$end\n");
  ASSERT_EQ(p.n, 5);
  // The leading '/' opens no new fragment because no atom precedes it. mult=3 follows the second
  // atom and so takes effect from the third. The second '/' resets charge and multiplicity to 0
  // and 1, not to the header's 1 and 2, and c=-1 then reaches the last atom only.
  const struct { int frag, charge, mult; } want[] = {{0, 1, 2}, {0, 1, 2}, {0, 1, 3}, {1, 0, 1}, {1, -1, 1}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(p.e[i].frag, want[i].frag) << "atom " << i;
    EXPECT_EQ(p.e[i].fragcharge, want[i].charge) << "atom " << i;
    EXPECT_EQ(p.e[i].fragmult, want[i].mult) << "atom " << i;
  }
  // The molecule's own charge and multiplicity stay as the header gave them; items after the mode
  // word change the fragment values of later atoms.
  EXPECT_EQ(p.charge, 1);
  EXPECT_EQ(p.mult, 2);
  arena_free(p.e);
}

TEST_F(MolParser, BasisSets) {
  Parsed p = parse(
      "$molecule cartesian\n set = 6-31g\n 8 0 0 0\n 1 0 0 1\n set(1) = sto-3g\n 1 0 1 0\n 8 1 1 1\n"
      " set(-1) = cc-pvdz\n -8 2 2 2\n$end\n");
  ASSERT_EQ(p.n, 5);
  // A plain set is the default for later atoms, and set(1) overrides it for hydrogen, so the
  // second oxygen gets 6-31g again. The index moves on with the later set items and does not
  // identify a name: atoms 3 and 4 share index 1 with different sets. set(-1) reaches the ghost
  // atom -8.
  const struct {
    const char* name;
    int setidx;
  } want[] = {{"6-31g", 0}, {"6-31g", 0}, {"sto-3g", 1}, {"6-31g", 1}, {"cc-pvdz", 2}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(p.e[i].setname, want[i].name) << "atom " << i;
    EXPECT_EQ(p.e[i].setidx, want[i].setidx) << "atom " << i;
  }
  EXPECT_EQ(p.e[4].z, -8);
  EXPECT_EQ(p.e[4].mass, 0.0);  // no mass outside Z = 1 .. 105
  arena_free(p.e);
}

TEST_F(MolParser, AtomOptions) {
  Parsed p = parse(
      "$molecule cartesian\n"
      " 8 0 0 0 a = 1.5e9 mass = 17.9992 type = O_W k = 2(2), 3\n"
      " 1 0 0 1 TYPE=H_W K=1\n"
      " 1 0 1 0 mass=2.014 k=1 (1),2(3)\n"
      " 0 1 1 1\n"
      "$end\n");
  ASSERT_EQ(p.n, 4);
  EXPECT_EQ(p.e[0].nucexp, 1.5e9);
  EXPECT_EQ(p.e[0].mass, 17.9992);
  EXPECT_STREQ(p.e[0].atomtype, "O_W");
  // Partners are written from 1 and stored from 0, so "2(2), 3" becomes partner 1 with order 2 and
  // partner 2 with the default order 1. Both atoms come later in the deck, so forward references
  // must be accepted while reading.
  EXPECT_EQ(p.e[0].bonds[0], 1);
  EXPECT_EQ(p.e[0].bondorder[0], 2);
  EXPECT_EQ(p.e[0].bonds[1], 2);
  EXPECT_EQ(p.e[0].bondorder[1], 1);
  EXPECT_EQ(p.e[0].bonds[2], -1);
  EXPECT_EQ(p.e[0].bondorder[2], 0);
  EXPECT_STREQ(p.e[1].atomtype, "H_W");
  EXPECT_EQ(p.e[1].mass, 1.007825);
  EXPECT_EQ(p.e[1].bonds[0], 0);
  EXPECT_EQ(p.e[2].mass, 2.014);
  EXPECT_EQ(p.e[2].bonds[1], 1);
  EXPECT_EQ(p.e[2].bondorder[1], 3);
  // Atomic number 0 is a legal atom line. It has no table mass, so the mass stays 0.
  EXPECT_EQ(p.e[3].z, 0);
  EXPECT_EQ(p.e[3].mass, 0.0);
  expect_no_bonds(p.e[3]);
  arena_free(p.e);
}

TEST_F(MolParser, ZmatrixWater) {
  const double r = bohr(0.96);
  const double theta = rad(104.5);
  // Four spellings of one molecule. In the second the deck's numbering starts at 5, so 5 and 6
  // stand for atoms 1 and 2. In the third, ^2 on atom 3 means atom 3 - 2 = 1 and ^1 means atom 2.
  for (const char* deck : {"$molecule z-matrix\n8\n1 1 0.96\n1 1 0.96 2 104.5\n$end\n",
                           "$molecule z\n8\n1 5 0.96\n1 5 0.96 6 104.5\n$end\n",
                           "$molecule z-matrix\n8\n1 ^1 0.96\n1 ^2 0.96 ^1 104.5\n$end\n",
                           "$molecule z-matrix0\n8\n1 1 0.96\n1 1 0.96 2 104.5\n$end\n"}) {
    Parsed p = parse(deck);
    ASSERT_EQ(p.n, 3) << deck;
    EXPECT_EQ(p.out, "");
    // The first atom sits at the origin and the second on the positive z axis, so their zero
    // coordinates are compared exactly. The third goes through sine and cosine and needs a
    // tolerance; it lands near (1.7564, 0, -0.4542) bohr.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p.e[0].xyz[k], 0.0);
    EXPECT_EQ(p.e[1].xyz[0], 0.0);
    EXPECT_EQ(p.e[1].xyz[1], 0.0);
    EXPECT_DOUBLE_EQ(p.e[1].xyz[2], r);
    // In the xz plane on the side of positive x: (r sin theta, 0, r cos theta).
    EXPECT_NEAR(p.e[2].xyz[0], r * std::sin(theta), 1e-13);
    EXPECT_GT(p.e[2].xyz[0], 0.0);
    EXPECT_NEAR(p.e[2].xyz[1], 0.0, 1e-13);
    EXPECT_NEAR(p.e[2].xyz[2], r * std::cos(theta), 1e-13);
    // The mode word z-matrix0 changes one integer only: the kind of the second atom's distance
    // becomes 0 instead of 1. Positions and the entries of the third atom are the same as in the
    // other decks.
    const bool keep = std::strstr(deck, "z-matrix0") == nullptr;
    expect_zmat(p.e[0], {});
    expect_zmat(p.e[1], {keep ? 1 : 0, 1, 0, 0, 0});
    expect_zmat(p.e[2], {1, 2, 0, 0, 0, 2, 2, 0, 1, 0});
    EXPECT_EQ(p.e[2].mass, 1.007825);
    arena_free(p.e);
  }
}

TEST_F(MolParser, ZmatrixConstructions) {
  // Methane-like frame C, H, H; the fourth atom placed four ways. Lengths in
  // angstrom; the signs of the references j and k choose the construction.
  const std::string frame = "$molecule z-matrix\n6\n1 1 1.0\n1 1 1.0 2 109.47\n";
  // A negative j turns the second value from an angle into a distance to that atom. A negative k
  // turns the third value from a torsion into an angle at atom i if j is positive, or into a
  // distance if j is negative too.
  const struct {
    const char* line;
    std::vector<int> zmat;  // e = 3, i = 0, j = 1, k = 2
  } cases[] = {
      {"1 1 1.1 2 109.47 3 120", {1, 3, 0, 0, 0, 2, 3, 0, 1, 0, 3, 3, 0, 1, 2}},
      {"1 1 1.1 2 109.47 -3 100", {1, 3, 0, 0, 0, 2, 3, 0, 1, 0, 2, 3, 0, 2, 0}},
      {"1 1 1.1 -2 1.7 3 120", {1, 3, 0, 0, 0, 1, 3, 1, 0, 0, 3, 3, 0, 1, 2}},
      {"1 1 1.1 -2 1.7 -3 1.6", {1, 3, 0, 0, 0, 1, 3, 1, 0, 0, 1, 3, 2, 0, 0}},
  };
  for (const auto& c : cases) {
    Parsed p = parse(frame + c.line + "\n$end\n");
    ASSERT_EQ(p.n, 4) << c.line;
    const AtomEntry* e = p.e;
    expect_zmat(e[2], {1, 2, 0, 0, 0, 2, 2, 0, 1, 0});
    expect_zmat(e[3], c.zmat);
    EXPECT_NEAR(dist(e[3], e[0]), bohr(1.1), 1e-12) << c.line;
    const std::string line = c.line;
    // The leading blank matters: " 2 109.47" and " 3 120" match positive references only, so the
    // negative forms fall through to the other checks.
    if (line.find(" 2 109.47") != std::string::npos) {
      EXPECT_NEAR(angle(e[3], e[0], e[1]), rad(109.47), 1e-12) << c.line;
    } else {
      EXPECT_NEAR(dist(e[3], e[1]), bohr(1.7), 1e-12) << c.line;
    }
    if (line.find(" 3 120") != std::string::npos) {
      EXPECT_NEAR(cos_torsion(e[3], e[0], e[1], e[2]), std::cos(rad(120)), 1e-12) << c.line;
    } else if (line.find("-3 100") != std::string::npos) {
      EXPECT_NEAR(angle(e[3], e[0], e[2]), rad(100), 1e-12) << c.line;
    } else {
      EXPECT_NEAR(dist(e[3], e[2]), bohr(1.6), 1e-12) << c.line;
    }
    arena_free(p.e);
  }
  // Third atom by a distance to atom 2 instead of an angle.
  Parsed p = parse("$molecule z-matrix\n6\n1 1 1.0\n1 1 1.0 -2 1.5\n$end\n");
  ASSERT_EQ(p.n, 3);
  // Two groups of kind 1 are recorded, the distances 2-0 and 2-1, and no angle.
  expect_zmat(p.e[2], {1, 2, 0, 0, 0, 1, 2, 1, 0, 0});
  EXPECT_NEAR(dist(p.e[2], p.e[0]), bohr(1.0), 1e-12);
  EXPECT_NEAR(dist(p.e[2], p.e[1]), bohr(1.5), 1e-12);
  // The sides 1.0, 1.0 and 1.5 fix the angle at atom 1: its cosine is (1 + 1 - 2.25) / 2 = -0.125,
  // about 97.2 degrees. Two mirror positions satisfy this, and the one with positive x is taken,
  // as for an angle.
  EXPECT_GT(p.e[2].xyz[0], 0.0);
  arena_free(p.e);
  // A negative caret is the negative form of an earlier atom: ^-1 on atom 3 is -2.
  Parsed q = parse("$molecule z-matrix\n6\n1 1 1.0\n1 ^2 1.0 ^-1 1.5\n$end\n");
  ASSERT_EQ(q.n, 3);
  expect_zmat(q.e[2], {1, 2, 0, 0, 0, 1, 2, 1, 0, 0});
  arena_free(q.e);
}

TEST_F(MolParser, CartesianThenZmatrix) {
  // Atoms read so far keep their positions; references count all atoms from 1.
  Parsed p = parse("$molecule units=b cartesian\n8 0 0 0\n1 0 0 2\nz-matrix\n1 1 2 2 90\n1 3 1 1 90 2 0\n$end");
  // Worked by hand in bohr: the third atom is 2 from the origin at 90 degrees to the z axis, so at
  // (2, 0, 0). The fourth is 1 from it at 90 degrees with torsion 0, on the side of atom 2, so at
  // (2, 0, 1).
  ASSERT_EQ(p.n, 4);
  // An atom given in Cartesian form records no internal coordinates, even when Z-matrix atoms
  // follow it.
  expect_zmat(p.e[1], {});
  expect_zmat(p.e[2], {1, 2, 0, 0, 0, 2, 2, 0, 1, 0});
  EXPECT_NEAR(p.e[2].xyz[0], 2.0, 1e-14);
  EXPECT_NEAR(p.e[2].xyz[2], 0.0, 1e-14);
  EXPECT_NEAR(dist(p.e[3], p.e[2]), 1.0, 1e-14);
  EXPECT_NEAR(angle(p.e[3], p.e[2], p.e[0]), kPi / 2, 1e-14);
  EXPECT_NEAR(cos_torsion(p.e[3], p.e[2], p.e[0], p.e[1]), 1.0, 1e-14);
  arena_free(p.e);
}

TEST_F(MolParser, SkippedAndAbsentGroups) {
  // Tagged copies of a group in a listing are no molecule.
  for (const char* tag : {"<", "mol>"}) {
    Parsed p = parse("$molecule " + std::string(tag) + " charge=0\n$end\n");
    EXPECT_EQ(p.n, -1);
    EXPECT_EQ(p.out, refused("'" + std::string(tag) + "'" + kHeadDue));
    EXPECT_EQ(p.e, nullptr);
  }
  Parsed p = parse("$other cartesian 1 0 0 0 $end\n");
  // An absent group returns 0 and a refused one -1, so callers can tell them apart. The defaults,
  // multiplicity 1 and symmetry level 0, are filled in even though nothing was read.
  EXPECT_EQ(p.n, 0);
  EXPECT_EQ(p.e, nullptr);
  EXPECT_EQ(p.mult, 1);
  EXPECT_EQ(p.symlevel, 0);
}

TEST_F(MolParser, Occurrences) {
  const std::string deck =
      "$molecule cartesian 1 0 0 0 $end\n$mol2 cartesian 2 0 0 0 $end\n$molecule units=b cartesian 3 0 0 0 4 0 0 0 "
      "$end\n";
  Parsed second = parse(deck, 2);
  // Only groups of the requested name are counted: $mol2 lies in between, and the second $molecule
  // is still occurrence 2.
  ASSERT_EQ(second.n, 2);
  EXPECT_EQ(second.e[1].z, 4);
  arena_free(second.e);
  Parsed other = parse(deck, 1, "MOL2");
  ASSERT_EQ(other.n, 1);
  EXPECT_EQ(other.e[0].z, 2);
  arena_free(other.e);
  EXPECT_EQ(parse(deck, 3).n, 0);
  // Without rewinding: the next group after the current position each time.
  FILE* f = stream(deck);
  // The first call stops after the group with Z = 3's predecessor, Z = 1; the second passes over
  // $mol2 to Z = 3; the call after the loop finds no further group and returns 0.
  for (int z : {1, 3}) {
    Parsed p = parse_stream(f, 0);
    ASSERT_GE(p.n, 1);
    EXPECT_EQ(p.e[0].z, z);
    arena_free(p.e);
  }
  EXPECT_EQ(parse_stream(f, 0).n, 0);
}

TEST_F(MolParser, MultiplicityAfterAnAtomIsNoMassOption) {
  // The option "mass" must not take the "m" of a fragment multiplicity.
  Parsed p = parse("$molecule cartesian 8 0 0 0 m=3 1 0 0 1 mass=2 mult=2 1 0 1 0 $end");
  // Trace: m=3 ends the options of atom 1 and applies from atom 2, whose mass=2 is then read as an
  // option. mult=2 in turn applies from atom 3, so atom 1 keeps the default 1.
  ASSERT_EQ(p.n, 3);
  EXPECT_EQ(p.e[0].fragmult, 1);
  EXPECT_EQ(p.e[1].fragmult, 3);
  EXPECT_EQ(p.e[1].mass, 2.0);
  EXPECT_EQ(p.e[2].fragmult, 2);
  arena_free(p.e);
}

// Syntax errors: return -1 with the message shown ("" = silent).
TEST_F(MolParser, SyntaxErrors) {
  // Each refusal names the group, the line, the item or atom, the text
  // written and what is allowed there.
  const struct {
    // When a number is missing, the next word is what gets quoted, as in z = '$end'. 1e400
    // overflows a double and is refused like nan and inf. An atomic number must be a whole number,
    // so 8.0 does not start an atom line.
    std::string deck;
    std::string out;
  } cases[] = {
      {"$molecule charge=x cartesian 8 0 0 0 $end", refused("charge needs = and an integer")},
      {"$molecule periodic 1 2 3 90 90 cartesian 8 0 0 0 $end",
       refused("periodic needs six finite numbers a b c alpha beta gamma and three integers na nb nc")},
      {"$molecule symmetry=x cartesian 8 0 0 0 $end",
       refused("symmetry needs = and an integer level, then optionally a tolerance (bohr)")},
      {"$molecule molecule 8 0 0 0 $end", refused("'molecule'" + kHeadDue)},
      {"$molecule\n set = sto-3g\n 8 0 0 0 $end", refused("'set'" + kHeadDue, 2)},
      {"$molecule cartesian $end", refused("no atoms before $end; allowed cartesian or z-matrix, then the atoms")},
      {"$molecule cartesian / set=x $end",
       refused("no atoms before $end; allowed cartesian or z-matrix, then the atoms")},
      {"$molecule $end", refused("no atoms before $end; allowed cartesian or z-matrix, then the atoms")},
      {"$molecule cartesian 8 0 0 0 hydrogen 1 0 0 1 $end", refused("'hydrogen'" + kCartesianDue)},
      {"$molecule cartesian 8 0 0 $end",
       refused("atom 1: z = '$end'; allowed Z x y z, an atomic number and three finite numbers")},
      {"$molecule cartesian\n 8 0 0 0\n 1 0 0.75.7 0.5\n$end",
       refused("atom 2: y = '0.75.7'; allowed Z x y z, an atomic number and three finite numbers", 3)},
      {"$molecule cartesian 8 0 0 nan $end",
       refused("atom 1: z = 'nan'; allowed Z x y z, an atomic number and three finite numbers")},
      {"$molecule cartesian 8 1e400 0 0 $end",
       refused("atom 1: x = '1e400'; allowed Z x y z, an atomic number and three finite numbers")},
      {"$molecule cartesian 8.0 0 0 0 $end", refused("'8.0'" + kCartesianDue)},
      {"$molecule cartesian 8 0 0 0 charge=x $end", refused("charge needs = and an integer")},
      {"$molecule cartesian 8 0 0 0 a=x $end",
       refused("atom 1: a = 'x'; allowed a finite number >= 0 (the nucleus exponent)")},
      {"$molecule cartesian 8 0 0 0 mass=inf $end", refused("atom 1: mass = 'inf'; allowed a finite number > 0 (u)")},
      {"$molecule cartesian\n 8 0 0 0\n", refused("no $end: the file ends after 1 atoms", 2)},
      {"$molecule cartesian\n 8 0 0 0\n$control task=energy $end\n",
       refused("no $end before '$control' (after 1 atoms)", 3)},
      {"$molecule periodic 3 3 3 90 90 90 1 1 1 z-matrix 8 $end",
       refused("periodic cells take Cartesian atoms; allowed cartesian after periodic")},
      {"$molecule periodic 3 3 3 90 90 90 1 1 1 cartesian z 8 $end",
       refused("periodic cells take Cartesian atoms; allowed cartesian after periodic")},
      {"$molecule z-matrix 8 / 1 1 0.96 $end", refused("'/' where a Z-matrix atom line, set = or $end is due")},
      {"$molecule z-matrix 8 charge=1 1 1 0.96 $end",
       refused("'charge' where a Z-matrix atom line, set = or $end is due")},
      {"$molecule z-matrix 8 1 1 $end", refused("atom 2: value 1 = '$end'" + kZmatrixLine)},
      {"$molecule z-matrix\n 8\n 1 1 nan\n$end", refused("atom 2: value 1 = 'nan'" + kZmatrixLine, 3)},
      {"$molecule z-matrix 8 1 1 0.96 1 1 0.96 x 104.5 $end", refused("atom 3: reference 2 = 'x'" + kZmatrixLine)},
      {"$molecule z-matrix 8 1 1 0.96 1 1 0.96 2 -inf $end", refused("atom 3: value 2 = '-inf'" + kZmatrixLine)},
      {"$molecule cartesian set = $end", refused("set = '$end'; allowed a basis-set name")},
      {"$molecule cartesian set(1 = sto-3g 8 0 0 0 $end",
       refused("set( needs an atomic number Z and ')'; allowed set = name, or set(Z) = name")},
      {"$molecule\n cartesian set(O)=cc-pVDZ 8 0 0 0 $end",
       refused("set(O): the element is given by atomic number: set(8) for O", 2)},
      {"$molecule cartesian set sto-3g 8 0 0 0 $end", refused("set needs = and a basis-set name")},
  };
  // A refusal must leave no atom array behind, even when atoms had been read before the error. The
  // loop therefore has nothing to free.
  for (const auto& c : cases) {
    Parsed p = parse(c.deck);
    EXPECT_EQ(p.n, -1) << c.deck;
    EXPECT_EQ(p.out, c.out) << c.deck;
    EXPECT_EQ(p.e, nullptr);
  }
}

// Refusals of values that do not fit their tables or name no atom.
TEST_F(MolParser, RefusedValues) {
  // One character over the limit of 31. Names occupy 32 bytes per atom in the molecule block,
  // which leaves one byte for the terminating null.
  const std::string long32(32, 'x');
  const std::string long31(31, 'x');
  // 1 << 20 is 1048576 characters. The message must give that length but quote only the first 40
  // characters, while the 32-character name is quoted whole.
  const std::string huge(1 << 20, 'y');
  // Partners 0 and -1 are wrong for a molecule of any size, so their message names no upper bound.
  // Whether k=3 exists is known only once the last atom is read, hence the "1 to 2" in that
  // message.
  const struct {
    std::string deck;
    std::string out;  // "*": checked below
  } cases[] = {
      // Atomic numbers beyond the element data (Z = 105) are refused, not clamped.
      {"$molecule cartesian 106 0 0 0 $end",
       refused("atom 1: atomic number 106 lies beyond the element data (up to 105)")},
      {"$molecule cartesian 8 0 0 0 -106 0 0 1 $end",
       refused("atom 2: atomic number -106 lies beyond the element data (up to 105)")},
      {"$molecule z-matrix 8 1 1 1.0 200 1 1.0 2 90 $end",
       refused("atom 3: atomic number 200 lies beyond the element data (up to 105)")},
      {"$molecule cartesian set(106) = sto-3g 8 0 0 0 $end",
       refused("set(106): atomic number beyond the element data (up to 105)")},
      // A given mass must be positive, a nucleus exponent not negative.
      {"$molecule cartesian 8 0 0 0 1 0 0 1 mass=0 $end",
       refused("atom 2: mass = 0 is not positive; allowed mass > 0 (u)")},
      {"$molecule cartesian 8 0 0 0 mass=-16 $end",
       refused("atom 1: mass = -16 is not positive; allowed mass > 0 (u)")},
      {"$molecule cartesian 8 0 0 0 a=-1 $end", refused("atom 1: nucleus exponent a = -1 is negative; allowed a >= 0")},
      // Over-long texts: their length and the limit, no more than a prefix of the text.
      {"$molecule cartesian set = " + long32 + " 8 0 0 0 $end",
       refused("set = '" + long32 + "'; allowed at most 31 characters")},
      {"$molecule cartesian set = " + huge + " 8 0 0 0 $end",
       refused("set = '" + huge.substr(0, 40) + "...' (1048576 characters); allowed at most 31 characters")},
      {"$molecule cartesian 8 0 0 0 type=" + long32 + " $end",
       refused("atom 1: type = '" + long32 + "'; allowed at most 31 characters")},
      // References: to no earlier atom, to the atom itself, twice the same atom, and carets.
      {"$molecule z-matrix 8 1 1 0.96 1 3 0.96 2 104.5 $end", refused("atom 3: reference 3" + kNoEarlier)},
      {"$molecule z-matrix 8 1 1 0.96 1 1 0.96 1 104.5 $end", refused("atom 3: reference 1" + kNoEarlier)},
      {"$molecule z-matrix 8 1 1 0.96 1 0 0.96 2 104.5 $end", refused("atom 3: reference 0" + kNoEarlier)},
      {"$molecule z-matrix 8 1 ^2 0.96 $end", refused("atom 2: reference ^2" + kNoEarlier)},
      {"$molecule z-matrix 8 1 -1 0.96 $end", refused("atom 2: reference -1" + kNoEarlier)},
      {"$molecule z-matrix 8 1 1 0.96 1 ^0 0.96 ^1 104.5 $end", refused("atom 3: reference ^0" + kNoEarlier)},
      {"$molecule z-matrix 8 1 1 0.96 1 1 0.96 2 104.5 1 1 0.96 2 104.5 -2 90 $end",
       refused("atom 4: reference -2" + kNoEarlier)},
      // Bond partners outside 1 .. atoms, or the atom itself.
      {"$molecule cartesian 8 0 0 0 k=3 1 0 0 1 $end",
       refused("atom 1: bond partner k = 3; allowed the number of another atom, 1 to 2")},
      {"$molecule cartesian 8 0 0 0 k=2,0 1 0 0 1 $end",
       refused("atom 1: bond partner k = 0; allowed the number of another atom")},
      {"$molecule cartesian 8 0 0 0 1 0 0 1 k=-1 $end",
       refused("atom 2: bond partner k = -1; allowed the number of another atom")},
      {"$molecule cartesian 8 0 0 0 1 0 0 1 k=1,2 $end",
       refused("atom 2: bond partner k = 2; allowed the number of another atom, 1 to 2")},
  };
  for (const auto& c : cases) {
    Parsed p = parse(c.deck);
    // The deck is cut to 80 characters so that a failure of the case with the million-character
    // name stays readable.
    EXPECT_EQ(p.n, -1) << c.deck.substr(0, 80);
    EXPECT_EQ(p.out, c.out) << c.deck.substr(0, 80);
    EXPECT_EQ(p.e, nullptr);
  }
  // 31 characters fit; Z = +-105, the last element, is taken.
  Parsed p = parse("$molecule cartesian set(105) = " + long31 + " 105 0 0 0 type=" + long31 + " -105 0 0 1 $end");
  ASSERT_EQ(p.n, 2);
  EXPECT_EQ(p.e[0].setname, long31);
  EXPECT_EQ(p.e[0].atomtype, long31);
  // The set was given for 105, and the ghost atom -105 receives it too: set(Z) also serves the
  // ghost of that element.
  EXPECT_EQ(p.e[1].setname, long31);
  arena_free(p.e);
}

TEST_F(MolParser, KeywordsAnyCase) {
  Parsed p = parse("$MOLECULE Units=B CARTESIAN\n 8 0 0 0 A=2 MASS=3\n$END\n");
  ASSERT_EQ(p.n, 1);
  EXPECT_EQ(p.bohrout, 1);
  EXPECT_EQ(p.e[0].nucexp, 2.0);
  EXPECT_EQ(p.e[0].mass, 3.0);
  arena_free(p.e);
}

TEST_F(MolParser, OneItemHelpers) {
  int32_t bonds[4], orders[4];
  FILE* f = stream(" k = 3 (2) , 5, 7(4), 9, 11 rest");
  // The limit of 4 slots ends the list, so the return value counts stored partners, not written
  // ones. Blanks around '=', the brackets and the commas are accepted.
  EXPECT_EQ(inp_conn_1(f, bonds, orders, 4), 4);
  const int32_t want_b[4] = {2, 4, 6, 8};
  const int32_t want_o[4] = {2, 1, 4, 1};
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(bonds[s], want_b[s]);
    EXPECT_EQ(orders[s], want_o[s]);
  }
  char rest[16] = {};
  ASSERT_EQ(std::fscanf(f, "%15s", rest), 1);
  EXPECT_STREQ(rest, ",");  // the fifth partner is left for the caller
  FILE* none = stream(" kk 1");
  // The word "kk" is not the option k. The call returns 0 but still resets the slots to -1 and 0,
  // so entries from the previous call do not survive.
  EXPECT_EQ(inp_conn_1(none, bonds, orders, 4), 0);
  EXPECT_EQ(bonds[0], -1);
  EXPECT_EQ(orders[0], 0);

  AtomEntry e{};
  // The element must be set before the call because the default mass depends on it. The old set
  // name is there to show that the call clears it.
  e.z = 6;
  std::strcpy(e.setname, "old");
  FILE* g = stream(" mass = 13.00335 type = C_R multiplicity=2");
  // The result is a flag and not a count: two options, mass and type, still give 1.
  EXPECT_EQ(inp_at_1(g, &e), 1);
  EXPECT_EQ(e.mass, 13.00335);
  EXPECT_EQ(e.nucexp, 0.0);
  EXPECT_STREQ(e.atomtype, "C_R");
  EXPECT_STREQ(e.setname, "");
  ASSERT_EQ(std::fscanf(g, "%15s", rest), 1);
  // The word that is no atom option is left in the stream from its first letter, so the caller can
  // read it as a fragment item.
  EXPECT_STREQ(rest, "multiplicity=2");
  FILE* h = stream(" next");
  EXPECT_EQ(inp_at_1(h, &e), 0);
  // With no option present the defaults are written again: the mass goes from 13.00335 back to the
  // table value 12.0 for Z = 6.
  EXPECT_EQ(e.mass, 12.0);

  int z = 0, i = 0, j = 0, k = 0;
  double r = 0, theta = 0, phi = 0;
  FILE* line = stream("1 ^1 1.5 -3 2.5 ^-2 60 tail\n7 1 2.0");
  EXPECT_EQ(inp_zmt_1(line, &z, &i, &j, &k, &r, &theta, &phi, 5), 0);
  EXPECT_EQ(z, 1);
  EXPECT_EQ(i, 4);  // ^1 on atom 5
  EXPECT_EQ(j, -3);
  EXPECT_EQ(k, -3);  // ^-2 on atom 5: -(5 - 2)
  EXPECT_EQ(r, 1.5);
  // The helper returns the numbers as written, here without turning 60 degrees into radians or
  // scaling lengths. The sign of j tells the caller that 2.5 is a distance.
  EXPECT_EQ(theta, 2.5);
  EXPECT_EQ(phi, 60.0);
  ASSERT_EQ(std::fscanf(line, "%15s", rest), 1);
  EXPECT_STREQ(rest, "tail");
  // A missing required number leaves the line unread.
  EXPECT_EQ(inp_zmt_1(line, &z, &i, &j, nullptr, &r, &theta, nullptr, 3), -1);
  // Null pointers state which references and values the line does not have; atom 2 needs just one
  // of each. The failed call before had already met "7 1 2.0" but restored the position, so the
  // same text is read again here.
  EXPECT_EQ(inp_zmt_1(line, &z, &i, nullptr, nullptr, &r, nullptr, nullptr, 2), 0);
  EXPECT_EQ(z, 7);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(r, 2.0);
}

TEST_F(MolParser, SymmetricBondLists) {
  constexpr int K = 3;
  // Atom 0 lists 1 (order 2); atom 1 lists 0 (order 3) and 2; atom 2 lists nothing.
  int32_t bonds[3 * K] = {1, -1, -1, 0, 2, -1, -1, -1, -1};
  // Slot s of atom i is at i * K + s. The lists are completed in place: atom 2 gains partner 1
  // with order 1, copied from atom 1's entry, and the conflicting orders 2 and 3 of the bond 0-1
  // both become 2.
  int32_t orders[3 * K] = {2, 0, 0, 3, 1, 0, 0, 0, 0};
  inp_conn_n(bonds, orders, K, 3);
  const int32_t want_b[3 * K] = {1, -1, -1, 0, 2, -1, 1, -1, -1};
  const int32_t want_o[3 * K] = {2, 0, 0, 2, 1, 0, 1, 0, 0};  // the earlier atom's order wins
  for (int s = 0; s < 3 * K; ++s) {
    EXPECT_EQ(bonds[s], want_b[s]) << s;
    EXPECT_EQ(orders[s], want_o[s]) << s;
  }
  // Atom 0 has its two slots used by atoms 1 and 2; atom 3 cannot be entered.
  int32_t full[4 * 2] = {1, 2, 0, -1, 0, -1, 0, -1};
  // Two slots per atom and four atoms: completing atom 3's bond to atom 0 would need a third slot
  // there. The call stops the program instead of dropping the bond, and its message counts atoms
  // from 1.
  int32_t full_o[4 * 2] = {1, 1, 1, 0, 1, 0, 1, 0};
  QV_EXPECT_STOP(inp_conn_n(full, full_o, 2, 4), "atom 4: bond to atom 1 makes more than 2 bond partners of atom 1");
  // Index 5 is partner 6 in the deck's numbering, but there are only two atoms. It must be refused
  // before it is used as an index, since its list would lie outside the array.
  int32_t out[2] = {5, -1};
  int32_t out_o[2] = {1, 0};
  QV_EXPECT_STOP(inp_conn_n(out, out_o, 1, 2),
                 "atom 1: bond partner k = 6; allowed the number of another atom, 1 to 2");
}

}  // namespace
}  // namespace qv
