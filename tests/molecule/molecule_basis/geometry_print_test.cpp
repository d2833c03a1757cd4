// Geometry printing: the exact text of prcoord, przmat (Cartesian, fragments,
// basis sets, types, bonds, bohr, periodic, Z-matrix), prn_conn_1 and prvec
// for small molecules worked out by hand, and the read-back of printed
// groups: a Z-matrix through the Z-matrix placement and through the parser.
#include "molecule/molecule_basis/geometry_print.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "molecule/molecule_basis/molecule_parser.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/zmatrix.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

constexpr double kAngstrom = 0.529177249;  // angstrom per bohr
using qv_test::kDeg;
// Test geometries are mostly given in angstrom while the routines take bohr. Using the same factor
// in both directions lets the printed decimals come out as typed.
double bohr(double angstrom) { return angstrom / kAngstrom; }

// GoogleTest makes a new fixture object for every test, so each disk_open in SetUp is matched by
// one disk_close in TearDown and no test sees the store of another.
class GeometryPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, 16u << 20, 0);
    char path[] = "";
    disk_open(path, -4);
  }
  void TearDown() override { disk_close(); }
};

// Takes angstrom and converts, since prcoord expects bohr. prcoord writes to standard output, so
// the text is caught there and must be collected before anything else is captured.
std::string printed_coordinates(const std::vector<int32_t>& z, const std::vector<double>& xyz_angstrom, int full) {
  std::vector<double> xyz;
  for (double v : xyz_angstrom) xyz.push_back(bohr(v));
  testing::internal::CaptureStdout();
  prcoord(z.data(), xyz.data(), static_cast<int>(z.size()), full);
  return testing::internal::GetCapturedStdout();
}

TEST_F(GeometryPrint, CoordinatesOfWater) {
  // The H-H distance is sqrt(1.19718721^2 + 0.92662721^2) = 1.51390. It is too long to be listed
  // in the rows, but the line with the largest distance still counts it.
  const std::string out = printed_coordinates({8, 1, 1}, {0, 0, 0, 0.9572, 0, 0, -0.23998721, 0.92662721, 0}, 1);
  EXPECT_EQ(out,
            "\n Atomic Coordinates:\n"
            "   8     0.00000000   0.00000000   0.00000000\n"
            "   1     0.95720000   0.00000000   0.00000000\n"
            "   1    -0.23998721   0.92662721   0.00000000\n"
            " #\n"
            "  formula: H2O\n"
            "  internuclear distances:\n"
            "  O1    |  H1   : 0.95720  H2   : 0.95720\n"
            "  H1    |  O1   : 0.95720\n"
            "  H2    |  O1   : 0.95720\n"
            "     largest =    1.51390\n"
            "\n");
}

TEST_F(GeometryPrint, ShortFormsOfTheCoordinates) {
  // With full = 0 the output ends after the # line: no formula, no distances.
  EXPECT_EQ(printed_coordinates({8, 1}, {0, 0, 0, 0, 0, 0.96}, 0),
            "\n Atomic Coordinates:\n"
            "   8     0.00000000   0.00000000   0.00000000\n"
            "   1     0.00000000   0.00000000   0.96000000\n"
            " #\n\n");
  // One atom: no formula and no table even when asked for.
  EXPECT_EQ(printed_coordinates({26}, {1.5, -2, 0.25}, 1),
            "\n Atomic Coordinates:\n  26     1.50000000  -2.00000000   0.25000000\n #\n\n");
  // Without atoms the heading and the closing # line still appear.
  EXPECT_EQ(printed_coordinates({}, {}, 1), "\n Atomic Coordinates:\n #\n\n");
}

TEST_F(GeometryPrint, DistanceRowsWrapAfterFourEntries) {
  // SF6: S-F 1.56 is listed (limit 1.00 + 0.50 + 2 0.5/1.5 = 2.17), F-F at
  // 2.21 and 3.12 are not (limit 1.50).
  const double d = 1.56;
  const std::string out = printed_coordinates({16, 9, 9, 9, 9, 9, 9},
                                              {0, 0, 0, d, 0, 0, -d, 0, 0, 0, d, 0, 0, -d, 0, 0, 0, d, 0, 0, -d}, 1);
  // The coordinate block is cut off, as the water test covers it. Sulphur has six partners, so its
  // row breaks after four and goes on under a blank label. The largest distance is between
  // opposite fluorines, 2 * 1.56 = 3.12.
  EXPECT_EQ(out.substr(out.find(" #\n")),
            " #\n"
            "  formula: F6S\n"
            "  internuclear distances:\n"
            "  S1    |  F1   : 1.56000  F2   : 1.56000  F3   : 1.56000  F4   : 1.56000\n"
            "        |  F5   : 1.56000  F6   : 1.56000\n"
            "  F1    |  S1   : 1.56000\n"
            "  F2    |  S1   : 1.56000\n"
            "  F3    |  S1   : 1.56000\n"
            "  F4    |  S1   : 1.56000\n"
            "  F5    |  S1   : 1.56000\n"
            "  F6    |  S1   : 1.56000\n"
            "     largest =    3.12000\n"
            "\n");
}

