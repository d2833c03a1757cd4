#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/molecule_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace {

struct ElectronCase {
  std::vector<int32_t> z;
  int charge, mult;
  int alpha, beta;
  bool legal;
};

TEST(MoleculeElectrons, CountRule) {
  const ElectronCase cases[] = {
      {{8, 1, 1}, 0, 1, 5, 5, true},   // water
      {{8, 1}, 0, 2, 5, 4, true},      // OH doublet
      {{8, 1}, 0, 1, 4, 4, false},     // OH singlet: odd parity
      {{8, 1}, 0, 0, 5, 4, true},      // lowest spin
      {{8, 1, 1}, 1, 2, 5, 4, true},   // H2O+
      {{-8, 1, 1}, 0, 1, 1, 1, true},  // ghost oxygen brings no electrons
      {{1, 1}, 0, 5, 3, -1, false},    // quintet H2: negative beta
      {{1}, 2, 1, 0, 0, false},        // more charge than electrons
      {{26}, 0, 5, 15, 11, true},      // Fe quintet
      // 2^31 electrons (charge -2^31 + 2) pass the parity test but fit no
      // 32-bit count.
      {{1, 1}, -2147483646, 1, 0, 0, false},
      {{1, 1}, -2147483646, 0, 0, 0, false},
      {{1, 1}, -2147483645, 2, 1073741824, 1073741823, true},  // 2^31 - 1 electrons
  };
  for (const auto& c : cases) {
    int32_t a = -99;
    int32_t b = -99;
    const int rc = qv::mol_ne(c.z.data(), &a, &b, c.charge, c.mult, static_cast<int>(c.z.size()));
    EXPECT_EQ(rc == 0, c.legal) << c.z.size() << " atoms, charge " << c.charge << " mult " << c.mult;
    if (c.legal) {
      EXPECT_EQ(a, c.alpha);
      EXPECT_EQ(b, c.beta);
    }
  }
}

class MoleculeInput : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::memm(nullptr, 16u << 20, 0);
    char path[] = "";
    qv::disk_open(path, -4);
  }
  void TearDown() override { qv::disk_close(); }
  static qv::MoleculeBlock* read(const std::string& deck, int print = 0) {
    FILE* f = std::tmpfile();
    std::fputs(deck.c_str(), f);
    std::fflush(f);
    const std::string name = "/proc/self/fd/" + std::to_string(fileno(f));
    qv::MoleculeBlock* m = qv::mol_input(name.c_str(), "molecule", 1, print);
    std::fclose(f);
    return m;
  }
};

TEST_F(MoleculeInput, AbsentGroupGivesNull) { EXPECT_EQ(read("$control $end"), nullptr); }

TEST_F(MoleculeInput, MultiplicityZeroBecomesTheLowestSpin) {
  qv::MoleculeBlock* m = read("$molecule mult=0 cartesian 8 0 0 0 1 0 0 0.97 $end");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->nalpha, 5);
  EXPECT_EQ(m->nbeta, 4);
  EXPECT_EQ(m->fragmult[0], 2);
  EXPECT_EQ(m->pgroup[0], 'C');
  EXPECT_EQ(m->pgroup[1], 1);
  EXPECT_EQ(m->orient[0], 1.0);
  EXPECT_EQ(m->orient[4], 1.0);
  EXPECT_EQ(m->charge[1], 1.0);
}

TEST_F(MoleculeInput, FragmentsAddUp) {
  qv::MoleculeBlock* m = read(
      "$molecule mult=3 cartesian mult=2 8 0 0 0 1 0 0 0.97 / mult=2 8 3 0 0 1 3 0 0.97 $end");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->nfrag, 2);
  EXPECT_EQ(m->nalpha, 10);
  EXPECT_EQ(m->nbeta, 8);
  EXPECT_EQ(m->fragnalpha[0] + m->fragnalpha[1], 10);
}

TEST_F(MoleculeInput, SymmetryToleranceDefaults) {
  qv::MoleculeBlock* m = read("$molecule symmetry=1 cartesian 1 0 0 0 1 0 0 0.74 $end");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->symtol, 0.01);
  EXPECT_EQ(m->pgroup[0], 'D');
  EXPECT_EQ(m->pgroup[1], -1);
}

