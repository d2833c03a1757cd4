// The groups "scf", "integral" and "dft": electron counts, defaults by
// theory, the thresholds' rules, the functional record and the records the
// SCF drivers start from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/drivers.hpp"
#include "dft/xc/functional_names.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "support/deck_file.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Drives `inpscf` on small water decks and checks the records it leaves in the store, the report
// it prints and the messages it stops with. Each case passes a deck through the control reader and
// the molecule reader, then writes by hand the basis, ECP and atom records that `inpscf` needs,
// and only then calls it. Arena and store are shared state outside the fixture, so a test that
// runs several cases must renew both between them. Results are read back by record name as raw
// bytes, which makes names, element types and counts part of what is tested.
constexpr const char* kWater = "$molecule cartesian\n 8 0 0 0.1173\n 1 0 0.7572 -0.4692\n 1 0 -0.7572 -0.4692\n$end\n";
// Nine electrons, 10 less the charge, and multiplicity 2 give 5 alpha and 4 beta electrons.
constexpr const char* kWaterCation =
    "$molecule charge=1 multiplicity=2 cartesian\n 8 0 0 0.1173\n 1 0 0.7572 -0.4692\n 1 0 -0.7572 -0.4692\n$end\n";

// One "Atoms" entry: minimal-basis orbitals, core orbitals, orbitals
// replaced by an ECP (the remaining 43 integers are not read here).
struct AtomOrbitals {
  // `prepare` copies these to places 0, 1 and 2 of the atom's 46-integer entry. All three count
  // orbitals, not electrons, so an `ecp` of 1 stands for 2 electrons.
  int32_t minimal, core, ecp;
};
// Oxygen has 1s, 2s and three 2p functions, the 1s being core. With one function per hydrogen,
// water comes to 5 + 1 + 1 = 7, the default `nbasis` below.
constexpr AtomOrbitals kO{5, 1, 0};
constexpr AtomOrbitals kH{1, 0, 0};

// Each field goes to the store as a record of its own. A test changes only the counts it is about,
// and the zeros mean no fit functions, no ECP and no second basis.
struct Basis {
  int32_t nbasis = 7;  // a minimal basis of water
  int32_t nfit = 0;
  int32_t necp = 0;
  int32_t nbasis1 = 0;
};

// gtest builds a new fixture object per test, so `SetUp` and `TearDown` bracket one test, and
// `fresh` repeats the pair inside it for tests that loop over a table.
class ScfInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // The arena takes 64 x 2^20 bytes, 64 MiB, and is set up before the store is opened.
    memm(nullptr, 64u << 20, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
  // A new arena, store and deck for the next case of a table.
  void fresh() {
    // The open store is closed before the next is opened. The last one opened is closed by gtest's
    // own call of `TearDown`, so openings and closings stay paired.
    TearDown();
    SetUp();
  }

  // Reads the control group and the molecule of the deck, writes what the
  // basis, ECP and atom readers would, then runs the reader; returns its report.
  std::string run(const std::string& deck, const std::vector<AtomOrbitals>& atoms, Basis b = {}) {
    // Preparation comes before the capture starts, so the returned text holds what `inpscf` prints
    // and nothing from the control or molecule readers. The checks that a phrase is absent rely on
    // this.
    prepare(deck, atoms, b);
    testing::internal::CaptureStdout();
    inpscf();
    return testing::internal::GetCapturedStdout();
  }
  // The same without capturing the report (for the fatal cases).
  void read(const std::string& deck, const std::vector<AtomOrbitals>& atoms) {
    // The default `Basis` applies here even to DFT decks: 7 functions and no fit functions. The
    // limits in the messages about occupations and `fraction` follow from that 7.
    prepare(deck, atoms, {});
    inpscf();
  }
  // Returns void because the ASSERT macros of gtest leave the function with a plain return. The
  // order matters: deck, control group, molecule, then the records written by hand, all before
  // `inpscf` runs.
  void prepare(const std::string& deck, const std::vector<AtomOrbitals>& atoms, Basis b) {
    ASSERT_TRUE(deck_.use(deck));
    input0_from(stdin);
    ASSERT_EQ(inpmol("Molecule", "", "molecule", 1, 0), 0);
    // Zero-filled, so the 43 integers per atom that are not set below have a defined value. Three
    // atoms make 138 integers, written as 552 bytes.
    std::vector<int32_t> entries(46 * atoms.size(), 0);
    // Entry i belongs to the i-th atom line of the deck, so `atoms` must list the atoms in the
    // order of the molecule group.
    for (size_t i = 0; i < atoms.size(); ++i) {
      entries[46 * i] = atoms[i].minimal;
      entries[46 * i + 1] = atoms[i].core;
      entries[46 * i + 2] = atoms[i].ecp;
    }
    disk_write("Atoms", 0, entries.data(), 4 * static_cast<int64_t>(entries.size()));
    disk_write("Nbasis", 0, &b.nbasis, 4);
    // This record holds two integers where its neighbours hold one, hence the 8 bytes. The second
    // is left at zero.
    const int32_t necp[2] = {b.necp, 0};
    disk_write("Necp", 0, necp, 8);
    disk_write("Nfit", 0, &b.nfit, 4);
    disk_write("Nbasis1", 0, &b.nbasis1, 4);
  }

  template <class T>
  static std::vector<T> values(const char* record, int n) {
    // The length asked for is n elements of T, 56 bytes for seven doubles. Nothing converts the
    // bytes, so T must be the type the record was written with: int32_t for counts and flags,
    // double for occupations and energies.
    std::vector<T> v(n);
    disk_read(record, 0, v.data(), n * static_cast<int64_t>(sizeof(T)));
    return v;
  }
  // Reads the record again on each call, so after `fresh` and another `run` it gives the settings
  // of the current case and not those of an earlier one.
  static rec::ScfSettings scf() { return rec::read_scf_settings(); }
  static FunctionalDescriptor functional() {
    // Left uninitialised because the read that follows fills all `sizeof f` bytes.
    FunctionalDescriptor f;
    disk_read("functional", 0, &f, sizeof f);
    return f;
  }

  // One deck file serves the whole test. `fresh` leaves it alone and the next `prepare` gives it
  // new content.
  test::DeckFile deck_{"qv_scf"};
};

