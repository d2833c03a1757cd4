/*
 * Checks how effective core potentials read from a library text change the stored molecule and
 * atom records. A test writes a molecule, lets inpatm derive the default "Atoms" entries from it,
 * and then calls inpecp, which needs both records in place. Results are read back from the record
 * store, which is the state these calls share, and from captured standard output. Removal of core
 * shells is also tested directly through ncecp, and malformed libraries must stop with a message
 * that names the place.
 */
#include "molecule/molecule_basis/ecp_input.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "molecule/molecule_basis/atom_options.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop_expect.hpp"

namespace {

namespace ae = qv::atoms_entry;
using qv::test::write_scratch;

// A negative z makes a ghost atom. The label is what the "set =" patterns of the library are
// matched against, and frag decides whether the atom counts in the second "Necp" value.
struct Atom {
  int z;
  const char* label;
  int frag;
};

// Writes the molecule as "Molecule" (charges Z, 0 for negative Z).
void write_molecule(const std::vector<Atom>& atoms) {
  const int n = static_cast<int>(atoms.size());
  auto* e = qv::arena_alloc<qv::AtomEntry>(n);
  std::memset(e, 0, sizeof(qv::AtomEntry) * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    e[i].z = atoms[i].z;
    e[i].frag = atoms[i].frag;
    e[i].xyz[0] = 2.0 * i;
    std::snprintf(e[i].setname, sizeof e[i].setname, "%s", atoms[i].label);
    // Bond slots hold atom indices, so the zeros from the memset would read as bonds to atom 0; -1
    // marks a slot as empty.
    for (int k = 0; k < qv::kMolMaxBond; ++k) e[i].bonds[k] = -1;
  }
  qv::MoleculeBlock* m = qv::mol_conv(e, n, n);
  // inpecp lowers these charges by ncore, so they must start at the full Z. A ghost has no nucleus
  // and starts at 0.
  for (int i = 0; i < n; ++i) m->charge[i] = atoms[i].z < 0 ? 0.0 : atoms[i].z;
  qv::wrmol("Molecule", m);
  qv::arena_free(m);
}


std::vector<double> charges() {
  qv::MoleculeBlock* m = qv::rdmol(0, "Molecule");
  std::vector<double> c(m->charge, m->charge + m->natom);
  qv::arena_free(m);
  return c;
}

// The record is one flat array with ae::kInts 32-bit integers per atom, so field f of atom i sits
// at i * ae::kInts + f.
std::vector<int32_t> atoms_record(int natom) {
  std::vector<int32_t> a(static_cast<size_t>(natom) * ae::kInts);
  qv::disk_read("Atoms", 0, a.data(), static_cast<int64_t>(a.size()) * 4);
  return a;
}

// Both values count core electron pairs, ncore / 2 per atom: the first over all atoms, the second
// over fragment 0 only.
std::vector<int32_t> necp() {
  std::vector<int32_t> v(2);
  qv::disk_read("Necp", 0, v.data(), 8);
  return v;
}

class EcpInput : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::memm(nullptr, 16u << 20, 0);
    char path[] = "";
    qv::disk_open(path, -4);
    // Standard input becomes an empty file, so code that reads it meets the end of input at once
    // instead of waiting for a terminal.
    const std::string empty = write_scratch("ecp_empty_deck.txt", "");
    ASSERT_NE(std::freopen(empty.c_str(), "r", stdin), nullptr);
  }
  void TearDown() override { qv::disk_close(); }
  // Molecule, default "Atoms" entries, then inpecp on the library text.
  static int run(const std::vector<Atom>& atoms, const std::string& library, std::string* out = nullptr) {
    write_molecule(atoms);
    // The inpatm output is captured and dropped, so that the text returned through out comes from
    // inpecp alone.
    testing::internal::CaptureStdout();
    qv::inpatm("Atoms", "Molecule", "HF");
    testing::internal::GetCapturedStdout();
    const std::string path = write_scratch("ecp_library.txt", library);
    testing::internal::CaptureStdout();
    const int rc = qv::inpecp(path.c_str(), "ECP", "Molecule", "Atoms");
    const std::string printed = testing::internal::GetCapturedStdout();
    if (out != nullptr) *out = printed;
    return rc;
  }
  // The same up to the call, for the death tests.
  static std::string prepare(const std::vector<Atom>& atoms, const std::string& library) {
    write_molecule(atoms);
    testing::internal::CaptureStdout();
    qv::inpatm("Atoms", "Molecule", "HF");
    testing::internal::GetCapturedStdout();
    return write_scratch("ecp_library.txt", library);
  }
};