TEST_F(GeometryPrint, GhostAtomCountsAsZeroAndKeepsItsElementLabel) {
  // The ghost's radius is 0: it is listed next to H (0.30 < 0.35) but not
  // next to O (1.00578 > 0.60). Two ghosts are never listed together; the
  // largest distance is O to the ghost H, sqrt(0.96^2 + 0.31^2).
  const std::string out = printed_coordinates({8, 1, -8, -1}, {0, 0, 0, 0.96, 0, 0, 0.96, 0.3, 0, 0.96, 0.31, 0}, 1);
  // Ghosts are numbered together with the real atoms of their element, so the ghost oxygen is O2.
  // In the formula both ghosts are counted under "__", whatever their element, and stand before H
  // and O.
  EXPECT_EQ(out,
            "\n Atomic Coordinates:\n"
            "   8     0.00000000   0.00000000   0.00000000\n"
            "   1     0.96000000   0.00000000   0.00000000\n"
            "  -8     0.96000000   0.30000000   0.00000000\n"
            "  -1     0.96000000   0.31000000   0.00000000\n"
            " #\n"
            "  formula: __2HO\n"
            "  internuclear distances:\n"
            "  O1    |  H1   : 0.96000\n"
            "  H1    |  O1   : 0.96000  O2   : 0.30000  H2   : 0.31000\n"
            "  O2    |  H1   : 0.30000\n"
            "  H2    |  H1   : 0.31000\n"
            "     largest =    1.00881\n"
            "\n");
}

// A molecule block in a buffer of doubles (aligned for the block's arrays).
struct Atom {
  // A negative z marks a ghost of that element. The third coordinate is called zc because z is
  // already the atomic number.
  int z;
  double x, y, zc;  // bohr
  int frag = 0;
  const char* set = "";
  const char* type = "";
  std::vector<std::pair<int, int>> bonds = {};  // 0-based partner, order
};

// m points into the buffer of mem. Moving a Block keeps that buffer and the pointer good, but a
// copy would have an m that still points into the original's memory.
struct Block {
  std::vector<double> mem;
  MoleculeBlock* m = nullptr;
};

// The first pair of frags is the total charge and multiplicity, followed by one pair per fragment,
// so {{0, 1}, {0, 1}} describes a single neutral singlet fragment. With ncell > 1 the atoms are
// repeated at the same coordinates, not shifted by the cell.
Block make_block(const std::vector<Atom>& atoms, const std::vector<std::pair<int, int>>& frags, int ncell = 1) {
  const int nbase = static_cast<int>(atoms.size()), natom = nbase * ncell;
  const int nfrag = static_cast<int>(frags.size()) - 1;  // totals first
  Block b;
  const int64_t size = mol_size(natom, nfrag, kMolMaxBond, kMolLabelBytes);
  // The size is in bytes, so it is rounded up to whole doubles. The zero fill matters: fields not
  // set below, such as bohrout, the cell and the Z-matrix entries, stay zero.
  b.mem.assign(static_cast<size_t>(size / 8 + 1), 0.0);
  b.m = reinterpret_cast<MoleculeBlock*>(b.mem.data());
  MoleculeBlock* m = b.m;
  // The counts go in before mol_mem, which is given nothing but the block; the arrays are written
  // only after that call.
  m->size = static_cast<int32_t>(size);
  m->natom = natom;
  m->nbase = nbase;
  m->ncell = ncell;
  m->nfrag = nfrag;
  m->labellen = kMolLabelBytes;
  m->maxbond = kMolMaxBond;
  mol_mem(m);
  for (int f = 0; f <= nfrag; f++) {
    m->fragcharge[f] = frags[f].first;
    m->fragmult[f] = frags[f].second;
  }
  for (int i = 0; i < natom; i++) {
    const Atom& a = atoms[i % nbase];
    m->z[i] = a.z;
    m->xyz[3 * i] = a.x;
    m->xyz[3 * i + 1] = a.y;
    m->xyz[3 * i + 2] = a.zc;
    m->frag[i] = a.frag;
    // At most kMolLabelBytes - 1 characters are copied, so the last byte keeps its zero from the
    // fill and the label stays terminated even when it is cut.
    std::strncpy(m->setname + kMolLabelBytes * i, a.set, kMolLabelBytes - 1);
    std::strncpy(m->atomtype + kMolLabelBytes * i, a.type, kMolLabelBytes - 1);
    // Partners are 0-based, so 0 is a real atom and a free slot has to be -1. The bond list of an
    // atom ends at the first such slot.
    for (int s = 0; s < kMolMaxBond; s++) {
      m->bonds[kMolMaxBond * i + s] = -1;
      m->bondorder[kMolMaxBond * i + s] = 0;
    }
    // The atom's list must not be longer than kMolMaxBond, or it would run into the slots of the
    // next atom.
    for (size_t s = 0; s < a.bonds.size(); s++) {
      m->bonds[kMolMaxBond * i + s] = a.bonds[s].first;
      m->bondorder[kMolMaxBond * i + s] = a.bonds[s].second;
    }
  }
  return b;
}

