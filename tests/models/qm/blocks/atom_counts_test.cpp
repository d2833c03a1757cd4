// Atom blocks and counts over a small parameter set: offsets as (L + 1)^2
// running sums counted by hand, electrons from the "n" lines, occupations
// e_l / (2l + 1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/qm_parameter_fixture.hpp"
#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Runs a small hand-written parameter set through qm_input before each test and checks the helpers
// that count shells, lay out atom blocks and spread electrons against numbers worked out by hand.
// SetUp fills b_, most checks pass that buffer on with a list of atomic numbers, and TearDown
// releases it before the base fixture is torn down. Set 0 and set 1 are two shell sets per
// element, each with its own highest degree. The block identities and products at the end work
// from plain offset arrays and do not read b_.
class QmCounts : public test::QmParameters {
 protected:
  void SetUp() override {
    test::QmParameters::SetUp();
    // An "n" line gives Z, the highest degree of set 0, that of set 1, then the electrons of each
    // set-0 shell: "n 6 1 1 2 2" is carbon with s and p in both sets, two s and two p electrons. A
    // degree of -1, as for Z = 9, means the element has no set 1.
    const std::string path = write("s.qm",
                                   "$qmdata\nm 1 0 0 0\nn 1 0 1 1\nn 6 1 1 2 2\nn 9 1 -1 2 5\n"
                                   "fa 1 0 -0.5\nfa 6 0 -0.7\nfa 6 1 -0.3\nf2a 1 0 0.1\nf2a 1 1 0.2\n$end\n");
    FILE* f = std::fopen(path.c_str(), "r");
    testing::internal::CaptureStdout();
    // qm_input stores the buffer through the address of b_; what it prints is captured and
    // dropped.
    qm_input(&b_, f, "qmdata", 0);
    testing::internal::GetCapturedStdout();
    std::fclose(f);
  }
  void TearDown() override {
    arena_free(b_);
    test::QmParameters::TearDown();
  }
  char* b_ = nullptr;
};

TEST_F(QmCounts, OffsetsSeparateAndCombined) {
  const int32_t Z[3] = {1, 6, 1};  // H (L0 0, L1 1), C (1, 1), H
  int32_t o0[4], o1[4], s0[3], T0, T1, T2;
  qm_num(o0, o1, nullptr, s0, &T0, &T1, &T2, Z, b_, 3);
  const int w0[4] = {0, 1, 5, 6}, w1[4] = {0, 4, 8, 12};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(o0[i], w0[i]);
    EXPECT_EQ(o1[i], w1[i]);
  }
  EXPECT_EQ(T0, 6);
  EXPECT_EQ(T1, 12);
  EXPECT_EQ(T2, 0);
  EXPECT_EQ(s0[1], 4);
  int32_t c[7];
  // With just the first array given, set 0 of all atoms is followed by set 1 in one running sum:
  // 0, 1, 5, 6, then steps of 4 to 18. That takes 2 * 3 + 1 = 7 entries.
  qm_num(c, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Z, b_, 3);
  const int wc[7] = {0, 1, 5, 6, 10, 14, 18};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(c[i], wc[i]) << i;
  const int32_t F[2] = {9, 6};  // F has no set 1: equal set-1 offsets
  qm_num(o0, o1, nullptr, nullptr, nullptr, nullptr, nullptr, F, b_, 2);
  EXPECT_EQ(o1[0], 0);
  EXPECT_EQ(o1[1], 0);
  EXPECT_EQ(o1[2], 4);
  // Zero atoms still write the leading offset and a total of 0.
  qm_num(o0, o1, nullptr, nullptr, &T0, nullptr, nullptr, Z, b_, 0);
  EXPECT_EQ(o0[0], 0);
  EXPECT_EQ(T0, 0);
  EXPECT_EQ(qm_Ne0(Z, b_, 0), 0);
}