const std::vector<AtomOrbitals> kWaterAtoms = {kO, kH, kH};

TEST_F(ScfInput, ClosedShellHartreeFockDefaults) {
  const std::string out = run(std::string("$control theory=hf $end\n") + kWater, kWaterAtoms);
  // 10 electrons, singlet.
  EXPECT_EQ(values<int32_t>("Na", 2), (std::vector<int32_t>{5, 5}));
  // In these pairs the first number is for the whole molecule and the second for its first
  // fragment. With a single fragment they agree; FirstFragmentCountsItsOwnAtoms has a case where
  // they differ.
  EXPECT_EQ(values<int32_t>("Nb", 2), (std::vector<int32_t>{5, 5}));
  EXPECT_EQ(values<int32_t>("Ncore", 2), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(values<int32_t>("Nactive", 2), (std::vector<int32_t>{7, 7}));
  // A singlet is both restricted and closed by default. The two flags are separate: `ttype=1` on a
  // doublet gives restricted but not closed.
  EXPECT_EQ(values<int32_t>("restrict", 1)[0], 1);
  EXPECT_EQ(values<int32_t>("closed", 1)[0], 1);
  // One value per basis function: five occupied orbitals, then zeros up to 7. `oa` and `ob` hold
  // one spin each, so a doubly occupied orbital appears as 1 in both.
  EXPECT_EQ(values<double>("oa", 7), (std::vector<double>{1, 1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(values<double>("ob", 7), (std::vector<double>{1, 1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(values<int32_t>("fitxc", 1)[0], 0);
  EXPECT_EQ(values<int32_t>("direct", 1)[0], 0);
  // `v_typ` takes its value from `storage` and `v_alg` from `routine` of the integral group, as
  // GivenScfValuesReachScfData shows with 3 and 4. Both are 1 when left out.
  EXPECT_EQ(values<int32_t>("v_typ", 1)[0], 1);
  EXPECT_EQ(values<int32_t>("v_alg", 1)[0], 1);
  EXPECT_EQ(values<int32_t>("grid", 1)[0], 0);
  EXPECT_EQ(values<int32_t>("ns_i", 1)[0], -1);
  EXPECT_EQ(values<int32_t>("ns_n", 1)[0], 3);
  EXPECT_EQ(values<int32_t>("scf_diag", 2), (std::vector<int32_t>{2, 2}));
  // No SCF has run: the gradient slot says "far from convergence" (1) and holds no threshold.
  EXPECT_EQ(values<double>("scf_Gmax", 2), (std::vector<double>{1.0, 0.0}));
  // The energies must exist and read as zero before any SCF has run, so that a reader of these
  // records finds a defined value.
  for (const char* r : {"Enn", "ET", "Ev", "EJ", "Ex", "Ec", "ESCF", "Q1"}) EXPECT_EQ(values<double>(r, 1)[0], 0.0);

  EXPECT_EQ(scf().procedure, 1);
  EXPECT_EQ(scf().iterations[0], 64);
  EXPECT_EQ(scf().iterations[1], 16);
  // `n1` is stored tripled, so the 12 is three times 4.
  EXPECT_EQ(scf().n1, 12);
  EXPECT_EQ(scf().xmax, 0.125);
  EXPECT_EQ(scf().quarter, 0.25);
  EXPECT_EQ(scf().wv, 16.0);
  EXPECT_EQ(scf().eemin, 1e-6);
  EXPECT_EQ(scf().convergence[0], 1e-6);
  EXPECT_EQ(scf().convergence[1], 1e-3);
  EXPECT_EQ(scf().cutoffs[0], 1e-10);
  EXPECT_DOUBLE_EQ(scf().cutoffs[1], 1e-8);  // 100 x 1e-10
  // 2^-16 is about 1.5e-05, the number the DFT report prints after "inv=2: v =".
  EXPECT_EQ(scf().fit_cutoffs[0], std::ldexp(1.0, -16));
  EXPECT_EQ(scf().fit_cutoffs[1], std::ldexp(1.0, -16));
  EXPECT_EQ(scf().atoms, 3);
  EXPECT_EQ(scf().na, 5);
  EXPECT_EQ(scf().nb, 5);
  EXPECT_EQ(scf().core, 1);
  EXPECT_EQ(scf().nbf, 7);
  EXPECT_EQ(scf().restricted, 1);
  EXPECT_EQ(scf().diagm, 2);
  EXPECT_EQ(scf().invert, 2);

  const FunctionalDescriptor f = functional();
  EXPECT_EQ(f.hf_frac, 1.0);
  EXPECT_EQ(f.dft_frac, 0.0);
  EXPECT_EQ(f.xcode, 0);
  EXPECT_EQ(f.rho_floor, std::ldexp(1.0, -50));
  EXPECT_EQ(f.zero[0], std::ldexp(1.0, -17));
  EXPECT_EQ(f.zero[1], std::ldexp(1.0, -14));

  // Space for the matrices: P = 7 x 8 / 2 = 28 doubles.
  double last = 0.0;
  // Offset 8 x 27 = 216 is that of the last of the 28 doubles of a packed triangle, so the read
  // reaches the end of the space each matrix needs.
  for (const char* r : {"Da", "Db", "Fa", "Fb", "D", "H0", "W", "S"}) disk_read(r, 8 * 27, &last, 8);
  // Record names are case-sensitive: "Da", read just above, is a density matrix over the basis,
  // while "da" belongs to the fit basis and must not exist when there are no fit functions.
  EXPECT_EQ(disk_inquire("da"), 0);  // no fit basis
  EXPECT_EQ(disk_inquire("ns_v"), 1);

  EXPECT_NE(out.find(" | Number of atoms                      3\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" | Number of core  orbitals             1\n"), std::string::npos);
  EXPECT_NE(out.find(" | Theoretical Method                  HF\n"), std::string::npos);
  EXPECT_NE(out.find(" | Hamiltonian: non-relativistic\n +---------------------------------------\n"),
            std::string::npos);
  // Hartree-Fock has no functional to report, so this line is absent here and present in the DFT
  // case below. The same goes for the " d0 =" line of density thresholds.
  EXPECT_EQ(out.find("Approximation"), std::string::npos);
  EXPECT_NE(out.find("\n scf: conv = 1.0e-06, 1.0e-03; iter=64,16; xmax = 0.12500; 0s; n1=12\n"
                     " cut-off for S,T,V integrals: 1.0e-10 (1.0e-08)\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find(" d0 ="), std::string::npos);
}

TEST_F(ScfInput, DftDefaultsWithAFitBasis) {
  Basis b;
  b.nfit = 20;
  const std::string out = run(std::string("$control theory=dft $end\n") + kWater, kWaterAtoms, b);
  // The record is an integer holding a character code, so the comparison is with the number of
  // 'V'. Zero means that the exchange is not fitted.
  EXPECT_EQ(values<int32_t>("fitxc", 1)[0], 'V');
  EXPECT_EQ(values<int32_t>("direct", 1)[0], 1);
  EXPECT_EQ(values<int32_t>("grid", 1)[0], 1);
  EXPECT_EQ(values<int32_t>("grid_new", 1)[0], 1);
  EXPECT_EQ(scf().procedure, 2);
  EXPECT_EQ(scf().iterations[0], 32);
  EXPECT_EQ(scf().xmax, 0.25);
  EXPECT_DOUBLE_EQ(scf().cutoffs[1], 1e-6);  // 10000 x 1e-10
  EXPECT_EQ(scf().nfit, 20);
  const FunctionalDescriptor f = functional();
  EXPECT_EQ(f.xcode, 2);
  EXPECT_EQ(f.ccode, 3);
  EXPECT_EQ(f.hf_frac, 0.0);
  double last = 0.0;
  // The offsets are those of the last elements for 20 fit functions: "fa" holds 2 x 20 doubles, so
  // its last starts at byte 312, and "d6" holds 8 x 20, so its last starts at byte 1272.
  disk_read("fa", 8 * (2 * 20 - 1), &last, 8);
  disk_read("d6", 8 * (8 * 20 - 1), &last, 8);
  disk_read("ua", 0, &last, 8);
  EXPECT_NE(out.find(" | Approximation to E(xc)             PBE\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" | Dimension of   auxiliary  basis     20\n"), std::string::npos);
  // The printed numbers are rounded powers of two: 2^-16 = 1.5e-05, 2^-17 = 7.6e-06 and 2^-14 =
  // 6.1e-05.
  EXPECT_NE(out.find(" inv=2: v = 1.5e-05\n d0 = 7.6e-06, 6.1e-05\n"), std::string::npos) << out;
}

TEST_F(ScfInput, DoubletIsUnrestrictedWithHalfOccupations) {
  run(std::string("$control theory=hf $end\n") + kWaterCation, kWaterAtoms);
  EXPECT_EQ(values<int32_t>("Na", 2), (std::vector<int32_t>{5, 5}));
  EXPECT_EQ(values<int32_t>("Nb", 2), (std::vector<int32_t>{4, 4}));
  EXPECT_EQ(values<int32_t>("restrict", 1)[0], 0);
  EXPECT_EQ(values<int32_t>("closed", 1)[0], 0);
  // The unpaired electron is shared between the spins: orbital 5 gets 0.5 in both lists. Each list
  // sums to 4.5, together the 9 electrons, although `Na` and `Nb` are 5 and 4.
  EXPECT_EQ(values<double>("oa", 7), (std::vector<double>{1, 1, 1, 1, 0.5, 0, 0}));
  EXPECT_EQ(values<double>("ob", 7), (std::vector<double>{1, 1, 1, 1, 0.5, 0, 0}));
}

TEST_F(ScfInput, EcpRemovesElectronPairsAndTtypeForcesRestricted) {
  // An ECP replacing 1 orbital of oxygen takes 2 electrons: 8 left.
  const std::vector<AtomOrbitals> atoms = {{5, 1, 1}, kH, kH};
  // The deck is the cation, so the 8 electrons left by the ECP lose one more to the charge: 7,
  // split into 4 alpha and 3 beta by multiplicity 2.
  run(std::string("$control theory=hf $end\n$scf ttype=1 $end\n") + kWaterCation, atoms);
  EXPECT_EQ(values<int32_t>("Na", 2), (std::vector<int32_t>{4, 4}));
  EXPECT_EQ(values<int32_t>("Nb", 2), (std::vector<int32_t>{3, 3}));
  EXPECT_EQ(values<int32_t>("restrict", 1)[0], 1);
  EXPECT_EQ(values<int32_t>("closed", 1)[0], 0);
  EXPECT_EQ(scf().procedure, -1);
  EXPECT_EQ(scf().iterations[0], 64);
  EXPECT_EQ(scf().ttype, 1);
}

TEST_F(ScfInput, FirstFragmentCountsItsOwnAtoms) {
  const std::string deck =
      "$control theory=hf $end\n$molecule cartesian\n 8 0 0 0.1173\n 1 0 0.7572 -0.4692\n"
      " 1 0 -0.7572 -0.4692\n /\n 1 3 0 0\n 1 3 0 0.74\n$end\n";
  // The "/" line ends the first fragment. All five atoms have 12 electrons and 5 + 4 = 9 minimal
  // orbitals; the first three have 10 and 7. `Nactive` comes out as 9 although `Nbasis` is still
  // 7, so it is summed from the "Atoms" entries.
  run(deck, {kO, kH, kH, kH, kH});
  EXPECT_EQ(values<int32_t>("Na", 2), (std::vector<int32_t>{6, 5}));
  EXPECT_EQ(values<int32_t>("Nb", 2), (std::vector<int32_t>{6, 5}));
  EXPECT_EQ(values<int32_t>("Nactive", 2), (std::vector<int32_t>{9, 7}));
}

struct SettingCase {
  const char* groups;
  const char* theory;
  // The words `nr`, `bfgs` and `diis` are stored as 2, 1 and -1. Procedure 2 starts from 32
  // iterations and the others from 64. Turning off the exchange fit moves theory dft from 2 to 1,
  // while giving `iterations=5` changes the count and keeps the procedure. An iteration count of
  // -1 means the default.
  int32_t procedure, iterations;
  // `e` and `d` are the energy and density convergence. With only the energy given, 1e-8 leads to
  // max(1e-5, 1e-3) = 1e-3, and 1e-5 leads to max(1e-2, 1e-3) = 1e-2. Values that are too small
  // are raised to 1e-12, as the row with 1e-14 and 1e-20 shows.
  double e, d, c0, c1;
};

TEST_F(ScfInput, ThresholdsAndProcedures) {
  // A single `cutij` sets the second cut-off to F times the first: 1e-12 gives 1e-10 for HF and
  // 1e-8 for DFT. The first is raised to at least 1e-15 before that, so 1e-16 ends as 1e-15 and
  // 1e-13, but a plain 0 stays 0 for both. In the four rows that give a second value, it is kept
  // and the first is expected to be 1e-10.
  const SettingCase cases[] = {
      // convergence: given energy only -> density max(1000 e, 1e-3)
      {"$scf convergence=1e-8 $end", "hf", 1, 64, 1e-8, 1e-3, 1e-10, 1e-8},
      {"$scf convergence=1e-5 $end", "hf", 1, 64, 1e-5, 1e-2, 1e-10, 1e-8},
      {"$scf convergence=1e-14 1e-20 $end", "hf", 1, 64, 1e-12, 1e-12, 1e-10, 1e-8},
      {"$scf convergence=1e-7 1e-4 $end", "hf", 1, 64, 1e-7, 1e-4, 1e-10, 1e-8},
      // procedure words
      {"$scf procedure=nr $end", "hf", 2, 32, 1e-6, 1e-3, 1e-10, 1e-8},
      {"$scf procedure=diis iterations=-1 20 $end", "hf", -1, 64, 1e-6, 1e-3, 1e-10, 1e-8},
      {"$scf procedure=bfgs $end", "dft", 1, 64, 1e-6, 1e-3, 1e-10, 1e-6},
      {"$scf fitxc=0 $end", "dft", 1, 64, 1e-6, 1e-3, 1e-10, 1e-6},
      {"$scf iterations=5 $end", "dft", 2, 5, 1e-6, 1e-3, 1e-10, 1e-6},
      {"", "ridft", 1, 64, 1e-6, 1e-3, 1e-10, 1e-6},
      // integral cut-offs, F = 100 (HF) or 10000 (DFT)
      {"$integral cutij=1e-12 $end", "dft", 2, 32, 1e-6, 1e-3, 1e-12, 1e-8},
      {"$integral cutij=1e-12 $end", "hf", 1, 64, 1e-6, 1e-3, 1e-12, 1e-10},
      {"$integral cutij=1e-12 1e-9 $end", "hf", 1, 64, 1e-6, 1e-3, 1e-10, 1e-9},
      {"$integral cutij=0 $end", "hf", 1, 64, 1e-6, 1e-3, 0, 0},
      {"$integral cutij=0 1e-6 $end", "hf", 1, 64, 1e-6, 1e-3, 1e-10, 1e-6},
      {"$integral cutij=1e-16 $end", "hf", 1, 64, 1e-6, 1e-3, 1e-15, 1e-13},
      {"$integral cutij=1e-16 1e-8 $end", "hf", 1, 64, 1e-6, 1e-3, 1e-10, 1e-8},
      {"$integral cutij=-1 1e-7 $end", "hf", 1, 64, 1e-6, 1e-3, 1e-10, 1e-7},
  };
  for (const SettingCase& c : cases) {
    // Each row gets its own store, so a value checked below cannot be a leftover of the row
    // before.
    fresh();
    run(std::string("$control theory=") + c.theory + " $end\n" + c.groups + "\n" + kWater, kWaterAtoms);
    EXPECT_EQ(scf().procedure, c.procedure) << c.groups << c.theory;
    EXPECT_EQ(scf().iterations[0], c.iterations) << c.groups << c.theory;
    // Derived thresholds such as 1000 x 1e-5 can differ from the decimal literal in the last bits,
    // so they are compared within a few units in the last place and not bit for bit.
    EXPECT_DOUBLE_EQ(scf().convergence[0], c.e) << c.groups << c.theory;
    EXPECT_DOUBLE_EQ(scf().convergence[1], c.d) << c.groups << c.theory;
    EXPECT_DOUBLE_EQ(scf().cutoffs[0], c.c0) << c.groups << c.theory;
    EXPECT_DOUBLE_EQ(scf().cutoffs[1], c.c1) << c.groups << c.theory;
  }
}

TEST_F(ScfInput, GivenScfValuesReachScfData) {
  run(std::string("$control theory=hf $end\n"
                  "$scf restrict=0 temperature=0.01 fraction=0.5 wv=8 aw=0.3 mab=2 3 eemin=1e-5 n1=1 xmax=0.5\n"
                  " diagm=1 d1small=7 occupation=2 2 2 2 1 1 $end\n"
                  "$integral vcut=1e-6 invert=0 storage=3 routine=4 direct=5 $end\n") +
          kWater,
      kWaterAtoms);
  EXPECT_EQ(scf().temperature, 0.01);
  EXPECT_EQ(scf().fraction, 0.5);
  EXPECT_EQ(scf().wv, 8.0);
  EXPECT_EQ(scf().aw, 0.3);
  EXPECT_EQ(scf().mab[0], 2);
  EXPECT_EQ(scf().mab[1], 3);
  EXPECT_EQ(scf().eemin, 1e-5);
  // The given 1 is raised to 2 before it is tripled, which makes 6 the smallest value stored.
  EXPECT_EQ(scf().n1, 6);  // 3 max(1, 2)
  EXPECT_EQ(scf().xmax, 0.5);
  EXPECT_EQ(scf().diagm, 1);
  // Given as 7 and stored as 1: the setting is kept as a flag, not as a number.
  EXPECT_EQ(scf().d1small, 1);
  EXPECT_EQ(scf().invert, 0);
  // The single `vcut` of the deck fills both fit cut-offs, without the factor that separates the
  // two integral cut-offs.
  EXPECT_EQ(scf().fit_cutoffs[0], 1e-6);
  EXPECT_EQ(scf().fit_cutoffs[1], 1e-6);
  EXPECT_EQ(scf().restricted, 0);
  // The molecule is still a singlet with 5 electrons of each spin, but `restrict=0` takes away the
  // closed flag too.
  EXPECT_EQ(values<int32_t>("closed", 1)[0], 0);
  EXPECT_EQ(values<int32_t>("direct", 1)[0], 5);
  EXPECT_EQ(values<int32_t>("v_typ", 1)[0], 3);
  EXPECT_EQ(values<int32_t>("v_alg", 1)[0], 4);
  // The deck gives occupations of spatial orbitals, 2 2 2 2 1 1, which sum to 10 electrons. Each
  // is halved for one spin, and the seventh orbital, not given, is empty.
  EXPECT_EQ(values<double>("oa", 7), (std::vector<double>{1, 1, 1, 1, 0.5, 0.5, 0}));
}

TEST_F(ScfInput, InvertLeftOutOrGiven) {
  // Left out, invert is the default 2 on every path; given, it is the value
  // given, on the in-memory path only 0 (its exact fit; the refusals are in
  // FatalInputStops).
  const struct {
    const char* integral;
    // Here -1 is an ordinary value and comes back as -1, unlike in `iterations`, `convergence` or
    // `cutij`, where it asks for the default.
    int32_t invert;
  } cases[] = {{"direct=-2047", 2},
               {"direct=-2047 invert=0", 0},
               {"direct=0", 2},
               {"direct=0 invert=2", 2},
               {"direct=0 invert=-1", -1}};
  for (const auto& c : cases) {
    fresh();
    run(std::string("$control theory=cisd $end\n$integral ") + c.integral + " $end\n" + kWater, kWaterAtoms);
    EXPECT_EQ(scf().invert, c.invert) << c.integral;
  }
}

struct ZeroCase {
  const char* theory;
  const char* dft;
  // Compared exactly in the test: the defaults are powers of two, which a double holds without
  // rounding, and given values are stored as read.
  double z0, z1;
};

TEST_F(ScfInput, DensityThresholdsByTheoryAndExchange) {
  // A single `zero` replaces the first threshold and leaves the second at its default. For the
  // second, -1 also means the default, while 0 is taken as given. The blyp, olyp and b3lyp rows
  // expect twice the defaults of the plain dft row, and dft_n4 has a pair of its own, with 0 as
  // the second.
  const ZeroCase cases[] = {
      {"dft", "", std::ldexp(1.0, -17), std::ldexp(1.0, -14)},
      {"dft", "functional=blyp", std::ldexp(1.0, -16), std::ldexp(1.0, -13)},
      {"dft", "functional=olyp", std::ldexp(1.0, -16), std::ldexp(1.0, -13)},
      {"ridft", "functional=b3lyp", std::ldexp(1.0, -16), std::ldexp(1.0, -13)},
      {"dft_n4", "", std::ldexp(1.0, -24), 0.0},
      {"dft", "zero=1e-10", 1e-10, std::ldexp(1.0, -14)},
      {"dft", "zero=1e-5 -1", 1e-5, std::ldexp(1.0, -14)},
      {"dft", "zero=1e-5 0", 1e-5, 0.0},
  };
  for (const ZeroCase& c : cases) {
    fresh();
    run(std::string("$control theory=") + c.theory + " $end\n$dft " + c.dft + " $end\n" + kWater, kWaterAtoms);
    const FunctionalDescriptor f = functional();
    EXPECT_EQ(f.zero[0], c.z0) << c.theory << " " << c.dft;
    EXPECT_EQ(f.zero[1], c.z1) << c.theory << " " << c.dft;
  }
}

TEST_F(ScfInput, FunctionalDefaultsAndGroupValues) {
  run(std::string("$control theory=ridft $end\n") + kWater, kWaterAtoms);
  FunctionalDescriptor f = functional();
  // With no functional named, ridft starts from a hybrid with a quarter of exact exchange, where
  // theory dft starts from one with none.
  EXPECT_EQ(f.xcode, 12);
  EXPECT_EQ(f.hf_frac, 0.25);
  fresh();
  const std::string out =
      run(std::string("$control theory=dft $end\n$dft functional=vgga p=0.5 n=2 3 4 $end\n") + kWater, kWaterAtoms);
  f = functional();
  EXPECT_EQ(f.xcode, 128);
  EXPECT_EQ(f.p[0], 0.5);
  // The three sizes multiply, and two more parameters are added: 26, which fits the limit of 32
  // that FatalInputStops tests.
  EXPECT_EQ(f.nvgga, 2 * 3 * 4 + 2);
  EXPECT_NE(out.find(" | Approximation to E(xc)            VGGA\n"), std::string::npos) << out;
  fresh();
  // A word of no Kohn-Sham SCF keeps a named functional but never fits its exchange.
  run(std::string("$control theory=rimp2df $end\n$dft functional=pbe $end\n") + kWater, kWaterAtoms);
  EXPECT_EQ(values<int32_t>("fitxc", 1)[0], 0);
  EXPECT_EQ(functional().xcode, 2);
}

TEST_F(ScfInput, RelativisticLevelsAndSecondBasisAreReported) {
  Basis b;
  b.nbasis1 = 11;
  const std::string out = run(std::string("$control theory=ccd&mp2 four=1 $end\n") + kWater, kWaterAtoms, b);
  EXPECT_NE(out.find(" | dimension of wavefunction basis     11\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" | Hamiltonian: scalar-relativistic\n | Speed of Light = 137.0359895000\n"), std::string::npos)
      << out;
  fresh();
  const std::string four = run(std::string("$control theory=hf four=2 $end\n") + kWater, kWaterAtoms);
  EXPECT_NE(four.find(" | Hamiltonian: Dirac-Coulomb\n"), std::string::npos) << four;
  // Four-component matrices: twice (D, H0 four times) the packed size.
  double last = 0.0;
  // Offsets of the last doubles again: 2 x 28 = 56 for "Da", so byte 440, and 4 x 28 = 112 for
  // "H0", so byte 888.
  disk_read("Da", 8 * (2 * 28 - 1), &last, 8);
  disk_read("H0", 8 * (4 * 28 - 1), &last, 8);
}

TEST_F(ScfInput, FatalInputStops) {
  // The expected messages are regular expressions, hence the escaped stars, dollar signs and
  // brackets. Words from the deck appear in upper case in them, as PBE7 for pbe7.
  const std::string hf = "$control theory=hf $end\n";
  const std::string dft = "$control theory=dft $end\n";
  // A word that reads no "$dft" refuses the group before its names are read.
  QV_EXPECT_STOP(read(hf + "$dft functional=pbe7 $end\n" + kWater, kWaterAtoms),
                 "\\*\\*\\* error in '\\$dft' : theory HF takes no functional: \\$dft is read by the Kohn-Sham words "
                 "\\(DFT, TDDFT, RIDFT, .*\\), by MP2DF, .* and by the model words\n");
  QV_EXPECT_STOP(read(dft + "$dft functional=pbe7 $end\n" + kWater, kWaterAtoms),
                 "\\*\\*\\* error in '\\$dft' : functional = PBE7 is no name of the table.*; allowed HF, S, .*, VT2\n");
  QV_EXPECT_STOP(read(dft + "$dft functional=pbe0 $end\n" + kWater, kWaterAtoms),
                 "functional = PBE0 is no name of the table.* \\(PBE0 is functional PBE1\\); allowed HF, ");
  QV_EXPECT_STOP(read("$control theory=dft $end\n$dft functional=b3lyp $end\n" + std::string(kWater), kWaterAtoms),
                 "functional 'B3LYP' has exact exchange: not with theory DFT; theories RIDFT, DFT_N4 run hybrids\n");
  // The open-shell singlet model evaluates the functional alone: exact
  // exchange, or the HF default without "$dft", would be dropped unseen.
  for (const char* f : {"b3lyp", "hf"})
    QV_EXPECT_STOP(read("$control theory=osdft $end\n$dft functional=" + std::string(f) + " $end\n" + kWater, kWaterAtoms),
                   "has exact exchange: not with theory OSDFT");
  // The same theory without a functional group gets a message of its own, which asks for a name
  // instead of blaming the exact exchange of a default the user never typed.
  QV_EXPECT_STOP(read("$control theory=osdft $end\n" + std::string(kWater), kWaterAtoms),
                 "\\*\\*\\* error in '\\$dft' : theory OSDFT needs functional = NAME, a functional without exact exchange");
  QV_EXPECT_STOP(read(hf + "$scf procedure=sd $end\n" + kWater, kWaterAtoms), "unknown procedure 'SD'");
  // A word of 64 characters fails while the value is being read, so the message names the variable
  // and not an unknown procedure. The functional name below behaves the same way.
  QV_EXPECT_STOP(read(hf + "$scf procedure=" + std::string(64, 'x') + " $end\n" + kWater, kWaterAtoms),
                 "\\*\\*\\* error in '\\$scf' reading variable 'procedure'");
  QV_EXPECT_STOP(read(dft + "$dft functional=" + std::string(64, 'x') + " $end\n" + kWater, kWaterAtoms),
                 "\\*\\*\\* error in '\\$dft' reading variable 'functional'");
  QV_EXPECT_STOP(read(hf + "$integral cutx=1 $end\n" + kWater, kWaterAtoms), "unknown name cutx");
  // Integral and fit cut-offs are fractions (the integral ones -1 by default).
  QV_EXPECT_STOP(read(hf + "$integral cutij=1e10 $end\n" + kWater, kWaterAtoms),
                 "\\*\\*\\* error in '\\$integral' : cutij\\(1\\) = 1e10; allowed 0 <= cutij < 1, or -1 \\(the default\\)\n");
  // The fit cut-offs have no -1 for the default, unlike `cutij`, so the allowed range in this
  // message leaves it out. The index shows that the second value is checked too.
  QV_EXPECT_STOP(read(hf + "$integral vcut=1e-5 -1 $end\n" + kWater, kWaterAtoms),
                 "\\*\\*\\* error in '\\$integral' : vcut\\(2\\) = -1; allowed 0 <= vcut < 1\n");
  // The in-memory path fits exactly: a given invert=2 (the default path's
  // shift) is told from the key left out and refused.
  QV_EXPECT_STOP(read(hf + "$integral direct=-2047 invert=2 $end\n" + kWater, kWaterAtoms),
                 "\\*\\*\\* error in '\\$integral' : invert = 2 is not used by the in-memory path "
                 "\\(\"\\$integral direct=-2047\"\\): its fit is the exact one \\(invert=0\\)\n");
  // A spatial orbital holds 0 to 2 electrons; the smearing width is no
  // negative; the smeared electrons, 10 less the fraction, lie between none
  // and the 2 x 7 the basis holds.
  const char* const refused[][2] = {
      {"occupation(5)=3", "occupation\\(5\\) = 3; allowed 0 <= occupation <= 2\n"},
      {"occupation(2)=-0.5", "occupation\\(2\\) = -0.5; allowed 0 <= occupation <= 2\n"},
      {"occupation(7)=2.0000001", "occupation\\(7\\) = 2.0000001; allowed 0 <= occupation <= 2\n"},
      {"temperature=-0.001", "temperature = -0.001; allowed temperature >= 0\n"},
      {"fraction=10.5", "fraction = 10.5; allowed -4 <= fraction <= 10 \\(of 10 electrons in 7 functions\\)\n"},
      {"fraction=-4.5", "fraction = -4.5; allowed -4 <= fraction <= 10"},
      {"convergence=2", "convergence\\(1\\) = 2; allowed 0 <= convergence < 1, or -1 \\(the default\\)\n"},
      {"convergence=1e-8,-2", "convergence\\(2\\) = -2; allowed"},
      {"iterations=-2", "iterations\\(1\\) = -2; allowed iterations >= 0, or -1 \\(the default\\)\n"},
      {"xmax=0", "xmax = 0; allowed xmax > 0\n"},
      {"eemin=-1e-6", "eemin = -1e-6; allowed eemin >= 0\n"},
  };
  // Each pair holds the setting and the message expected for it. For `fraction`, 10.5 would leave
  // -0.5 electrons and -4.5 would make 14.5, more than the 14 that seven functions hold.
  for (const auto& c : refused)
    QV_EXPECT_STOP(read(hf + "$scf " + c[0] + " $end\n" + kWater, kWaterAtoms),
                   std::string("\\*\\*\\* error in '\\$scf' : ") + c[1])
        << c[0];
  // n1 is stored tripled: the largest value whose triple fits 32 bits is taken.
  QV_EXPECT_STOP(read(hf + "$scf n1=715827883 $end\n" + kWater, kWaterAtoms),
                 "\\*\\*\\* error in '\\$scf' : n1 = 715827883 is too large \\(at most 715827882\\)\n");
  // The limit is 2147483647 / 3 rounded down: 3 x 715827882 = 2147483646 still fits, and one more
  // gives 2147483649. This value is the largest a 32-bit integer takes, so its triple is far out
  // of range.
  QV_EXPECT_STOP(read(hf + "$scf n1=2147483647 $end\n" + kWater, kWaterAtoms), "n1 = 2147483647 is too large");
  // Density thresholds: a given first one must be positive.
  QV_EXPECT_STOP(read(dft + "$dft zero=0 $end\n" + kWater, kWaterAtoms),
                 "\n dft: zero = 0: the first density threshold must be positive\n");
  // The first density threshold has no -1 for the default, although the second accepts it.
  QV_EXPECT_STOP(read(dft + "$dft zero=-1 1e-3 $end\n" + kWater, kWaterAtoms),
                 "dft: zero = -1: the first density threshold must be positive");
  // Sizes of the parametrised forms: 1 to 8 powers per variable, at most 32 parameters.
  QV_EXPECT_STOP(read(dft + "$dft functional=vgga n=2 9 1 $end\n" + kWater, kWaterAtoms),
                 "\n dft: n\\(2\\) = 9 must lie between 1 and 8\n");
  QV_EXPECT_STOP(read(dft + "$dft functional=vgga n=2 2 0 $end\n" + kWater, kWaterAtoms),
                 "dft: n\\(3\\) = 0 must lie between 1 and 8");
  QV_EXPECT_STOP(read(dft + "$dft functional=vgga#1 n=3 5 7 $end\n" + kWater, kWaterAtoms),
                 "dft: n gives 114 parameters, more than the 32 of p");
  QV_EXPECT_STOP(read(dft + "$dft functional=vt2 n=0 3 $end\n" + kWater, kWaterAtoms),
                 "dft: n\\(1\\) = 0 must lie between 1 and 8");
  // A malformed suffix is an unknown name, as is a damping length of 0.
  QV_EXPECT_STOP(read(dft + "$dft functional=pbevv(0.01x) $end\n" + kWater, kWaterAtoms),
                 "functional = PBEVV\\(0.01X\\) is no name of the table");
  // The bracket starts with the letter o instead of a zero, so it is not a number and the whole
  // word is looked up as a name.
  QV_EXPECT_STOP(read(dft + "$dft functional=pbe1(o.3) $end\n" + kWater, kWaterAtoms),
                 "functional = PBE1\\(O.3\\) is no name of the table");
  QV_EXPECT_STOP(read(dft + "$dft functional=lpbevv2a3(0) $end\n" + kWater, kWaterAtoms),
                 "functional = LPBEVV2A3\\(0\\) is no name of the table");
  // More electrons replaced by the ECP than the molecule has.
  QV_EXPECT_STOP(read(hf + kWater, {{5, 1, 6}, kH, kH}),
                 "\\*\\*\\* error in '\\$molecule' : -2 electrons outside the ECP cores, multiplicity = 1 does not fit them");
}

}  // namespace
}  // namespace qv