// Returns what przmat writes to a fresh temporary file, so the text starts at position 0.
std::string written(const MoleculeBlock* m, const char* prefix, int cartesian) {
  FILE* f = std::tmpfile();
  przmat(f, m, prefix, cartesian);
  // The position after the call is the length of the text. The rewind has to follow it, both
  // because it resets the position and because a stream needs repositioning between writing and
  // reading.
  std::string text(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), f), text.size());
  std::fclose(f);
  return text;
}

TEST_F(GeometryPrint, CartesianGroupInAngstrom) {
  // The bonds are given 0-based and printed 1-based, so partners 1 and 2 of the oxygen become
  // k=2,3. The Z-matrix entries of this block are all zero, so it is written as Cartesian although
  // that form was not requested.
  Block b = make_block({{8, 0, 0, bohr(0.1173), 0, "", "", {{1, 1}, {2, 1}}},
                        {1, 0, bohr(0.7572), bohr(-0.4692), 0, "", "", {{0, 1}}},
                        {1, 0, bohr(-0.7572), bohr(-0.4692), 0, "", "", {{0, 1}}}},
                       {{0, 1}, {0, 1}});
  EXPECT_EQ(written(b.m, "<", 0),
            "<$molecule\n"
            "< cartesian\n"
            "<   8     0.00000000   0.00000000   0.11730000  k=2,3\n"
            "<   1     0.00000000   0.75720000  -0.46920000  k=1\n"
            "<   1     0.00000000  -0.75720000  -0.46920000  k=1\n"
            "<$end\n");
}

TEST_F(GeometryPrint, CartesianGroupWithFragmentsSetsTypesAndBohr) {
  // Five atoms in three fragments. Charge 0 and multiplicity 1 are left out: the second fragment
  // has neither line, and the third only charge=1. A set line appears when the set changes, so the
  // fourth atom needs none across the fragment border, while the last one resets it with an empty
  // set=.
  Block b = make_block({{6, 0, 0, 0, 0, "cc-pvdz", "", {{1, 2}}},
                        {8, 0, 0, 2.28, 0, "cc-pvdz", "OW", {{0, 2}}},
                        {1, 5, 0, 0, 1, "sto-3g"},
                        {-1, 5, 1, 0, 2, "sto-3g", "Bq"},
                        {2, 9, 9, 9, 2, ""}},
                       {{-1, 2}, {-1, 2}, {0, 1}, {1, 1}});
  // With bohrout set, the group gets a unit=b line and the coordinates are printed without
  // conversion, 2.28 staying 2.28.
  b.m->bohrout = 1;
  EXPECT_EQ(written(b.m, "mol>", 0),
            "mol>$molecule\n"
            "mol> charge=-1 mult=2\n"
            "mol> unit=b\n"
            "mol> cartesian\n"
            "mol> charge=-1 mult=2\n"
            "mol> set=cc-pvdz\n"
            "mol>   6     0.00000000   0.00000000   0.00000000  k=2(2)\n"
            "mol>   8     0.00000000   0.00000000   2.28000000 type=OW  k=1(2)\n"
            "mol> /\n"
            "mol> set=sto-3g\n"
            "mol>   1     5.00000000   0.00000000   0.00000000\n"
            "mol> /\n"
            "mol> charge=1\n"
            "mol>  -1     5.00000000   1.00000000   0.00000000 type=Bq\n"
            "mol> set=\n"
            "mol>   2     9.00000000   9.00000000   9.00000000\n"
            "mol>$end\n");
}

