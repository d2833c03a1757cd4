// The functional-name table: codes, weights and parameters of every name,
// the suffix forms, and the fields that come from the input group.
#include "dft/xc/functional_names.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>

namespace qv {
namespace {

// A descriptor as the reader leaves it before the name is resolved.
FunctionalDescriptor input_descriptor() {
  // Everything starts at zero, and the three fields set afterwards get non-zero marks so that the
  // table test can tell whether xcname overwrote them.
  FunctionalDescriptor f{};
  f.rho_floor = kRhoFloor;
  f.zero[0] = -1.0;
  f.zero[1] = -1.0;
  return f;
}

// The rows below are filled by position, so the order of these members is the order of the
// columns: inserting or moving one silently shifts values between fields of compatible type.
struct FormCase {
  const char* name;
  int xcode, ccode, level;
  double hf, dft;
  int c6_type, c6_variant, c6_kernel, c6_local;
};

// Every name of the table with its exchange and correlation codes, level,
// exact-exchange share and DFT-exchange factor, and C6 model fields.
TEST(Xcname, EveryNameSetsItsCodesAndWeights) {
  // In the plain hybrids the two weights add up to 1, as in 0.25 and 0.75 for PBE1. The attenuated
  // names carry 1 and 1 instead. Some names share a whole row, such as LPBEVV2A4C and LPBEVVV;
  // those two differ only in a C6 parameter, which the suffix test compares.
  const FormCase cases[] = {
      {"HF", 0, 0, 0, 1, 0, 0, 0, 0, 0},           {"S", 1, 0, 0, 0, 1, 0, 0, 0, 0},
      {"S_1", 1, 0, 0, 0, 1, 0, 0, 0, 0},          {"S_2", 1, 0, 0, 0, 1, 0, 0, 0, 0},
      {"LSD", 1, 1, 0, 0, 1, 0, 0, 0, 0},          {"VWN", 1, 2, 0, 0, 1, 0, 0, 0, 0},
      {"VWN5", 1, 8, 0, 0, 1, 0, 0, 0, 0},         {"B", 8, 0, 1, 0, 1, 0, 0, 0, 0},
      {"A", 13, 0, 1, 0, 1, 0, 0, 0, 0},           {"BLYP", 8, 4, 1, 0, 1, 0, 0, 0, 0},
      {"SLYP0", 1, 9, 0, 0, 1, 0, 0, 0, 0},        {"OLYP", 10, 4, 1, 0, 1, 0, 0, 0, 0},
      {"PBEX0C", 2, 0, 1, 0, 1, 0, 0, 0, 0},       {"PBE", 2, 3, 1, 0, 1, 0, 0, 0, 0},
      {"PBE_1", 2, 3, 1, 0, 1, 0, 0, 0, 0},        {"PBE_2", 2, 3, 1, 0, 1, 0, 0, 0, 0},
      {"MPBE", 4, 3, 1, 0, 1, 0, 0, 0, 0},         {"BPBE", 9, 3, 1, 0, 1, 0, 0, 0, 0},
      {"RPW86PBE", 5, 3, 1, 0, 1, 0, 0, 0, 0},     {"RPW86PBEVV", 5, 3, 1, 0, 1, 3, 0, 0, 0},
      {"RPW86PBEVV2", 5, 3, 1, 0, 1, 2, 0, 0, 0},  {"RPW86PBEVV2A", 5, 3, 1, 0, 1, 2, 1, 1, 0},
      {"RPW86PBEVV1", 5, 3, 1, 0, 1, 1, 0, 0, 1},  {"PBE1", 12, 3, 1, 0.25, 0.75, 0, 0, 0, 0},
      {"PBE1_1", 2, 3, 1, 0.25, 0.75, 0, 0, 0, 0}, {"PBE1_2", 2, 3, 1, 0.25, 0.75, 0, 0, 0, 0},
      {"AS(3)", 16, 0, 0, 1, 1, 0, 0, 0, 0},       {"ASPBE", 16, 3, 1, 1, 1, 0, 0, 0, 0},
      {"LPBE", 32, 3, 1, 1, 1, 0, 0, 0, 0},        {"LRPBE", 33, 3, 1, 1, 1, 0, 0, 0, 0},
      {"APBE", 17, 3, 1, 1, 1, 0, 0, 0, 0},        {"A1PBE", 18, 3, 1, 1, 1, 0, 0, 0, 0},
      {"PBEVV", 2, 3, 1, 0, 1, 3, 0, 0, 0},        {"LPBEVV", 32, 3, 1, 1, 1, 3, 0, 0, 0},
      {"LPBEVV2", 32, 3, 1, 1, 1, 2, 0, 0, 0},     {"LPBEVV2A", 32, 3, 1, 1, 1, 2, 1, 1, 0},
      {"LPBEVV2AC", 32, 3, 1, 1, 1, 2, 2, 1, 0},   {"LPBEVV2A1", 32, 3, 1, 1, 1, 2, 1, 2, 0},
      {"LPBEVV2A3", 32, 3, 1, 1, 1, 2, 1, 3, 0},   {"LPBEVV2A4", 32, 3, 1, 1, 1, 4, 1, 4, 0},
      {"LPBEVVV0", 32, 3, 1, 1, 1, 4, 1, 4, 0},    {"LPBEVV2A4C", 32, 3, 1, 1, 1, 4, 2, 4, 0},
      {"LPBEVVV", 32, 3, 1, 1, 1, 4, 2, 4, 0},     {"LPBEVV1", 32, 3, 1, 1, 1, 1, 0, 0, 1},
      {"LPBEVV2E", 32, 3, 1, 1, 1, 2, 1, 8, 0},    {"HF6", 0, 0, 0, 1, 0, 1, 0, 0, 0},
      {"HFLSD", 0, 1, 0, 1, 0, 0, 0, 0, 0},        {"HFPBE", 0, 3, 1, 1, 0, 0, 0, 0, 0},
      {"B2PBE", 8, 5, 1, 0.2, 0.8, 0, 0, 0, 0},    {"B3PBE", 8, 5, 1, 0.2, 0.8, 0, 0, 0, 0},
      {"HFLYP", 0, 4, 1, 1, 0, 0, 0, 0, 0},        {"B1LYP", 8, 6, 1, 0.2, 0.8, 0, 0, 0, 0},
      {"B2LYP", 8, 6, 1, 0.2, 0.8, 0, 0, 0, 0},    {"B3LYP", 8, 6, 1, 0.2, 0.8, 0, 0, 0, 0},
      {"B3LYP_PW", 8, 7, 1, 0.2, 0.8, 0, 0, 0, 0}, {"VGGA", 128, 0, 1, 0, 1, 0, 0, 0, 0},
      {"VGGA#1", 128, 0, 1, 0, 1, 0, 0, 0, 0},     {"VT2", 128, 0, 2, 0, 1, 0, 0, 0, 0},
  };
  for (const FormCase& c : cases) {
    // A fresh descriptor for each name keeps a field that one name fails to set from passing on
    // the value left by the name before.
    FunctionalDescriptor f = input_descriptor();
    ASSERT_EQ(xcname(&f, c.name), 0) << c.name;
    EXPECT_EQ(f.xcode, c.xcode) << c.name;
    EXPECT_EQ(f.ccode, c.ccode) << c.name;
    EXPECT_EQ(f.level, c.level) << c.name;
    EXPECT_DOUBLE_EQ(f.hf_frac, c.hf) << c.name;
    EXPECT_DOUBLE_EQ(f.dft_frac, c.dft) << c.name;
    EXPECT_EQ(f.c6_type, c.c6_type) << c.name;
    EXPECT_EQ(f.c6_variant, c.c6_variant) << c.name;
    EXPECT_EQ(f.c6_kernel, c.c6_kernel) << c.name;
    EXPECT_EQ(f.c6_local, c.c6_local) << c.name;
    EXPECT_EQ(f.vgga, c.xcode == 128 ? 1 : 0) << c.name;
    // The reader's fields stay as they were.
    EXPECT_EQ(f.zero[0], -1.0) << c.name;
    // The literal is written out instead of kRhoFloor, so the test also notices a change of the
    // constant.
    EXPECT_EQ(f.rho_floor, 8.881784197001252e-16) << c.name;
  }
}

TEST(Xcname, UnknownNamesAreRefused) {
  // The refusals cover an empty name, lower case, a suffix on a name that takes none such as
  // PBE(0.3), and unknown endings. Matching is therefore exact and case-sensitive.
  for (const char* name : {"", "PBE0", "pbe", "AS", "PBE(0.3)", "B3LYP(1)", "VGGA#2", "RPW86PBEVV3", "LPBEVVX"}) {
    FunctionalDescriptor f = input_descriptor();
    // A refused name still changes the descriptor: level becomes -1 and the weights go to 0 and 1.
    // The mark 77 shows that the exchange code, in contrast, keeps its earlier value, so callers
    // must look at the return value or level and not at xcode.
    f.xcode = 77;
    EXPECT_EQ(xcname(&f, name), -1) << name;
    EXPECT_EQ(f.level, -1) << name;
    EXPECT_EQ(f.xcode, 77) << name;  // codes are set by a known name only
    EXPECT_EQ(f.hf_frac, 0.0) << name;
    EXPECT_EQ(f.dft_frac, 1.0) << name;
  }
}

TEST(Xcname, Pbe0SuffixSetsTheShareAndKappa) {
  FunctionalDescriptor f = input_descriptor();
  // The first number is the exact-exchange share and the DFT factor follows as 1 - 0.3 = 0.7. The
  // second number goes to p[0], which falls back to 0.804 when it is absent.
  ASSERT_EQ(xcname(&f, "PBE1(0.3)"), 0);
  EXPECT_DOUBLE_EQ(f.hf_frac, 0.3);
  EXPECT_DOUBLE_EQ(f.dft_frac, 0.7);
  EXPECT_EQ(f.p[0], 0.804);
  f = input_descriptor();
  ASSERT_EQ(xcname(&f, "PBE1( 0.3 , 0.9)"), 0);
  EXPECT_DOUBLE_EQ(f.hf_frac, 0.3);
  EXPECT_DOUBLE_EQ(f.dft_frac, 0.7);
  EXPECT_EQ(f.p[0], 0.9);
  // A suffix cut short keeps the defaults of the numbers it lacks.
  f = input_descriptor();
  ASSERT_EQ(xcname(&f, "PBE1(0.3"), 0);
  EXPECT_DOUBLE_EQ(f.hf_frac, 0.3);
  EXPECT_EQ(f.p[0], 0.804);
}

// A suffix is numbers separated by commas, with blanks and one closing
// parenthesis: anything else would be read in part and is refused whole, and
// so is a number beyond double precision.
TEST(Xcname, MalformedSuffixesAreRefused) {
  // The list mixes stray letters, empty places between commas, blanks used as separators, a second
  // parenthesis, trailing text and more numbers than the name takes. INF, hexadecimal and a bare
  // exponent are there because the C library's strtod would accept them, or part of them. 1E400
  // overflows a double, and 1E-320 lies below the smallest normal one.
  for (const char* name : {"PBEVV(0.01x)", "PBE1(O.3)", "PBE1(x", "PBE1(0.3,)", "PBE1(,0.9)", "PBE1(0.3 0.9)",
                           "PBE1(0.3))", "PBE1(0.3)X", "AS(2,3)", "AS(INF)", "PBE1(0X1P-2)", "AS(1.5E)",
                           "RPW86PBEVV2A(0.01;5)", "LPBEVV2A4C(1,2,3,4,5,6)", "PBE1(1E400)", "PBE1(0.3,1E-320)", "AS(-1E999)"}) {
    FunctionalDescriptor f = input_descriptor();
    EXPECT_EQ(xcname(&f, name), -1) << name;
    EXPECT_EQ(f.level, -1) << name;
  }
  // These mark the other side of the rule: blanks after the parenthesis, a plus sign, an exponent
  // and a leading point are accepted. Empty parentheses give the defaults, although an empty place
  // beside a comma is refused.
  const struct {
    const char* name;
    double hf, p1;
  } good[] = {{"PBE1( 0.3 , 0.9 ) ", 0.3, 0.9}, {"PBE1(+3E-1,.9)", 0.3, 0.9}, {"PBE1()", 0.25, 0.804}};
  for (const auto& c : good) {
    FunctionalDescriptor f = input_descriptor();
    ASSERT_EQ(xcname(&f, c.name), 0) << c.name;
    EXPECT_DOUBLE_EQ(f.hf_frac, c.hf) << c.name;
    EXPECT_DOUBLE_EQ(f.p[0], c.p1) << c.name;
  }
}

// Lengths that the forms divide by must be positive: the range of AS and
// A1PBE, the C6 damping length of models 1 and 4, of model 2's fallback
// kernel and the cap centre, and kappa's scale b of models 2 to 4.
TEST(Xcname, NonPositiveLengthsAreRefused) {
  // The offending length sits at a different place in each suffix: third in HF6(1,1,0), second in
  // PBEVV(0.01,0), first in LPBEVV2AC(0). A check tied to one position would miss some of them,
  // and valid numbers in front do not rescue the name.
  for (const char* name : {"AS(0)", "ASPBE(-1)", "A1PBE(0)", "HF6(1,1,0)", "RPW86PBEVV1(0.01,0)", "LPBEVV1(3,0.01,0)",
                           "LPBEVV2A3(0)", "LPBEVV2A4(-1)", "LPBEVV2AC(0)", "PBEVV(0.01,0)", "LPBEVV2A(3,0.01,0)"}) {
    FunctionalDescriptor f = input_descriptor();
    EXPECT_EQ(xcname(&f, name), -1) << name;
  }
  // APBE(0) is PBE exchange with kappa from p(1); the width 0 of LPBEVV2AC is a constant ratio.
  for (const char* name : {"APBE(0)", "LPBEVV2AC", "LPBE(0)", "LPBEVV2A1(3,0.01,6)"}) {
    FunctionalDescriptor f = input_descriptor();
    EXPECT_EQ(xcname(&f, name), 0) << name;
  }
}

TEST(Xcname, Pbe0VariantsTakeTheShareFromP1) {
  FunctionalDescriptor f = input_descriptor();
  // Here p[0] is read as the exact-exchange share, whereas the suffix form PBE1 uses it for kappa.
  // A zero counts as not given and yields 0.25, as the second half shows, so p[0] cannot request a
  // share of zero.
  f.p[0] = 0.4;
  ASSERT_EQ(xcname(&f, "PBE1_1"), 0);
  EXPECT_EQ(f.hf_frac, 0.4);
  EXPECT_DOUBLE_EQ(f.dft_frac, 0.6);
  EXPECT_EQ(f.variant, 1);
  f = input_descriptor();
  ASSERT_EQ(xcname(&f, "PBE1_2"), 0);
  EXPECT_EQ(f.hf_frac, 0.25);
  EXPECT_EQ(f.dft_frac, 0.75);
  EXPECT_EQ(f.variant, 2);
}

TEST(Xcname, AttenuatedSlaterNeedsItsParenthesis) {
  FunctionalDescriptor f = input_descriptor();
  EXPECT_EQ(xcname(&f, "AS"), -1);
  ASSERT_EQ(xcname(&f, "AS(2)"), 0);
  EXPECT_EQ(f.range, 2.0);
  EXPECT_EQ(f.hf_frac, 1.0);
  EXPECT_EQ(f.dft_frac, 1.0);
  // The descriptor is reused and still holds range 2, so reading 3 proves that the default is
  // written and not merely left in place.
  ASSERT_EQ(xcname(&f, "AS("), 0);  // no number: the default range
  EXPECT_EQ(f.range, 3.0);
}

// The last four members stand for c6_par[0], [1], [3] and [4]; index 2 is not compared.
struct SuffixCase {
  const char* name;
  double range, p1, c0, c1, c3, c4;
};

// Defaults and suffix numbers of the attenuated and C6 names: range, p(1),
// c6_par[0], [1], [3], [4].
TEST(Xcname, SuffixNumbersGoToTheirFields) {
  // The order of suffix numbers depends on the name. LPBEVV2A(2,0.01,6) gives the range, then
  // c6_par[0] and [1]. LPBEVV2A4C(5,6,2,0.01,7) starts with c6_par[3] and [4], and only then come
  // the range and the first two. Numbers left out keep the defaults shown in the rows without a
  // suffix.
  const SuffixCase cases[] = {
      {"ASPBE(1.5)", 1.5, 0, 0, 0, 0, 0},
      {"LPBE", 3, 0.804, 0, 0, 0, 0},
      {"LRPBE(0.5)", 0.5, 0.804, 0, 0, 0, 0},
      {"APBE(0.5,0.7)", 0.5, 0.7, 0, 0, 0, 0},
      {"A1PBE(0.5 ,0.7)", 0.5, 0.7, 0, 0, 0, 0},
      {"PBEVV", 0, 0, 0.0093, 5.9, 0, 0},
      {"PBEVV(0.01,6)", 0, 0, 0.01, 6, 0, 0},
      {"LPBEVV(2)", 2, 0.804, 0.0093, 5.9, 0, 0},
      {"LPBEVV2A(2,0.01,6)", 2, 0.804, 0.01, 6, 0, 0},
      {"LPBEVV2AC(5,2,0.01,6)", 2, 0.804, 0.01, 6, 5, 0},
      {"LPBEVV2A4C", 3, 0.804, 0.0093, 5.9, 4, 1.3853985113968192},
      {"LPBEVV2A4C(5,6,2,0.01,7)", 2, 0.804, 0.01, 7, 5, 6},
      {"LPBEVVV", 3, 0.804, 0.0093, 5.9, 4, 4},
      {"LPBEVV1", 3, 0.804, 0.0093, 0, 4, 0},
      {"LPBEVV1(2,0.01,5)", 2, 0.804, 0.01, 0, 5, 0},
      {"HF6", 0, 0, 1, 1, 1, 0},
      {"HF6(2,3,4)", 0, 0, 2, 3, 4, 0},
      {"RPW86PBEVV1(0.02,3)", 0, 0, 0.02, 0, 3, 0},
  };
  for (const SuffixCase& c : cases) {
    FunctionalDescriptor f = input_descriptor();
    ASSERT_EQ(xcname(&f, c.name), 0) << c.name;
    // Exact comparison works because the parsed text and the literal in the table should round to
    // the same double.
    EXPECT_EQ(f.range, c.range) << c.name;
    EXPECT_EQ(f.p[0], c.p1) << c.name;
    EXPECT_EQ(f.c6_par[0], c.c0) << c.name;
    EXPECT_EQ(f.c6_par[1], c.c1) << c.name;
    EXPECT_EQ(f.c6_par[3], c.c3) << c.name;
    EXPECT_EQ(f.c6_par[4], c.c4) << c.name;
  }
}

TEST(Xcname, Rpw86FamilyAddsItsC6Model) {
  FunctionalDescriptor f = input_descriptor();
  // One number replaces c6_par[0] only, so c6_par[1] must still hold its default 5.9. The exchange
  // code, correlation code and pw86 coefficients have to come out as for plain RPW86PBE.
  ASSERT_EQ(xcname(&f, "RPW86PBEVV2A(0.01)"), 0);
  EXPECT_EQ(f.xcode, 5);
  EXPECT_EQ(f.ccode, 3);
  EXPECT_DOUBLE_EQ(f.pw86[0], 10.0 / 81.0);
  EXPECT_EQ(f.pw86[1], 17.33);
  EXPECT_EQ(f.pw86[2], 0.1634706085807311);
  EXPECT_EQ(f.c6_type, 2);
  EXPECT_EQ(f.c6_variant, 1);
  EXPECT_EQ(f.c6_kernel, 1);
  EXPECT_EQ(f.c6_par[0], 0.01);
  EXPECT_EQ(f.c6_par[1], 5.9);
}

TEST(Xcname, FixedWeightHybridsOverwriteOnlyTheirParameters) {
  FunctionalDescriptor f = input_descriptor();
  // Every entry gets its own value, so a stray write past p[2] shows up together with its index.
  for (int k = 0; k < 32; ++k) f.p[k] = 100.0 + k;
  ASSERT_EQ(xcname(&f, "B3LYP"), 0);
  EXPECT_EQ(f.p[0], 0.00378);
  EXPECT_EQ(f.p[1], 0.0042);
  EXPECT_EQ(f.p[2], 0.81);
  for (int k = 3; k < 32; ++k) EXPECT_EQ(f.p[k], 100.0 + k) << k;
  // Becke 88 at 0.8 of the exchange: p(1) is 0.9 of the plain 0.0042.
  EXPECT_DOUBLE_EQ(f.p[0], 0.9 * 0.0042);
  // This call runs on the descriptor that B3LYP filled, so p[0] and p[2] must be rewritten and not
  // taken as already supplied by the input.
  ASSERT_EQ(xcname(&f, "B1LYP"), 0);
  EXPECT_EQ(f.p[0], 0.0042);
  EXPECT_EQ(f.p[2], 1.0);
}

TEST(Xcname, ParametrisedFormsCountTheirParameters) {
  const struct {
    const char* name;
    int n4, nvgga;
  } cases[] = {{"VGGA", 0, 3 * 5 * 7 + 2}, {"VGGA#1", 1, 7 * (3 * 5 + 1) + 2}, {"VT2", 2, 3 * 5}};
  for (const auto& c : cases) {
    FunctionalDescriptor f = input_descriptor();
    f.n[0] = 3;
    f.n[1] = 5;
    f.n[2] = 7;
    // The preset 9 matches none of the expected values, so an n[4] that is never written cannot
    // pass.
    f.n[4] = 9;
    ASSERT_EQ(xcname(&f, c.name), 0) << c.name;
    EXPECT_EQ(f.n[4], c.n4) << c.name;
    EXPECT_EQ(f.nvgga, c.nvgga) << c.name;
    EXPECT_EQ(f.n[2], 7) << c.name;
  }
}

TEST(Xcname, AKnownNameResetsTheFieldsOfAnEarlierOne) {
  FunctionalDescriptor f = input_descriptor();
  // This name sets the range, all three C6 fields checked below and an exact-exchange share, so
  // each has a non-zero value to lose when PBE follows on the same descriptor.
  ASSERT_EQ(xcname(&f, "LPBEVV2A4C"), 0);
  ASSERT_EQ(xcname(&f, "PBE"), 0);
  EXPECT_EQ(f.range, 0.0);
  EXPECT_EQ(f.c6_type, 0);
  EXPECT_EQ(f.c6_variant, 0);
  EXPECT_EQ(f.c6_kernel, 0);
  EXPECT_EQ(f.hf_frac, 0.0);
  EXPECT_EQ(f.variant, 0);
}

TEST(FunctionalDescriptor, FieldsSitAtTheirRecordOffsets) {
  // The size catches a field added at the end, and the offsets catch one inserted, reordered or
  // changed in width further up. Code that reads the descriptor as a fixed binary record depends
  // on both.
  EXPECT_EQ(sizeof(FunctionalDescriptor), 480u);
  EXPECT_EQ(offsetof(FunctionalDescriptor, dft_frac), 8u);
  EXPECT_EQ(offsetof(FunctionalDescriptor, range), 16u);
  EXPECT_EQ(offsetof(FunctionalDescriptor, pw86), 24u);
  EXPECT_EQ(offsetof(FunctionalDescriptor, rho_floor), 400u);
  EXPECT_EQ(offsetof(FunctionalDescriptor, ccode), 412u);
  EXPECT_EQ(offsetof(FunctionalDescriptor, c6_type), 416u);
  EXPECT_EQ(offsetof(FunctionalDescriptor, vgga), 440u);
  EXPECT_EQ(offsetof(FunctionalDescriptor, variant), 444u);
  // 2^-50 is a power of two and so exact in a double, which allows an equality test.
  EXPECT_EQ(kRhoFloor, std::ldexp(1.0, -50));
}

}  // namespace
}  // namespace qv