// A charge and multiplicity after the mode word belong to the fragment;
// with one fragment they are the molecule's, in either place.
TEST_F(MoleculeInput, OneFragmentTakesItsChargeFromEitherPlace) {
  for (const char* deck : {"$molecule units=b charge=1 multiplicity=2 cartesian 8 0 0 0 1 0 0 1.8 1 1.7 0 -0.5 $end",
                           "$molecule units=b cartesian charge=1 multiplicity=2 8 0 0 0 1 0 0 1.8 1 1.7 0 -0.5 $end",
                           "$molecule units=b charge=3 cartesian charge=1 mult=2 8 0 0 0 1 0 0 1.8 1 1.7 0 -0.5 $end"}) {
    qv::MoleculeBlock* m = read(deck);
    ASSERT_NE(m, nullptr) << deck;
    EXPECT_EQ(m->fragcharge[0], 1) << deck;
    EXPECT_EQ(m->fragmult[0], 2) << deck;
    EXPECT_EQ(m->nalpha, 5) << deck;
    EXPECT_EQ(m->nbeta, 4) << deck;
  }
}

using MoleculeInputDeath = MoleculeInput;

TEST_F(MoleculeInputDeath, RefusesWhatIsNoMolecule) {
  const std::string error = "\\*\\*\\* error in '\\$molecule' : ";
  QV_EXPECT_STOP(read("$molecule mult=1 cartesian 8 0 0 0 1 0 0 0.97 $end"),
                 error + "charge = 0 leaves 9 electrons, multiplicity = 1 does not fit them");
  QV_EXPECT_STOP(read("$molecule mult=5 cartesian 1 0 0 0 1 0 0 0.74 $end"),
                 error + "charge = 0 leaves 2 electrons, multiplicity = 5 does not fit them");
  QV_EXPECT_STOP(read("$molecule mult=1 cartesian 8 0 0 0 1 0 0 0.97 / mult=2 8 3 0 0 1 3 0 0.97 $end"),
                 error + "fragment 1: charge = 0 leaves 9 electrons, multiplicity = 1 does not fit them");
  QV_EXPECT_STOP(read("$molecule cartesian 8 0 0 0 1 0 0 0.97 1 0 0.9 0 / charge=2 8 3 0 0 $end"),
                 error +
                     "the charges and multiplicities of the 2 fragments give 8 alpha and 8 beta electrons, the "
                     "molecule's charge = 0 and multiplicity = 1 \\(before the mode word\\) give 9 and 9\n");
  QV_EXPECT_STOP(qv::mol_input("/nonexistent/deck", "molecule", 1, 0), " '/nonexistent/deck': error!");
}

// What no molecule can be is refused with the atoms or the value named:
// coordinates beyond reach, atoms on top of each other (ghosts included, and
// from a Z-matrix), more electrons than 32 bits hold, and a symmetry
// tolerance or a symmetrisation that moves atoms too far.
TEST_F(MoleculeInputDeath, RefusesImpossibleGeometries) {
  const struct {
    std::string deck;
    const char* message;
  } cases[] = {
      {"$molecule charge=-2147483646 cartesian 1 0 0 0 1 0 0 0.74 $end",
       "^ charge -2147483646 leaves 2147483648 electrons, more than 2147483647\n"},
      {"$molecule mult=2 cartesian 8 0 0 0 1 0 0 1e200 $end",
       "^ atom 2: coordinate 1.88972599e\\+200 bohr lies beyond 1e\\+06 bohr\n"},
      // 1e308 angstrom is finite, in bohr it is not.
      {"$molecule mult=2 cartesian 8 0 0 0 1 1e308 0 0 $end", "^ atom 2: coordinate inf is not a finite number\n"},
      {"$molecule units=b cartesian 1 0 0 0 1 0 -1000001 0 $end",
       "^ atom 2: coordinate -1000001 bohr lies beyond 1e\\+06 bohr\n"},
      // 1e-4 angstrom = 1.890e-4 bohr.
      {"$molecule mult=2 cartesian 8 0 0 0 1 0 0 0.0001 $end",
       "^ atoms 1 and 2 lie 1.890e-04 bohr apart, closer than 0.001 bohr\n"},
      {"$molecule units=b cartesian 1 5 0 0 8 0 0 0 -8 0.0009 0 0 1 0 3 0 $end",
       "^ atoms 2 and 3 lie 9.000e-04 bohr apart, closer than 0.001 bohr\n"},
      // The first pair in atom order is named, whatever the order along the sweep.
      {"$molecule units=b cartesian 1 0 0 3 1 0 0 0 1 0 0 3.0001 1 0 0 0.0002 $end",
       "^ atoms 1 and 3 lie 1.000e-04 bohr apart, closer than 0.001 bohr\n"},
      // Z-matrix: the fourth atom at angle 0 from the second lands on it.
      {"$molecule z-matrix 8 1 1 0.96 1 1 0.96 2 104.5 8 1 0.96 2 0 3 0 $end",
       "^ atoms 2 and 4 lie 0.000e\\+00 bohr apart, closer than 0.001 bohr\n"},
      // The second atom of a Z-matrix gives the message of every later one.
      {"$molecule z-matrix 8 1 1 0 1 1 0.96 2 104.5 $end", "^ Z-matrix atom 2: distance 0 is not positive\n"},
      {"$molecule z-matrix 8 1 1 -0.96 1 1 0.96 2 104.5 $end", "^ Z-matrix atom 2: distance -0.96 is not positive\n"},
      {"$molecule z-matrix 8 1 1 0.96 1 1 0 2 104.5 $end", "^ Z-matrix atom 3: distance 0 is not positive\n"},
      // Water's O-H bonds are 1.81 bohr: a tolerance of 0.905 could close them.
      {"$molecule symmetry=1,0.91 cartesian 8 0 0 0.1173 1 0 0.7572 -0.4692 1 0 -0.7572 -0.4692 $end",
       "^ symmetry tolerance 0.91 bohr merges atoms 1 and 2, 1.809933 bohr apart\n"},
      // With 0.9 bohr water is taken as linear, its oxygen moved 0.905 bohr.
      {"$molecule symmetry=1,0.9 cartesian 8 0 0 0.1173 1 0 0.7572 -0.4692 1 0 -0.7572 -0.4692 $end",
       "^ symmetry: atom 1 moves 0.904949 bohr, more than the tolerance 0.9\n"},
      // Methane distorted by up to 0.05 bohr: the frame found moves a hydrogen 2.4 bohr.
      {"$molecule symmetry=1,0.05 cartesian 6 0.008629 0.009403 0.010380 1 0.623139 0.612694 0.609401"
       " 1 -0.620920 -0.616380 0.612374 1 -0.639193 0.628991 -0.619923 1 0.622627 -0.626401 -0.610350 $end",
       "^ symmetry: atom 4 moves 2.412925 bohr, more than the tolerance 0.05\n"},
  };
  for (const auto& c : cases) QV_EXPECT_STOP(read(c.deck), c.message) << c.deck;
}