TEST_F(GeometryPrint, PeriodicGroupWritesTheCellAndOneCellOfAtoms) {
  // Two cells of two atoms make four atoms in the block, but only the first nbase of them may be
  // printed; the repeat counts stand for the others.
  Block b = make_block({{6, 0, 0, 0}, {8, 0, 0, bohr(1.2)}}, {{0, 3}, {0, 3}}, 2);
  // Three lengths in bohr and then three angles times kDeg; the group shows them again in angstrom
  // and degrees.
  const double cell[6] = {bohr(5), bohr(5), bohr(6.5), 90 * kDeg, 90 * kDeg, 120 * kDeg};
  std::memcpy(b.m->cell, cell, sizeof cell);
  b.m->ncellrep[0] = 2;
  b.m->ncellrep[1] = 1;
  b.m->ncellrep[2] = 1;
  EXPECT_EQ(written(b.m, "<", 0),
            "<$molecule\n"
            "< mult=3\n"
            "< periodic\n"
            "<   5.00000000   5.00000000   6.50000000\n"
            "<  90.00000000  90.00000000 120.00000000\n"
            "<   2   1   1\n"
            "< cartesian\n"
            "<   6     0.00000000   0.00000000   0.00000000\n"
            "<   8     0.00000000   0.00000000   1.20000000\n"
            "<$end\n");
}

// Z-matrix lines as the parser takes them: references 1-based, j < 0 or
// k < 0 for the distance and second-angle forms; r, v, w in bohr and degrees.
struct ZLine {
  // The sign of a reference selects the meaning of its value. v is a bend angle for j > 0 and a
  // distance to atom |j| for j < 0. w is a torsion for k > 0; for k < 0 it is a second bend if j >
  // 0 and a third distance if j < 0.
  int z, i, j, k;
  double r, v, w;
};

// Atom index 1 has one entry, index 2 has two and later ones have three, each of five integers.
// The entries of index 1, 2, 3 and 4 therefore begin at 0, 5, 15 and 30, and the general formula
// holds only from 3 on.
int32_t* entries_of(MoleculeBlock* m, int e) { return m->zmat + (e == 1 ? 0 : e == 2 ? 5 : 15 * (e - 2)); }

// Type 1 is a distance a-b, type 2 a bend a-b-c and type 3 a torsion a-b-c-d. The atoms are
// 0-based, and places a type does not use are zero.
void set_entry(int32_t* entry, int type, int a, int b, int c = 0, int d = 0) {
  entry[0] = type;
  entry[1] = a;
  entry[2] = b;
  entry[3] = c;
  entry[4] = d;
}

// Places the atoms with the Z-matrix routines; with a block, also writes its
// coordinate list the way the parser does.
std::vector<double> place(const std::vector<ZLine>& lines, MoleculeBlock* m) {
  // Lines must refer to earlier atoms only, since each atom is placed from coordinates already in
  // xyz. The first atom stays at the origin.
  const int n = static_cast<int>(lines.size());
  std::vector<double> xyz(3 * static_cast<size_t>(n), 0.0);
  for (int e = 1; e < n; e++) {
    const ZLine& l = lines[e];
    double* x = xyz.data() + 3 * e;
    // The signs matter only for choosing the form, so they are dropped here while the 1-based
    // references become 0-based: -3 turns into 2.
    const int i = l.i - 1, j = std::abs(l.j) - 1, k = std::abs(l.k) - 1;
    const double *a = xyz.data() + 3 * i, *b = xyz.data() + 3 * j, *c = xyz.data() + 3 * std::max(k, 0);
    int32_t* en = m ? entries_of(m, e) : nullptr;
    if (e == 1) {
      // The second atom goes on the z axis, as its distance is all that is known of it.
      x[2] = l.r;
      if (en) set_entry(en, 1, 1, 0);
    } else if (e == 2) {
      // The third atom has no torsion, so the third reference is null and its value 0. It is
      // placed by distance and angle or by two distances.
      if (l.j > 0)
        zmrab(x, a, b, nullptr, l.r, l.v * kDeg, 0, 3);
      else
        zmrrb(x, a, b, nullptr, l.r, l.v, 0, 3);
      if (en) {
        set_entry(en, 1, 2, i);
        if (l.j > 0)
          set_entry(en + 5, 2, 2, i, j);
        else
          set_entry(en + 5, 1, 2, j);
      }
    } else {
      // Exactly one of these four calls runs, chosen by the signs of j and k: distance, bend and
      // torsion; distance and two bends; two distances and a torsion; or three distances. Only
      // angles are scaled by kDeg. The last argument is the 1-based number of the atom.
      if (l.j > 0 && l.k > 0) zmrab(x, a, b, c, l.r, l.v * kDeg, l.w * kDeg, e + 1);
      if (l.j > 0 && l.k <= 0) zmraa(x, a, b, c, l.r, l.v * kDeg, l.w * kDeg, e + 1);
      if (l.j <= 0 && l.k > 0) zmrrb(x, a, b, c, l.r, l.v, l.w * kDeg, e + 1);
      if (l.j <= 0 && l.k <= 0) zmrrr(x, a, b, c, l.r, l.v, l.w, e + 1);
      if (en) {
        set_entry(en, 1, e, i);
        if (l.j > 0)
          set_entry(en + 5, 2, e, i, j);
        else
          set_entry(en + 5, 1, e, j);
        // For k <= 0 the third entry is the bend e-i-k when j > 0 and the plain distance e-k
        // otherwise, matching the calls above.
        if (l.k <= 0)
          set_entry(en + 10, l.j > 0 ? 2 : 1, e, l.j > 0 ? i : k, l.j > 0 ? k : 0);
        else
          set_entry(en + 10, 3, e, i, j, k);
      }
    }
  }
  if (m) std::memcpy(m->xyz, xyz.data(), xyz.size() * sizeof(double));
  return xyz;
}

