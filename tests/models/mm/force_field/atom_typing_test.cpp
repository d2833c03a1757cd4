// Atom typing: embeddings counted by hand, sign tests on mirror images and
// cis/trans isomers, rule priority, renumbering, name merging, check mode.
// Bond limits from the covalent radii of Cordero et al., Dalton Trans. 2008,
// 2832 (H 0.31, C 0.76, F 0.57, Cl 1.02, Br 1.20 angstrom).
#include "models/mm/force_field/atom_typing.hpp"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/mm_fixture.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

constexpr double kBohr = 0.529177249;

struct Atom {
  int z;
  double x, y, zc;  // angstrom
  const char* type;
};

MoleculeBlock* molecule(const std::vector<Atom>& atoms) {
  const int n = static_cast<int>(atoms.size());
  AtomEntry* e = arena_alloc<AtomEntry>(n);
  std::memset(static_cast<void*>(e), 0, sizeof(AtomEntry) * n);
  for (int i = 0; i < n; ++i) {
    e[i].xyz[0] = atoms[i].x / kBohr;
    e[i].xyz[1] = atoms[i].y / kBohr;
    e[i].xyz[2] = atoms[i].zc / kBohr;
    e[i].z = atoms[i].z;
    e[i].fragmult = 1;
    for (int s = 0; s < kMolMaxBond; ++s) e[i].bonds[s] = -1;
    if (atoms[i].type) std::snprintf(e[i].atomtype, sizeof e[i].atomtype, "%s", atoms[i].type);
  }
  return mol_conv(e, n, n);
}

const char* type_of(const MoleculeBlock* m, int i) { return m->atomtype + m->labellen * i; }

constexpr const char* kRadii = " a 1 0.31 A\n a 6 0.76 A\n a 9 0.57 A\n a 17 1.02 A\n a 35 1.20 A\n";

// Tetrahedral CH4 or CHFClBr (C-X 1.09, 1.35, 1.78, 1.94 angstrom) with the
// four substituents on (1,1,1), (1,-1,-1), (-1,1,-1), (-1,-1,1); mirror: x -> -x.
std::vector<Atom> tetrahedral(const int (&z)[4], bool mirror) {
  const double dir[4][3] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  std::vector<Atom> atoms = {{6, 0, 0, 0, nullptr}};
  for (int k = 0; k < 4; ++k) {
    const double r = z[k] == 1 ? 1.09 : z[k] == 9 ? 1.35 : z[k] == 17 ? 1.78 : 1.94;
    const double s = r / std::sqrt(3.0);
    atoms.push_back({z[k], (mirror ? -1 : 1) * s * dir[k][0], s * dir[k][1], s * dir[k][2], nullptr});
  }
  return atoms;
}

// ClHC=CHCl in the xy plane: C=C 1.34, C-Cl 1.73, C-H 1.08 angstrom, 120 degrees.
std::vector<Atom> dichloroethene(bool cis) {
  const double c = 0.67, cl = 1.73, h = 1.08, ca = 0.5, sa = std::sqrt(3.0) / 2;
  const double s = cis ? 1 : -1;
  return {{17, -c - cl * ca, cl * sa, 0, nullptr}, {6, -c, 0, 0, nullptr},
          {6, c, 0, 0, nullptr},                  {17, c + cl * ca, s * cl * sa, 0, nullptr},
          {1, -c - h * ca, -h * sa, 0, nullptr},   {1, c + h * ca, -s * h * sa, 0, nullptr}};
}

class AtomTyping : public ::testing::Test {
 protected:
  void SetUp() override {
    test::test_arena();
    mark_ = arena_alloc<char>(1);
    lib_ = static_cast<MmFragLib*>(memm(nullptr, kFragLibBytes, 1));
  }
  void TearDown() override { arena_free(mark_); }
  void library(const std::string& fragments) {
    const std::string text = "$mmfrag\n" + std::string(kRadii) + fragments + "$end\n";
    FILE* f = test::text_stream(text.c_str());
    testing::internal::CaptureStdout();
    mm_inpfrag(f, "mmfrag", lib_);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::fclose(f);
    ASSERT_GT(lib_->count, 0);
  }
  int type(MoleculeBlock* m, int a, std::string* out = nullptr) {
    testing::internal::CaptureStdout();
    const int r = mm_type(m, lib_, a, 1);
    const std::string said = testing::internal::GetCapturedStdout();
    if (out) *out = said;
    return r;
  }
  char* mark_ = nullptr;
  MmFragLib* lib_ = nullptr;
};

constexpr const char* kCH4 = " @ CH4 0 5 8 0\n 6 2 3 4 5 0 : C4 1 1 1 1\n"
                             " 1 1 0 : HC 1\n 1 1 0 : HC 1\n 1 1 0 : HC 1\n 1 1 0 : HC 1\n";