TEST_F(QmCounts, ElectronsOccupationsAndValues) {
  const int32_t Z[3] = {1, 6, 9};
  EXPECT_EQ(qm_num0(Z, b_, 3), 9);
  EXPECT_EQ(qm_Ne0(Z, b_, 3), 1 + 4 + 7);
  std::vector<double> d(9);
  qm_d0(d.data(), Z, b_, 3);
  const double want[9] = {1, 2, 2.0 / 3, 2.0 / 3, 2.0 / 3, 2, 5.0 / 3, 5.0 / 3, 5.0 / 3};
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(d[i], want[i]) << i;
  double r[3] = {0.5, 0, 0};
  const double R[9] = {1, 0, 0, 0, 2, 0, 0, 0, 3};
  // The result is added to r: electrons times position, summed over atoms. x is 0.5 + 1 * 1, y is
  // 4 * 2 and z is 7 * 3.
  qm_rd0(r, R, Z, b_, 3);
  EXPECT_EQ(r[0], 1.5);
  EXPECT_EQ(r[1], 8.0);
  EXPECT_EQ(r[2], 21.0);
  const int32_t HC[2] = {1, 6};
  // Five set-0 values come first (1 + 4), then eight set-1 values (4 + 4). Each shell value is
  // repeated 2l + 1 times, and carbon's set 1 is zero because the text has no "f2a 6" line.
  std::vector<double> f(5 + 8);
  qm_f0(f.data(), HC, b_, 2);
  const double wf[13] = {-0.5, -0.7, -0.3, -0.3, -0.3, 0.1, 0.2, 0.2, 0.2, 0, 0, 0, 0};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(f[i], wf[i]) << i;
  int32_t sizes[4];
  // The shells are s of H, then s and p of C; a zero closes the list, so it needs one entry more
  // than the count.
  EXPECT_EQ(qm_numm(sizes, HC, b_, 2), 3);
  EXPECT_EQ(sizes[0], 1);
  EXPECT_EQ(sizes[2], 3);
  EXPECT_EQ(sizes[3], 0);
}

TEST_F(QmCounts, ShellsAndBlockSums) {
  const int32_t o[3] = {0, 4, 5};
  int32_t shells[4];
  // A width of 4 splits into s and p, starting at 0 and 1; the width of 1 is a single s at 4, and
  // the end offset 5 closes the list.
  EXPECT_EQ(qm_nl(shells, o, 2), 3);
  EXPECT_EQ(shells[0], 0);
  EXPECT_EQ(shells[1], 1);
  EXPECT_EQ(shells[2], 4);
  EXPECT_EQ(shells[3], 5);
  int32_t sq, an;
  // Squares of the widths give 16 + 1 = 17, and pairs within a block give 4 * 3 / 2 + 0 = 6.
  qm_nca(&sq, &an, o, 2);
  EXPECT_EQ(sq, 17);
  EXPECT_EQ(an, 6);
  const int32_t o9[2] = {0, 9}, occ[1] = {4};
  // Four occupied of nine functions leave five empty ones, so 4 * 5 = 20; the next count is the
  // product of the two widths, 4 * 9 = 36.
  EXPECT_EQ(qm_nvom(o9, occ, 1), 20);
  EXPECT_EQ(qm_N10(o, o9, 1), 36);
  // A width of 3 is not a square (L + 1)^2, so it cannot be split into whole shells.
  const int32_t bad[2] = {0, 3};
  QV_EXPECT_STOP(qm_nl(nullptr, bad, 1), "");
  const int32_t none[2] = {7, 1};
  QV_EXPECT_STOP(qm_num0(none, b_, 1), "\\$qmdata has no element N \\(Z = 7\\) for atom 1: its elements are H, C, F");
}

TEST_F(QmCounts, BlockIdentitiesAndProducts) {
  const int32_t o[3] = {0, 2, 3};
  double c[5];
  qm_ca1(c, o, 2);
  const double w[5] = {1, 0, 0, 1, 1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(c[i], w[i]);
  double c0[4] = {1, 2, 3, 4}, c1[1] = {5}, x0[4] = {0, 1, 1, 0}, x1[1] = {2};
  double* C[2] = {c0, c1};
  double* X[2] = {x0, x1};
  // The product replaces C block by block: {1, 2} and {3, 4} trade places, and the 1 by 1 block
  // becomes 5 * 2 = 10.
  qm_CaX(C, X, o, 2);  // the swap of rows
  EXPECT_EQ(c0[0], 3);
  EXPECT_EQ(c0[1], 4);
  EXPECT_EQ(c0[2], 1);
  EXPECT_EQ(c1[0], 10);
  testing::internal::CaptureStdout();
  // Widths 3, 1 and 2 use 3 + 0 + 1 = 4 angles, one per pair of functions, so the single-function
  // block 2 has no line.
  const int32_t o3[4] = {0, 3, 4, 6};
  const double angles[4] = {0.1, 0.2, 0.3, 0.4};
  qm_xca_print(angles, o3, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("( 1):"), std::string::npos);
  EXPECT_EQ(out.find("( 2):"), std::string::npos);
  EXPECT_NE(out.find("( 3):"), std::string::npos);
}

}  // namespace
}  // namespace qv