// The atoms start at the origin just to size the block. place then fills in both the coordinates
// and the entries, and these must agree, because przmat is handed the two together.
Block zmatrix_block(const std::vector<ZLine>& lines) {
  std::vector<Atom> atoms;
  for (const ZLine& l : lines) atoms.push_back({l.z, 0, 0, 0});
  Block b = make_block(atoms, {{0, 1}, {0, 1}});
  place(lines, b.m);
  return b;
}

TEST_F(GeometryPrint, ZmatrixGroupOfWater) {
  const double r = bohr(0.9572);
  Block b = zmatrix_block({{8, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, r, 0, 0}, {1, 1, 2, 0, r, 104.52, 0}});
  std::strcpy(b.m->atomtype, "OW");
  b.m->bonds[0] = 1;
  b.m->bondorder[0] = 1;
  b.m->bonds[1] = 2;
  b.m->bondorder[1] = 1;
  // Atom 1's type text stands behind 57 blanks, where the longest line ends.
  const std::string first = "<   8" + std::string(57, ' ') + " type=OW  k=2,3\n";
  EXPECT_EQ(written(b.m, "<", 0), "<$molecule\n< z-matrix\n" + first +
                                      "<   1    1    0.95720000\n"
                                      "<   1    1    0.95720000    2    104.520000\n"
                                      "<$end\n");
  // The Cartesian form on request.
  EXPECT_NE(written(b.m, "<", 1).find("< cartesian\n<   8     0.00000000   0.00000000   0.00000000 type=OW  k=2,3\n"),
            std::string::npos);
}

TEST_F(GeometryPrint, ZmatrixLineFormsAndTypeColumns) {
  // Atom 3 by two distances; then every form of a later line.
  Block b = zmatrix_block({{6, 0, 0, 0, 0, 0, 0},
                           {6, 1, 0, 0, bohr(1.5), 0, 0},
                           {1, 1, -2, 0, bohr(1.1), bohr(2.1), 0},
                           {1, 2, 1, 3, bohr(1.1), 110.0, 120.0},
                           {1, 2, 1, -3, bohr(1.1), 109.0, 108.0},
                           {8, 2, -1, 4, bohr(1.4), bohr(2.4), -60.0},
                           {1, 6, -2, -1, bohr(0.97), bohr(1.9), bohr(2.9)}});
  std::strcpy(b.m->atomtype + kMolLabelBytes * 1, "CT");
  std::strcpy(b.m->atomtype + kMolLabelBytes * 2, "HC");
  std::strcpy(b.m->atomtype + kMolLabelBytes * 5, "OH");
  std::strcpy(b.m->setname + kMolLabelBytes * 5, "aug");
  std::strcpy(b.m->setname + kMolLabelBytes * 6, "aug");
  const std::string out = written(b.m, "", 0);
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Seven atoms, the $molecule, z-matrix and $end lines and a single set line, as the last two
  // atoms share the set aug. An ASSERT, since the checks below index into the lines.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[1], " z-matrix");
  EXPECT_EQ(lines[2], "   6");
  // The atomic number takes 4 columns and each reference with its value 19, so a full line is 4 +
  // 3 * 19 = 61 wide. This line has used 23 and needs 38 blanks, the next one 42 and 19.
  EXPECT_EQ(lines[3], "   6    1    1.50000000" + std::string(38, ' ') + " type=CT");
  EXPECT_EQ(lines[4], "   1    1    1.10000000   -2    2.10000000" + std::string(19, ' ') + " type=HC");
  // The width of every line form before its type text is 61.
  EXPECT_EQ(lines[3].find(" type="), 61u);
  EXPECT_EQ(lines[4].find(" type="), 61u);
  EXPECT_EQ(lines[5], "   1    2    1.10000000    1    110.000000    3    120.000000");
  EXPECT_EQ(lines[6], "   1    2    1.10000000    1    109.000000   -3    108.000000");
  EXPECT_EQ(lines[7], " set=aug");
  EXPECT_EQ(lines[8], "   8    2    1.40000000   -1    2.40000000    4    -60.000000 type=OH");
  EXPECT_EQ(lines[8].find(" type="), 61u);
  EXPECT_EQ(lines[9], "   1    6    0.97000000   -2    1.90000000   -1    2.90000000");
}

