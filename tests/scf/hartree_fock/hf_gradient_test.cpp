// The gradient rules decided before the SCF (which words have a gradient,
// level 2, direct and four-component cases, storage 2), and the stored
// road's readers refusing a two-particle record of another basis.
#include <gtest/gtest.h>

#include <vector>

#include "hf_fixture.hpp"
#include "control/theory_words.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// The program joins the method rows at start-up; this test program does so
// before its tests.
class RowsJoined : public ::testing::Environment {
  void SetUp() override { register_method_rows(); }
};
const ::testing::Environment* const kRowsJoined = ::testing::AddGlobalTestEnvironment(new RowsJoined);

TEST(HfGradientWords, StoredRoadWords) {
  for (const char* w : {"HF", "MP2", "CCSD", "CASSCF", "LMP2_N5", "CCSD4T#1", "CI(3)", "RN_HF", "CCD&MP2"})
    EXPECT_TRUE(hf_stored_gradient(w)) << w;
  // The AO bench words other than RN_HF, RN_CC02 and RN_CC0D give energies only.
  for (const char* w : {"CIS", "GSCI", "OMP2", "MP2DF", "HFF", "S_CCSD", "TCSCF", "RN_01CIS", ""})
    EXPECT_FALSE(hf_stored_gradient(w)) << w;
}

TEST(HfGradientWords, WhatNeedsNoGradientPasses) {
  for (int level : {0, -4, -5}) hf_gradient_check("GSCI", level, 1, 1, 2);
  hf_gradient_check("HF", 1, 0, 0, 0);
  hf_gradient_check("MP2", 1, 1, 0, 1);
  // Direct integrals store nothing, so the storage form does not matter.
  hf_gradient_check("HF", 1, 0, 1, 2);
}

using HfGradientWordsDeath = HfRecords;

TEST_F(HfGradientWordsDeath, RefusalsNameTheWord) {
  const struct {
    const char* word;
    int level, four, direct, storage;
    const char* line;
  } cases[] = {
      {"HF", 2, 0, 0, 0, "theory HF has no analytic Hessian \\(level 2\\)"},
      {"GSCI", 1, 0, 0, 0, "theory GSCI has no analytic gradient"},
      {"OMP2", 1, 0, 0, 0, "theory OMP2 has no analytic gradient"},
      {"MP2DF", 1, 0, 0, 0, "theory MP2DF has no analytic gradient"},
      {"HF", 1, 1, 1, 0, "theory HF has no analytic gradient with direct integrals and a four-component"},
      {"CIS", 1, 2, 0, 0, "theory CIS has no analytic gradient with excited states and a four-component"},
      {"HF", 1, 0, 0, 2, "theory HF has no analytic gradient with integral storage 2"},
  };
  for (const auto& c : cases)
    QV_EXPECT_STOP(hf_gradient_check(c.word, c.level, c.four, c.direct, c.storage), c.line);
}

// The header of an (empty) STO-3G density record read with a cc-pVDZ
// basis: every reader the routine code can choose stops naming the record.
TEST_F(HfGradientWordsDeath, ForeignTwoParticleRecordStops) {
  load(water("cc-pVDZ"));
  const int64_t counts[2] = {0, 0};
  const int32_t rest[2 + 6] = {81, 5, 0, 1, 2, 5, 6, 7};
  disk_alloc("G", sizeof counts + sizeof rest);
  disk_write("G", 0, counts, sizeof counts);
  disk_write("G", sizeof counts, rest, sizeof rest);
  disk_write("Gradient", 0, std::vector<double>(9, 0.0).data(), 72);
  for (int v_alg : {0, 1})
    QV_EXPECT_STOP(intVxDI(1e-12, "Molecule", "Basis", "G", "Gradient", 0, v_alg),
                   "'G' \\(5 shells, largest 81\\) is not of this basis");
}

TEST_F(HfRecords, DipoleWeightTermWithoutWeightsChangesNothing) {
  load(water());
  const std::vector<double> g = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  disk_write("Gradient", 0, g.data(), 72);
  ExSr(1e-12, "Molecule", "Basis", nullptr, "Gradient");
  EXPECT_EQ(record("Gradient", 9), g);
}

}  // namespace
}  // namespace qv
