#include "molecule/molecule_basis/atom_options.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop_expect.hpp"

namespace {

namespace ae = qv::atoms_entry;

// Writes a molecule of the given atomic numbers as the record "Molecule".
void write_molecule(const std::vector<int>& z) {
  const int n = static_cast<int>(z.size());
  auto* e = qv::arena_alloc<qv::AtomEntry>(n);
  std::memset(e, 0, sizeof(qv::AtomEntry) * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    e[i].z = z[i];
    e[i].xyz[0] = 2.0 * i;
    for (int k = 0; k < qv::kMolMaxBond; ++k) e[i].bonds[k] = -1;
  }
  qv::MoleculeBlock* m = qv::mol_conv(e, n, n);
  for (int i = 0; i < n; ++i) m->charge[i] = z[i] < 0 ? 0.0 : z[i];
  qv::wrmol("Molecule", m);
  qv::arena_free(m);
}

class AtomOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::memm(nullptr, 16u << 20, 0);
    char path[] = "";
    qv::disk_open(path, -4);
    qv::test::process_scratch();  // here, not first in a death test's child
  }
  void TearDown() override {
    qv::disk_close();
    deck("");
  }
  // The input deck on standard input.
  static void deck(const std::string& text) {
    const std::string path = qv::test::write_scratch("atom_options_deck.txt", text);
    ASSERT_FALSE(path.empty());
    ASSERT_NE(std::freopen(path.c_str(), "r", stdin), nullptr);
  }
  // Runs inpatm on the molecule and the deck; returns the entries and the print.
  static std::vector<int32_t> run(const std::vector<int>& z, const std::string& text, const char* theory,
                                  std::string* out = nullptr) {
    write_molecule(z);
    deck(text);
    testing::internal::CaptureStdout();
    qv::inpatm("Atoms", "Molecule", theory);
    const std::string printed = testing::internal::GetCapturedStdout();
    if (out != nullptr) *out = printed;
    std::vector<int32_t> e(z.size() * ae::kInts);
    qv::disk_read("Atoms", 0, e.data(), static_cast<int64_t>(e.size()) * 4);
    return e;
  }
};

struct Expect {
  int orbitals, core_orbitals, valence;
  std::vector<int> shells, core, electrons;  // l = 0, 1, ... (the rest 0)
};

void check(const int32_t* e, const Expect& x, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(e[ae::kOrbitals], x.orbitals);
  EXPECT_EQ(e[ae::kCoreOrbitals], x.core_orbitals);
  EXPECT_EQ(e[ae::kEcpOrbitals], 0);
  EXPECT_EQ(e[ae::kValence], x.valence);
  EXPECT_EQ(e[ae::kReserved], 0);
  for (int l = 0; l < 10; ++l) {
    const auto get = [l](const std::vector<int>& v) { return l < static_cast<int>(v.size()) ? v[l] : 0; };
    EXPECT_EQ(e[ae::kShells + l], get(x.shells)) << "l = " << l;
    EXPECT_EQ(e[ae::kCoreShells + l], get(x.core)) << "l = " << l;
    EXPECT_EQ(e[ae::kEcpShells + l], 0) << "l = " << l;
    EXPECT_EQ(e[ae::kElectrons + l], get(x.electrons)) << "l = " << l;
  }
}

TEST_F(AtomOptions, WaterDefaults) {
  std::string out;
  const auto e = run({8, 1, 1}, "$control $end\n", "HF", &out);
  // O: 2 s + 1 p shells = 5 orbitals, core 1s; H: one s shell, no core.
  check(&e[0], {5, 1, 1, {2, 1}, {1, 0}, {4, 4}}, "O");
  check(&e[ae::kInts], {1, 0, 0, {1}, {0}, {1}}, "H");
  EXPECT_EQ(std::memcmp(&e[ae::kInts], &e[2 * ae::kInts], ae::kBytes), 0);
  EXPECT_EQ(e[ae::kDiagonalize], 1);
  EXPECT_EQ(out, " atom   8 core =  1\n at.d.=1\n");
}