// Reads a printed Z-matrix group (prefix removed, lengths in angstrom) and
// places its atoms with the Z-matrix routines, as the input does.
std::vector<double> read_back(const std::string& text, const std::string& prefix) {
  // Works without the parser, so a fault in the placement can be told from one in reading the
  // group. The body starts after the z-matrix line; set lines inside it are skipped.
  std::vector<ZLine> lines;
  std::istringstream in(text);
  bool body = false;
  for (std::string line; std::getline(in, line);) {
    EXPECT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
    line = line.substr(prefix.size());
    if (line == " z-matrix") {
      body = true;
      continue;
    }
    if (!body || line == "$end" || line.rfind(" set=", 0) == 0) continue;
    ZLine l{0, 0, 0, 0, 0, 0, 0};
    int i = 0, j = 0, k = 0;
    // The number of values read tells the form of the line: 1 for the first atom, 3 for the
    // second, 5 for the third and 7 for later ones. Any even count means a reference without its
    // value.
    const int got = std::sscanf(line.c_str(), "%d %d %lf %d %lf %d %lf", &l.z, &i, &l.r, &j, &l.v, &k, &l.w);
    EXPECT_TRUE(got == 1 || got == 3 || got == 5 || got == 7) << line;
    l.i = i;
    l.j = j;
    l.k = k;
    l.r = bohr(l.r);
    // A negative j makes v a distance, which needs converting. w is a distance only when both are
    // negative; with k < 0 alone it is a second bend and stays in degrees.
    if (j < 0) l.v = bohr(l.v);
    if (k < 0 && j < 0) l.w = bohr(l.w);
    lines.push_back(l);
  }
  return place(lines, nullptr);
}

// Uses every form of a later line: torsions, two bends in {1, 2, 1, -5}, two distances with a
// torsion in {9, 2, -4, 7} and three distances in the last. Lengths are in bohr already. Later
// atoms build on earlier ones, so a wrong placement carries on down the chain.
const std::vector<ZLine> kChain = {
    {6, 0, 0, 0, 0, 0, 0},
    {6, 1, 0, 0, 2.87, 0, 0},
    {8, 2, 1, 0, 2.66, 108.3, 0},
    {1, 3, 2, 1, 1.83, 104.0, 63.5},
    {1, 1, 2, 3, 2.06, 110.1, -121.7},
    {1, 1, 2, 3, 2.06, 109.2, 118.4},
    {1, 2, 1, 5, 2.08, 111.0, 179.0},
    {1, 2, 1, -5, 2.08, 109.5, 107.5},
    {9, 2, -4, 7, 2.55, 4.1, -60.0},
    {1, 4, -3, -2, 1.95, 3.5, 4.6},
};

TEST_F(GeometryPrint, PrintedZmatrixPlacedAgainGivesTheGeometry) {
  Block b = zmatrix_block(kChain);
  const std::string text = written(b.m, "IRC>", 0);
  ASSERT_NE(text.find("IRC> z-matrix\n"), std::string::npos);
  const std::vector<double> again = read_back(text, "IRC>");
  ASSERT_EQ(again.size(), 3 * kChain.size());
  // The group prints eight decimals, so each length can be off by 5e-9 angstrom, about 1e-8 bohr,
  // and these errors add up along the chain. The tolerance leaves room for that.
  for (size_t k = 0; k < again.size(); k++) EXPECT_NEAR(again[k], b.m->xyz[k], 1e-7) << "coordinate " << k;
}