// An entry starts with Z, ncore and Lmax. Then come Lmax + 1 parts, each a term count followed by
// terms c, n, a: first the local part, printed under L = Lmax, then l = 0 up to Lmax - 1. Here 11
// 10 2 is followed by one local term, two for l = 0 and one for l = 1.
const char* const kSodium =
    "$basis $end\n"
    "$ecp\n"
    "set = *\n"
    "11 10 2\n"
    "1\n"
    "  -10.0 2 1.5\n"
    "2\n"
    "  5.0 2 2.0\n"
    "  3.0 1 1.0\n"
    "1\n"
    "  -2.0 2 0.8\n"
    "$end\n";

TEST_F(EcpInput, SodiumPotential) {
  std::string out;
  const std::vector<Atom> mol = {{11, "", 0}, {11, "", 1}, {-11, "", 1}, {1, "", 1}};
  ASSERT_EQ(run(mol, kSodium, &out), 1);

  // The entries: Na twice, the ghost and H without a potential.
  std::vector<qv::EcpEntry> e(4);
  // An entry takes 840 bytes in the record, and the read fills the structs directly, so the layout
  // of EcpEntry is part of the stored format.
  qv::disk_read("ECP", 0, e.data(), 4 * 840);
  const qv::EcpEntry& na = e[0];
  EXPECT_EQ(na.kind, 1);
  EXPECT_EQ(na.ncore, 10);
  EXPECT_EQ(na.lmax, 2);
  EXPECT_EQ(na.nlocal, 1);
  EXPECT_EQ(na.nsemi[0], 2);
  EXPECT_EQ(na.nsemi[1], 1);
  EXPECT_EQ(na.nsemi[2], 0);
  EXPECT_EQ(na.clocal[0], -10.0);
  EXPECT_EQ(na.plocal[0], 2);
  EXPECT_EQ(na.alocal[0], 1.5);
  EXPECT_EQ(na.csemi[0][1], 3.0);
  EXPECT_EQ(na.psemi[0][1], 1);
  EXPECT_EQ(na.asemi[0][1], 1.0);
  EXPECT_EQ(na.csemi[1][0], -2.0);
  EXPECT_EQ(na.asemi[1][0], 0.8);
  EXPECT_EQ(std::memcmp(&e[0], &e[1], 840), 0);
  // Atoms without a potential still get an entry, which keeps the record indexed by atom. Lmax is
  // -1 there because 0 is a valid Lmax.
  for (int i : {2, 3}) {
    EXPECT_EQ(e[i].kind, 1);
    EXPECT_EQ(e[i].ncore, 0);
    EXPECT_EQ(e[i].lmax, -1);
    EXPECT_EQ(e[i].nlocal, 0);
  }

  // Charges Z - ncore; 0 for the ghost. Necp: 5 per Na; one Na in fragment 0.
  EXPECT_EQ(charges(), (std::vector<double>{1.0, 1.0, 0.0, 1.0}));
  EXPECT_EQ(necp(), (std::vector<int32_t>{10, 5}));

  // 1s 2s 2p replaced: 2 s and 1 p shells, 10 electrons; one 3s electron left.
  const auto a = atoms_record(4);
  EXPECT_EQ(a[ae::kEcpShells + 0], 2);
  EXPECT_EQ(a[ae::kEcpShells + 1], 1);
  EXPECT_EQ(a[ae::kShells + 0], 1);
  EXPECT_EQ(a[ae::kShells + 1], 1);
  EXPECT_EQ(a[ae::kElectrons + 0], 1);
  EXPECT_EQ(a[ae::kElectrons + 1], 0);
  // A shell of momentum l counts 2l + 1 orbitals. One s and one p shell remain, 1 + 3, although
  // the p shell holds no electrons; two s and one p shell were replaced, 2 + 3.
  EXPECT_EQ(a[ae::kOrbitals], 1 + 3);
  EXPECT_EQ(a[ae::kEcpOrbitals], 2 + 3);
  // Sodium's default core is 1s alone: it is gone, and no count goes below 0.
  EXPECT_EQ(a[ae::kCoreShells + 0], 0);
  EXPECT_EQ(a[ae::kCoreShells + 1], 0);
  EXPECT_EQ(a[ae::kCoreOrbitals], 0);
  // The ghost and H keep their entries.
  EXPECT_EQ(a[2 * ae::kInts + ae::kElectrons], 5);
  EXPECT_EQ(a[3 * ae::kInts + ae::kElectrons], 1);

  // Printed once for the two equal Na entries, once for the ghost and H each.
  EXPECT_EQ(out,
            "\n ECP:\n\n"
            "  atomic number  11: Ncore = 10, Lmax = 2\n"
            "   L        c       n        a     \n"
            "   2    -10.000000  2      1.500000\n"
            "   0      5.000000  2      2.000000\n"
            "   0      3.000000  1      1.000000\n"
            "   1     -2.000000  2      0.800000\n"
            "\n"
            "  atomic number -11: no ECP\n\n"
            "  atomic number   1: no ECP\n\n");
}