TEST_F(AtomTyping, MethaneHas24EmbeddingsAndOneOwner) {
  library(kCH4);
  MoleculeBlock* m = molecule(tetrahedral({1, 1, 1, 1}, false));
  std::string out;
  EXPECT_EQ(type(m, 3, &out), 0);
  EXPECT_EQ(out, "+" + std::string(23, '.') + "\nfrag: CH4 1\n");
  EXPECT_STREQ(type_of(m, 0), "C4");
  for (int i = 1; i < 5; ++i) EXPECT_STREQ(type_of(m, i), "HC");
  // The labelled bonds are written back from both ends.
  EXPECT_EQ(m->bonds[0], 1);
  EXPECT_EQ(m->bonds[3], 4);
  EXPECT_EQ(m->bonds[4], -1);
  EXPECT_EQ(m->bondorder[0], 1);
  EXPECT_EQ(m->bonds[m->maxbond], 0);
  EXPECT_EQ(m->bondorder[m->maxbond], 1);
}

TEST_F(AtomTyping, BondCountBoundsPrune) {
  // A carbon with one listed neighbour and exactly three more bonds.
  library(" @ CX 0 2 2 0\n 6 2 -3 : C4 1\n 1 1 -0 * : H 1\n @ H 0 1 0 0\n 1 -1 : HX\n");
  EXPECT_EQ(lib_->frag[0].bonds[0][0], 4);
  MoleculeBlock* m = molecule(tetrahedral({1, 1, 1, 1}, false));
  std::string out;
  // Four embeddings (one per hydrogen); the hydrogens are context, left to
  // the second fragment.
  EXPECT_EQ(type(m, 2, &out), 0);
  EXPECT_EQ(out, "+...\nfrag: CX 1\n++++\nfrag: H 4\n");
  MoleculeBlock* e = molecule(dichloroethene(true));
  EXPECT_EQ(type(e, 2, &out), 1);  // three-bonded carbons match nothing
  EXPECT_EQ(out.rfind("++\nfrag: H 2\n0>$molecule unit=b cart\n", 0), 0u) << out;
}

TEST_F(AtomTyping, ChiralityTestSeparatesEnantiomers) {
  const char* frag = " @ RS 0 5 8 1\n 6 2 3 4 5 0 : C* 1 1 1 1\n 1 1 0 : H 1\n 9 1 0 : F 1\n"
                     " 17 1 0 : Cl 1\n 35 1 0 : Br 1\n 1 1 2 3 4\n";
  library(frag);
  const int sub[4] = {1, 9, 17, 35};
  MoleculeBlock* m = molecule(tetrahedral(sub, false));
  EXPECT_EQ(type(m, 3), 0);
  EXPECT_STREQ(type_of(m, 0), "C*");
  EXPECT_STREQ(type_of(m, 4), "Br");
  MoleculeBlock* mirror = molecule(tetrahedral(sub, true));
  std::string out;
  EXPECT_EQ(type(mirror, 3, &out), 1);
  EXPECT_EQ(out.substr(0, 1), "\n");  // no embedding survives the test
  // v = -1 takes the other one.
  library(std::string(frag).replace(std::string(frag).find(" 1 1 2 3 4\n"), 11, " -1 1 2 3 4\n"));
  EXPECT_EQ(type(molecule(tetrahedral(sub, true)), 3), 0);
  EXPECT_EQ(type(molecule(tetrahedral(sub, false)), 3), 1);
}

TEST_F(AtomTyping, DihedralTestSeparatesCisFromTrans) {
  library(" @ cis 0 6 10 1\n 17 2 0 : Clc 1\n 6 1 3 5 0 : Cc 1 2 1\n 6 2 4 6 0 : Cc 2 1 1\n"
          " 17 3 0 : Clc 1\n 1 2 0 : Hc 1\n 1 3 0 : Hc 1\n 2 1 2 3 4\n");
  MoleculeBlock* cis = molecule(dichloroethene(true));
  std::string out;
  EXPECT_EQ(type(cis, 3, &out), 0);
  EXPECT_EQ(out, "+.\nfrag: cis 1\n");  // the mirror copy over the same atoms
  EXPECT_STREQ(type_of(cis, 1), "Cc");
  // The double-bond label, from both ends.
  EXPECT_EQ(cis->bondorder[cis->maxbond * 1 + 1], 2);
  EXPECT_EQ(cis->bonds[cis->maxbond * 1 + 1], 2);
  EXPECT_EQ(type(molecule(dichloroethene(false)), 3), 1);
}