// The parser of the molecule group reads a printed group back.
struct Parsed {
  // bohrout starts at -1 so that a 0 set by the parser differs from a field it never touched. The
  // entries behind e are not freed with the struct; whoever calls parse has to hand them to
  // arena_free.
  int n = 0;
  AtomEntry* e = nullptr;
  int symlevel = 0, bohrout = -1, charge = 0, mult = 0;
  double symtol = 0, radius = 0, cell[6] = {};
  int repeat[3] = {}, connect[2] = {};
};

// Cuts as many characters as the prefix has from each line without comparing them, so the text
// must have been written with the same prefix. The file is closed before returning; the entries
// live on.
Parsed parse(const std::string& text, const std::string& prefix) {
  std::string deck;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) deck += line.substr(prefix.size()) + "\n";
  FILE* f = std::tmpfile();
  std::fputs(deck.c_str(), f);
  std::rewind(f);
  Parsed p;
  p.n = inp_coord(f, "molecule", &p.e, &p.symlevel, &p.symtol, &p.bohrout, &p.radius, p.cell, p.repeat, &p.charge,
                  &p.mult, p.connect, 1);
  std::fclose(f);
  return p;
}

TEST_F(GeometryPrint, ParserReadsBackTheZmatrixGroup) {
  Block b = zmatrix_block(kChain);
  const Parsed p = parse(written(b.m, "mol>", 0), "mol>");
  ASSERT_EQ(p.n, static_cast<int>(kChain.size()));
  for (int i = 0; i < p.n; i++) {
    EXPECT_EQ(p.e[i].z, kChain[i].z);
    for (int c = 0; c < 3; c++) EXPECT_NEAR(p.e[i].xyz[c], b.m->xyz[3 * i + c], 1e-7) << i << "," << c;
  }
  // The group has no unit=b line, so the parser must report angstrom.
  EXPECT_EQ(p.bohrout, 0);
  arena_free(p.e);
}

TEST_F(GeometryPrint, ParserReadsBackBohrAndPeriodicGroups) {
  // These coordinates are binary fractions with few decimals. In bohr they are printed without
  // conversion or rounding, which is why the comparison below can ask for exact equality.
  Block b = make_block({{6, 0.125, -1.5, 2.25, 0, "", "", {{1, 3}}}, {7, 0.125, -1.5, 4.5, 0, "", "", {{0, 3}}}},
                       {{1, 2}, {1, 2}});
  b.m->bohrout = 1;
  Parsed p = parse(written(b.m, "<", 1), "<");
  ASSERT_EQ(p.n, 2);
  EXPECT_EQ(p.bohrout, 1);
  EXPECT_EQ(p.charge, 1);
  EXPECT_EQ(p.mult, 2);
  for (int i = 0; i < 2; i++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(p.e[i].xyz[c], b.m->xyz[3 * i + c]);
  // The group shows this bond as k=2(3); the parser must turn the partner back into the 0-based 1.
  EXPECT_EQ(p.e[0].bonds[0], 1);
  EXPECT_EQ(p.e[0].bondorder[0], 3);
  // Freed before p is assigned again below, since the pointer to the first entries would be lost
  // then.
  arena_free(p.e);

  Block c = make_block({{14, bohr(0.5), bohr(0.25), 0}}, {{0, 1}, {0, 1}}, 3);
  const double cell[6] = {bohr(5.25), bohr(5.5), bohr(6.75), 80 * kDeg, 95 * kDeg, 110 * kDeg};
  std::memcpy(c.m->cell, cell, sizeof cell);
  c.m->ncellrep[0] = 3;
  c.m->ncellrep[1] = 1;
  c.m->ncellrep[2] = 1;
  p = parse(written(c.m, "<", 0), "<");
  // The block holds three atoms, one for each cell, but the group carries one atom and the repeat
  // counts 3 1 1, so just one comes back.
  ASSERT_EQ(p.n, 1);
  for (int k = 0; k < 6; k++) EXPECT_NEAR(p.cell[k], cell[k], 1e-8) << k;
  EXPECT_EQ(p.repeat[0], 3);
  EXPECT_EQ(p.repeat[1], 1);
  EXPECT_EQ(p.repeat[2], 1);
  EXPECT_NEAR(p.e[0].xyz[0], c.m->xyz[0], 1e-8);
  EXPECT_NEAR(p.e[0].xyz[1], c.m->xyz[1], 1e-8);
  arena_free(p.e);
}

TEST_F(GeometryPrint, ZmatrixWithBadReferencesIsWrittenAsCartesian) {
  Block b = zmatrix_block({{8, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 1.8, 0, 0}, {1, 1, 2, 0, 1.8, 104.5, 0}});
  // The entries of the third atom start at 5 for the distance and 10 for the bend in the whole
  // array; counted from entries_of, the bend begins at 5 and its last atom is at 5 + 3 = 8.
  entries_of(b.m, 2)[8] = 7;  // the angle refers to a later atom
  const std::string out = written(b.m, "", 0);
  EXPECT_NE(out.find(" cartesian\n"), std::string::npos);
  EXPECT_EQ(out.find(" z-matrix\n"), std::string::npos);
  // Puts the valid reference back, so that the second case fails through the entry type alone.
  entries_of(b.m, 2)[8] = 1;
  entries_of(b.m, 2)[5] = 3;  // a torsion where only a bend can stand
  EXPECT_NE(written(b.m, "", 0).find(" cartesian\n"), std::string::npos);
}

// k is the number of slots per atom, so the list of an atom starts at k * atom in both arrays.
std::string conn(const std::vector<int32_t>& bonds, const std::vector<int32_t>& orders, int k, int atom) {
  FILE* f = std::tmpfile();
  prn_conn_1(f, bonds.data(), orders.data(), k, atom);
  std::string text(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), f), text.size());
  std::fclose(f);
  return text;
}