TEST_F(AtomOptions, DiagonaliseFlagFollowsTheTheory) {
  const struct {
    const char* theory;
    int flag;
  } cases[] = {{"DFT", 0}, {"RIDFT", 0}, {"TDDFT", 0}, {"HF", 1}, {"MP2", 1}, {"DF", 1}};
  for (const auto& c : cases) {
    std::string out;
    const auto e = run({1}, "", c.theory, &out);
    EXPECT_EQ(e[ae::kDiagonalize], c.flag) << c.theory;
    EXPECT_EQ(out, std::string(" at.d.=") + std::to_string(c.flag) + "\n") << c.theory;
  }
  const auto e = run({1}, "$atoms diagonalize = 7 $end", "DFT");
  EXPECT_EQ(e[ae::kDiagonalize], 7);
}

TEST_F(AtomOptions, CoreTypes) {
  const struct {
    const char* group;
    int o_core_s;   // oxygen's core s shells
    int fe_core_s;  // iron's core s and p shells
    int fe_core_p;
    const char* print;
  } cases[] = {
      {"", 1, 2, 1, " atom   8 core =  1\n atom  26 core =  2,  1\n"},
      // Type 1 takes the cores of B to Ne away and gives Fe 2s2p3s.
      {"$atoms mcore=1 $end", 0, 2, 1, " atom  26 core =  2,  1\n"},
      {"$atoms mcore=1 mocc(8)=0 $end", 1, 2, 1, " atom   8 core =  1\n atom  26 core =  2,  1\n"},
      {"$atoms mcore=2 $end", 0, 1, 0, " atom  26 core =  1\n"},
      // Only positive global types count; an element's own type 0 is the default.
      {"$atoms mcore=0 $end", 1, 2, 1, " atom   8 core =  1\n atom  26 core =  2,  1\n"},
      {"$atoms mocc(26)=0 $end", 1, 2, 1, " atom   8 core =  1\n atom  26 core =  2,  1\n"},
      {"$atoms mocc(26)=2 $end", 1, 1, 0, " atom   8 core =  1\n atom  26 core =  1\n"},
      // Types above 5 leave the row as it is.
      {"$atoms mcore=9 $end", 1, 2, 1, " atom   8 core =  1\n atom  26 core =  2,  1\n"},
  };
  for (const auto& c : cases) {
    std::string out;
    const auto e = run({8, 26}, c.group, "HF", &out);
    EXPECT_EQ(e[ae::kCoreShells], c.o_core_s) << c.group;
    EXPECT_EQ(e[ae::kCoreOrbitals], c.o_core_s) << c.group;
    EXPECT_EQ(e[ae::kInts + ae::kCoreShells], c.fe_core_s) << c.group;
    EXPECT_EQ(e[ae::kInts + ae::kCoreShells + 1], c.fe_core_p) << c.group;
    EXPECT_EQ(e[ae::kInts + ae::kCoreOrbitals], c.fe_core_s + 3 * c.fe_core_p) << c.group;
    EXPECT_EQ(out, std::string(c.print) + " at.d.=1\n") << c.group;
  }
}

TEST_F(AtomOptions, SummaryStopsWhenTheCoreOrbitalsAreCounted) {
  // Sn (Z = 50): core 4s 3p 2d = 4 + 9 + 10 orbitals, three values after s.
  std::string out;
  run({50}, "", "HF", &out);
  EXPECT_EQ(out, " atom  50 core =  4,  3,  2\n at.d.=1\n");
  // A d core alone: s and p printed as 0 until the d orbitals are reached.
  run({8}, "$atoms nc(80) = 0 0 1 $end", "HF", &out);
  EXPECT_EQ(out, " atom   8 core =  0,  0,  1\n at.d.=1\n");
}