TEST_F(AtomTyping, EarlierFragmentWins) {
  const std::string h = " @ H 0 1 0 0\n 1 -1 : HX\n";
  library(std::string(kCH4) + h);
  MoleculeBlock* m = molecule(tetrahedral({1, 1, 1, 1}, false));
  std::string out;
  EXPECT_EQ(type(m, 3, &out), 0);
  EXPECT_EQ(out, "+" + std::string(23, '.') + "\nfrag: CH4 1\n....\n");
  EXPECT_STREQ(type_of(m, 2), "HC");
  // The other order: the hydrogens go first, every methane embedding
  // overlaps in part, and the carbon stays untyped.
  library(h + kCH4);
  m = molecule(tetrahedral({1, 1, 1, 1}, false));
  EXPECT_EQ(type(m, 3, &out), 1);
  EXPECT_EQ(out.rfind("++++\nfrag: H 4\n" + std::string(24, '?') + "\n0>$molecule", 0), 0u) << out;
}

TEST_F(AtomTyping, RenumberingPermutesTheTypes) {
  library(" @ RS 0 5 8 0\n 6 2 3 4 5 0 : CT 1 1 1 1\n 1 1 0 : H 1\n 9 1 0 : F 1\n"
          " 17 1 0 : Cl 1\n 35 1 0 : Br 1\n");
  const int sub[4] = {1, 9, 17, 35};
  std::vector<Atom> atoms = tetrahedral(sub, false);
  const int perm[5] = {3, 0, 4, 1, 2};  // new atom k is old atom perm[k]
  std::vector<Atom> renumbered;
  for (int k = 0; k < 5; ++k) renumbered.push_back(atoms[perm[k]]);
  MoleculeBlock* a = molecule(atoms);
  MoleculeBlock* b = molecule(renumbered);
  EXPECT_EQ(type(a, 3), 0);
  EXPECT_EQ(type(b, 3), 0);
  for (int k = 0; k < 5; ++k) EXPECT_STREQ(type_of(b, k), type_of(a, perm[k])) << k;
}

TEST_F(AtomTyping, NamesMergeAndNumber) {
  library(kCH4);
  // A given name stays; a ":" name is appended to the new one.
  std::vector<Atom> atoms = tetrahedral({1, 1, 1, 1}, false);
  atoms[0].type = ":1";
  atoms[1].type = "HH";
  MoleculeBlock* m = molecule(atoms);
  EXPECT_EQ(type(m, 3), 0);
  EXPECT_STREQ(type_of(m, 0), "C4:1");
  EXPECT_STREQ(type_of(m, 1), "HH");
  EXPECT_STREQ(type_of(m, 2), "HC");
  MoleculeBlock* n = molecule(tetrahedral({1, 1, 1, 1}, false));
  EXPECT_EQ(type(n, 4), 0);
  EXPECT_STREQ(type_of(n, 0), "C4#1");
  // Mode 2 rewrites the bonds only.
  MoleculeBlock* k = molecule(tetrahedral({1, 1, 1, 1}, false));
  EXPECT_EQ(type(k, 2), 0);
  EXPECT_STREQ(type_of(k, 0), "");
  EXPECT_EQ(k->bonds[0], 1);
}

TEST_F(AtomTyping, CheckModeComparesLabels) {
  library(kCH4);
  MoleculeBlock* m = molecule(tetrahedral({1, 1, 1, 1}, false));
  EXPECT_EQ(type(m, 2), 0);  // bonds and labels from the typing
  std::vector<char> before(reinterpret_cast<char*>(m), reinterpret_cast<char*>(m) + m->size);
  EXPECT_EQ(type(m, -1), 0);
  EXPECT_EQ(0, std::memcmp(before.data(), m, m->size));
  m->bondorder[1] = 2;  // the molecule says C=H for its second bond
  std::string out;
  EXPECT_EQ(type(m, -1, &out), 2);
  EXPECT_NE(out.find(" i,j =    3,    1 b =   2,   1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("1>  6   0.00000000   0.00000000   0.00000000 type=CH4:1\n"), std::string::npos) << out;
  EXPECT_EQ(0, std::memcmp(before.data() + sizeof(MoleculeBlock), reinterpret_cast<char*>(m) + sizeof(MoleculeBlock),
                           reinterpret_cast<char*>(m->bondorder) - reinterpret_cast<char*>(m) - sizeof(MoleculeBlock)));
}

TEST_F(AtomTyping, DisconnectedFragmentNeverMatches) {
  library(" @ CH4 0 2 0 0\n 6 -4 : C\n 1 -1 : H\n");
  MoleculeBlock* m = molecule(tetrahedral({1, 1, 1, 1}, false));
  std::string out;
  EXPECT_EQ(type(m, 3, &out), 1);
  EXPECT_EQ(out.rfind("0>$molecule", 0), 0u) << out;
}

}  // namespace
}  // namespace qv