TEST_F(GeometryPrint, BondListOfOneAtom) {
  // Four slots per atom. The first atom has partners 5 and 2 behind a -1, and these must not be
  // printed. The second has 0, 6, 3 with orders 2, 1, 3, which gives 1(2),7,4(3), the order being
  // shown only when it is not 1.
  const std::vector<int32_t> bonds = {1, -1, 5, 2, 0, 6, 3, -1, 4, -1, -1, -1};
  const std::vector<int32_t> orders = {1, 0, 1, 1, 2, 1, 3, 0, 1, 0, 0, 0};
  EXPECT_EQ(conn(bonds, orders, 4, 0), "  k=2\n");  // ends at the first -1
  EXPECT_EQ(conn(bonds, orders, 4, 1), "  k=1(2),7,4(3)\n");
  EXPECT_EQ(conn(bonds, orders, 4, 2), "  k=5\n");
  // With three slots per atom the list of atom 3 starts at index 9, where only -1 is left; the
  // line end is written even so.
  EXPECT_EQ(conn(bonds, orders, 3, 3), "\n");  // no partner
  EXPECT_EQ(conn(bonds, orders, 4, 2), "  k=5\n");
}

TEST_F(GeometryPrint, VectorsInBlocksOfFive) {
  // Each vector is stored in one piece: with two rows, vector 3 is V[4], V[5] = -10.0, 3... and
  // vectors run across the page as columns.
  const double V[14] = {0.5, -0.125, 1.5, 2.0, -10.0, 0.0, 0.25, 0.75, 1.0, -1.0, 3.0, 123.456, -0.0625, 0.001};
  const double e[7] = {-0.5, 1.5, 2.0, 0.25, -10.0, 3.0, 0.0};
  testing::internal::CaptureStdout();
  prvec(V, e, 2, 7);
  // Seven vectors split into blocks of five and two, each with its own numbers and values of e.
  // Columns keep their width by giving up decimals for larger numbers: 0.5000000, -10.000000,
  // 123.45600.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "       1          2          3          4          5   \n"
            " -0.5000000  1.5000000  2.0000000  0.2500000 -10.000000\n\n"
            "  0.5000000  1.5000000 -10.000000  0.2500000  1.0000000\n"
            " -0.1250000  2.0000000  0.0000000  0.7500000 -1.0000000\n"
            "\n"
            "       6          7   \n"
            "  3.0000000  0.0000000\n\n"
            "  3.0000000 -0.0625000\n"
            "  123.45600  0.0010000\n"
            "\n");
  testing::internal::CaptureStdout();
  // The same numbers taken as two vectors of seven, so the second column starts at V[7] = 0.75.
  // Without e the line of values and the blank line after it are left out.
  prvec(V, nullptr, 7, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "       1          2   \n"
            "  0.5000000  0.7500000\n"
            " -0.1250000  1.0000000\n"
            "  1.5000000 -1.0000000\n"
            "  2.0000000  3.0000000\n"
            " -10.000000  123.45600\n"
            "  0.0000000 -0.0625000\n"
            "  0.2500000  0.0010000\n"
            "\n");
}

}  // namespace
}  // namespace qv
