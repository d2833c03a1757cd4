#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "control/runtime/arena.hpp"
#include "control/runtime/record_store.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/molecule_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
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

using MoleculeInputDeath = MoleculeInput;

TEST_F(MoleculeInputDeath, RefusesWhatIsNoMolecule) {
  QV_EXPECT_STOP(read("$molecule mult=1 cartesian 8 0 0 0 1 0 0 0.97 $end"), " illegal charge/multiplicity");
  QV_EXPECT_STOP(read("$molecule mult=5 cartesian 1 0 0 0 1 0 0 0.74 $end"), " illegal charge/multiplicity");
  QV_EXPECT_STOP(read("$molecule mult=1 cartesian 8 0 0 0 1 0 0 0.97 / mult=2 8 3 0 0 1 3 0 0.97 $end"),
                 "  illegal charge/multiplicity");
  QV_EXPECT_STOP(read("$molecule cartesian 8 0 0 0 1 0 0 0.97 1 0 0.9 0 / charge=2 8 3 0 0 $end"),
                 " charge/multiplicity\\?\\?\\?");
  QV_EXPECT_STOP(qv::mol_input("/nonexistent/deck", "molecule", 1, 0), " '/nonexistent/deck': error!");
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

}  // namespace