TEST_F(EcpInput, LibraryWithoutTheGroup) {
  const std::vector<Atom> mol = {{11, "", 0}, {1, "", 0}};
  std::string out;
  // The steps of run() are spelled out here because the "Atoms" record has to be copied between
  // inpatm and inpecp.
  write_molecule(mol);
  testing::internal::CaptureStdout();
  qv::inpatm("Atoms", "Molecule", "HF");
  testing::internal::GetCapturedStdout();
  const auto before = atoms_record(2);
  const std::string path = write_scratch("ecp_library.txt", "$basis\n11 0\n$end\n$kinetic 11 0 $end\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(qv::inpecp(path.c_str(), "ECP", "Molecule", "Atoms"), 0);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "");
  // "Necp" is written even when there is no potential, so it can be read unconditionally, whereas
  // the "ECP" record is then absent.
  EXPECT_EQ(necp(), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(qv::disk_inquire("ECP"), 0);
  EXPECT_EQ(atoms_record(2), before);
  EXPECT_EQ(charges(), (std::vector<double>{11.0, 1.0}));
}

TEST_F(EcpInput, GroupWithoutCoresChangesNothing) {
  std::string out;
  // The return value tells whether the group was found, not whether a core was replaced: an entry
  // with ncore = 0 still gives 1, but prints nothing and stores no "ECP" record.
  ASSERT_EQ(run({{11, "", 0}, {1, "", 0}}, "$ecp set = * 11 0 0 0 $end", &out), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(necp(), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(qv::disk_inquire("ECP"), 0);
  EXPECT_EQ(charges(), (std::vector<double>{11.0, 1.0}));
  const auto a = atoms_record(2);
  EXPECT_EQ(a[ae::kEcpOrbitals], 0);
  EXPECT_EQ(a[ae::kElectrons], 5);
}

TEST_F(EcpInput, PatternsDefaultWordAndOverride) {
  // Carbon kinds by label; the default word stands for the empty label and
  // is the pattern until the first set line.
  const std::string lib =
      "$ecp default = dflt\n"
      "6 2 0 1 1.0 2 1.0\n"
      "set = A\n"
      "6 2 0 1 2.0 2 1.0\n"
      "set = X|B\n"
      "6 2 0 1 3.0 2 1.0\n"
      "set = A&B\n"
      "6 2 0 1 9.0 2 1.0\n"
      "set = C\n"
      "6 2 0 1 5.0 2 1.0\n"
      "6 2 0 1 6.0 2 1.0\n"
      "$end\n";
  // The local coefficient identifies the entry each atom received. Label B matches the second
  // alternative of X|B and gets 3.0, Q matches no pattern and stays without a potential, and the
  // 9.0 entry reaches none of the six atoms.
  ASSERT_EQ(run({{6, "", 0}, {6, "A", 0}, {6, "B", 0}, {6, "C", 0}, {6, "A&B", 0}, {6, "Q", 0}}, lib), 1);
  std::vector<qv::EcpEntry> e(6);
  qv::disk_read("ECP", 0, e.data(), 6 * 840);
  EXPECT_EQ(e[0].clocal[0], 1.0);
  EXPECT_EQ(e[1].clocal[0], 2.0);
  EXPECT_EQ(e[2].clocal[0], 3.0);
  EXPECT_EQ(e[3].clocal[0], 6.0);  // the later entry for the same atom wins
  EXPECT_EQ(e[4].clocal[0], 2.0);  // alternative 0 of "A&B" is "A"
  EXPECT_EQ(e[5].ncore, 0);
  EXPECT_EQ(necp(), (std::vector<int32_t>{5, 5}));
  EXPECT_EQ(charges(), (std::vector<double>{4, 4, 4, 4, 4, 6}));
}

TEST_F(EcpInput, CoreRemovalShellByShell) {
  // Element defaults (electrons s, p, d): Na 5 6 0, Fe 8 12 6, Kr 8 18 10,
  // Be 4 0 0, H 1 0 0. Levels 1s; 2s 2p; 3s 3p 3d; ...
  const struct {
    // rest is the part of ncore left after whole shells are taken in level order: 0 for an exact
    // fit, negative when the last shell held too many electrons, positive when the atom ran out.
    // Be with ncore = 3 goes 3, 1, -1; H with ncore = 2 stops at 1.
    int z, ncore, rest;
    int s, p, d;     // electrons left
    int rs, rp, rd;  // replaced shells
  } cases[] = {
      {11, 10, 0, 1, 0, 0, 2, 1, 0},                                 // 2 s, 2 s, 6 p
      {26, 10, 0, 4, 6, 6, 2, 1, 0}, {36, 28, 0, 2, 6, 0, 3, 2, 1},  // 1s 2s 2p 3s 3p 3d
      {26, 0, 0, 8, 12, 6, 0, 0, 0}, {4, 3, -1, 0, 0, 0, 2, 0, 0},   // the second s shell overshoots
      {1, 2, 1, 0, 0, 0, 1, 0, 0},                                   // the s electrons run out
  };
  for (const auto& c : cases) {
    write_molecule({{c.z, "", 0}});
    testing::internal::CaptureStdout();
    qv::inpatm("Atoms", "Molecule", "HF");
    testing::internal::GetCapturedStdout();
    auto a = atoms_record(1);
    const auto before = a;
    // ncecp is given an entry with only ncore set, so the removal must not depend on the terms of
    // the potential.
    qv::EcpEntry e{};
    e.ncore = c.ncore;
    EXPECT_EQ(qv::ncecp(a.data(), &e), c.rest) << c.z << " " << c.ncore;
    EXPECT_EQ(a[ae::kElectrons + 0], c.s) << c.z;
    EXPECT_EQ(a[ae::kElectrons + 1], c.p) << c.z;
    EXPECT_EQ(a[ae::kElectrons + 2], c.d) << c.z;
    EXPECT_EQ(a[ae::kEcpShells + 0], c.rs) << c.z;
    EXPECT_EQ(a[ae::kEcpShells + 1], c.rp) << c.z;
    EXPECT_EQ(a[ae::kEcpShells + 2], c.rd) << c.z;
    // Replaced orbitals move from one count to the other. Kr with ncore = 28 loses 3 s, 2 p and 1
    // d shells: 3 + 6 + 5 = 14 orbitals, two electrons each.
    const int replaced = c.rs + 3 * c.rp + 5 * c.rd;
    EXPECT_EQ(a[ae::kEcpOrbitals], replaced) << c.z;
    EXPECT_EQ(a[ae::kOrbitals], before[ae::kOrbitals] - replaced) << c.z;
  }
}

using EcpInputDeath = EcpInput;

TEST_F(EcpInputDeath, CoreRemovalThatDoesNotFitStops) {
  // These are the two nonzero remainders of the table above, -1 for Be and 1 for H; inpecp must
  // refuse both signs.
  std::string path = prepare({{4, "", 0}}, "$ecp set = * 4 3 0 0 $end");
  QV_EXPECT_STOP(qv::inpecp(path.c_str(), "ECP", "Molecule", "Atoms"), " Ncore = 3\\?");
  path = prepare({{1, "", 0}}, "$ecp set = * 1 2 0 0 $end");
  QV_EXPECT_STOP(qv::inpecp(path.c_str(), "ECP", "Molecule", "Atoms"), " Ncore = 2\\?");
}

TEST_F(EcpInputDeath, MalformedGroupStops) {
  const struct {
    const char* library;
    const char* message;
  } cases[] = {
      {"$ecp set = * 11 x 0 $end", "(^|\n) error\n"},
      {"$ecp set = * foo $end", "(^|\n) error\n"},
      {"$ecp set = * 11 10 1\n9\n1 2 1\n1 2 1\n1 2 1\n1 2 1\n1 2 1\n1 2 1\n1 2 1\n1 2 1\n1 2 1\n0\n$end",
       "error: ECP of Z = 11, line 2: 9 terms in one part \\(0 to 8\\)"},
      {"$ecp set = *\n11 10 1\n1 -1 2 1\n9 $end", "error: ECP of Z = 11, line 4: 9 terms in one part"},
      {"$ecp set = * 11 10 5 $end", "error: ECP of Z = 11, line 1: L = 5 \\(0 to 4\\)"},
      {"$ecp set = * 11 10 -1 $end", "error: ECP of Z = 11, line 1: L = -1"},
      {"$ecp set = * 11 -2 0 $end", "error: ECP of Z = 11, line 1: ncore = -2"},
      {"$ecp set = * -11 10 0 $end", "error: ECP of Z = -11, line 1: atomic number -11"},
      {"$ecp set = *\n11 10 0\n1\n-10.0 2.5 1.0\n$end", "error: ECP of Z = 11, line 4: term 1 unreadable"},
      {"$ecp set = *\n11 10 0\n2\n-10.0 2 1.0\n-1.0 2\n$end", "error: ECP of Z = 11, line 6: term 2 unreadable"},
      {"$ecp set = *\n11 10 0\n1\n-10.0 2 -1.0\n$end", "error: ECP of Z = 11, line 4: term 1: exponent not positive"},
      {"$ecp set = *\n11 10 1\n0\nx\n$end", "error: ECP of Z = 11, line 4: term count of l = 0 unreadable"},
      {"$ecp set = * 11 10 0 0\n", "error: no '\\$end' after '\\$ecp'"},
      {"$ecp set =\n", "error: 'set' in line 1: no '= word'"},
  };
  for (const auto& c : cases) {
    const std::string path = prepare({{11, "", 0}}, c.library);
    QV_EXPECT_STOP(qv::inpecp(path.c_str(), "ECP", "Molecule", "Atoms"), c.message) << c.library;
  }
  // A word of 256 characters is the shortest one past the limit of 255.
  const std::string path = prepare({{11, "", 0}}, "$ecp set = " + std::string(256, 'x') + " $end");
  QV_EXPECT_STOP(qv::inpecp(path.c_str(), "ECP", "Molecule", "Atoms"), "longer than 255 characters");
  QV_EXPECT_STOP(qv::inpecp("/nonexistent/library", "ECP", "Molecule", "Atoms"),
                 "\n error opening file '/nonexistent/library': No such file or directory\n");
}

}  // namespace