TEST_F(MoleculeInput, SymmetryWithinItsTolerance) {
  // Water 0.004 bohr off C2v with the tolerance 0.01, and exact water with
  // 0.3 bohr: each atom moves by less than the tolerance.
  qv::MoleculeBlock* m =
      read("$molecule symmetry=1 units=b cartesian 8 0 0 0.2217 1 0 1.4309 -0.8867 1 0.004 -1.4309 -0.8867 $end");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->pgroup[0], 'C');
  EXPECT_EQ(m->pgroup[1], 2);
  EXPECT_EQ(m->pgroup[2], 'v');
  qv::arena_free(m);
  m = read("$molecule symmetry=1,0.3 cartesian 8 0 0 0.1173 1 0 0.7572 -0.4692 1 0 -0.7572 -0.4692 $end");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->pgroup[1], 2);
  qv::arena_free(m);
}

TEST_F(MoleculeInput, NucleusModel) {
  qv::MoleculeBlock* m = read("$molecule cartesian 1 0 0 0 1 0 0 0.74 $end");
  ASSERT_NE(m, nullptr);
  qv::wrmol("Molecule", m);
  qv::arena_free(m);
  testing::internal::CaptureStdout();
  qv::molnuc("Molecule", 1);
  const std::string out = testing::internal::GetCapturedStdout();
  m = qv::rdmol(0, "Molecule");
  EXPECT_EQ(m->nucmodel, 1);
  double b = 0.0;
  double c = 0.0;
  qv::anuc(&b, &c, 1, 0);
  EXPECT_EQ(m->nucexp[0], b);
  EXPECT_EQ(m->nuccoef[1], c);
  EXPECT_NEAR(c, std::pow(b / M_PI, 1.5), 1e-12 * c);
  EXPECT_NE(out.find("\n Finite nucleus model (1):\n"), std::string::npos);
  // Both hydrogens share (Z, exponent): one line.
  EXPECT_EQ(out.find(" atomic number   1:"), out.rfind(" atomic number   1:"));
}

TEST_F(MoleculeInputDeath, NucleusExponentBeyondTheDoubles) {
  qv::MoleculeBlock* m = read("$molecule cartesian 1 0 0 0 1 0 0 0.74 a=1e300 $end");
  ASSERT_NE(m, nullptr);
  qv::wrmol("Molecule", m);
  qv::arena_free(m);
  QV_EXPECT_STOP(qv::molnuc("Molecule", 1), " atom 2: nucleus exponent a = 1e\\+300 gives no finite charge density\n");
}

}  // namespace