TEST_F(AtomOptions, TableKeysAndValenceCode) {
  const struct {
    const char* group;
    int z;
    Expect x;
  } cases[] = {
      // no(260) = 5 4 2: iron's s, p and d shells.
      {"$atoms no(260) = 5 4 2 $end", 26, {5 + 12 + 10, 2 + 3, 2, {5, 4, 2}, {2, 1}, {8, 12, 6}}},
      // A valence code of -1: every s shell core.
      {"$atoms core(80) = 2 $end", 8, {5, 2, -1, {2, 1}, {2, 0}, {4, 4}}},
      // 9: valence shells up to l = 9.
      {"$atoms active(10) = 1*10 $end", 1, {100, 0, 9, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {}, {1}}},
      {"$atoms occupation(80) = 3 5 $end", 8, {5, 1, 1, {2, 1}, {1, 0}, {3, 5}}},
      // Without an index the table starts at its entry 1: element 0, l = 1.
      {"$atoms no = 2 $end", 0, {6, 0, -1, {0, 2}, {}, {}}},
      // Shortened names: "n" is "no", "o" is "occupation", "c" is "core".
      {"$atoms n(80) = 3 c(81) = 1 o(82) = 2 $end", 8, {3 + 3, 1 + 3, 0, {3, 1}, {1, 1}, {4, 4, 2}}},
      // A negative atomic number takes the row of its absolute value.
      {"", -8, {5, 1, 1, {2, 1}, {1, 0}, {4, 4}}},
  };
  for (const auto& c : cases) {
    const auto e = run({c.z}, c.group, "HF");
    check(e.data(), c.x, c.group);
  }
}

TEST_F(AtomOptions, LastTableIndexIs1049) {
  // Element 104, l = 9; the rows of element 105 keep their defaults.
  const auto e = run({104, 105}, "$atoms no(1049) = 2 core(1049) = 1 occupation(1049) = 3 $end", "HF");
  EXPECT_EQ(e[ae::kShells + 9], 2);
  EXPECT_EQ(e[ae::kCoreShells + 9], 1);
  EXPECT_EQ(e[ae::kElectrons + 9], 3);
  EXPECT_EQ(e[ae::kInts + ae::kShells + 9], 0);
  EXPECT_EQ(e[ae::kInts + ae::kShells + 0], 7);
}

TEST_F(AtomOptions, RecordHoldsOneEntryPerAtom) {
  run({6, 1, 1, 1, 1}, "", "HF");
  EXPECT_EQ(ae::kBytes, 184);
  std::vector<char> b(5 * 184);
  qv::disk_read("Atoms", 0, b.data(), 5 * 184);  // exactly the record's size
  int32_t c_orbitals;
  std::memcpy(&c_orbitals, b.data(), 4);
  EXPECT_EQ(c_orbitals, 5);
}

using AtomOptionsDeath = AtomOptions;

TEST_F(AtomOptionsDeath, MalformedGroupStops) {
  const struct {
    const char* group;
    const char* message;
  } cases[] = {
      {"$atoms foo = 1 $end", "\\*\\*\\* error in '\\$atoms' : unknown name foo"},
      {"$atoms no(1050) = 1 $end", "error in '\\$atoms'"},
      {"$atoms mocc(106) = 1 $end", "error in '\\$atoms'"},
      {"$atoms no(1049) = 1 1 $end", "error in '\\$atoms' : unknown name 1"},
      {"$atoms mcore = x $end", "error in '\\$atoms' reading variable 'mcore'"},
      // Negative counts, and rows whose orbitals or electrons pass 32 bits.
      {"$atoms no(80) = 2 -1 $end", "error in '\\$atoms' : no\\(81\\) = -1 is negative"},
      {"$atoms nc(260) = -2 $end", "error in '\\$atoms' : nc\\(260\\) = -2 is negative"},
      {"$atoms occupation(10) = -1 $end", "error in '\\$atoms' : occupation\\(10\\) = -1 is negative"},
      {"$atoms no(83) = 1000000000 $end", "error in '\\$atoms' : no of element 8 add up to 7000000005 orbitals"},
      {"$atoms occupation(80) = 2000000000 2000000000 $end",
       "error in '\\$atoms' : occupation of element 8 add up to 4000000000 electrons"},
  };
  for (const auto& c : cases) {
    write_molecule({8});
    deck(c.group);
    QV_EXPECT_STOP(qv::inpatm("Atoms", "Molecule", "HF"), c.message) << c.group;
  }
}

}  // namespace
