// MM0 typing: labels with sub-indices, aliases, atomic-number names, the
// multipole orders and counts, the output form of the multipoles.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0_fixture.hpp"
#include "models/mm/mm0/mm0_typing.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Test values, not physical.
const char* kTypingBlock = R"($mm0data
type
O = Ow
@1
@8
atom { h11 h22 h33 r0 }
O  1 0 0 2.0
@1 0 0 0 0.4
@8 0 1 0 1.0
$end
)";

std::vector<char> labels(std::initializer_list<const char*> names) {
  std::vector<char> l(32 * names.size(), '\0');
  int i = 0;
  for (const char* n : names) std::strncpy(l.data() + 32 * i++, n, 32);
  return l;
}

TEST(Mm0Typing, LabelsAliasesAndElementNames) {
  unsigned char* b = mm0_read(kTypingBlock);
  const int32_t z[5] = {8, 1, 8, 8, 8};
  const auto l = labels({"Ow:3", "", "X", "O", "O:12"});
  int32_t t[5], s[5];
  mm0_str(t, s, z, l.data(), b, 5);
  const int32_t want_t[5] = {0, 1, 2, 0, 0}, want_s[5] = {3, 0, 0, 0, 12};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(t[i], want_t[i]) << i;
    EXPECT_EQ(s[i], want_s[i]) << i;
  }
  // Without labels only the atomic-number names match.
  mm0_str(t, nullptr, z, nullptr, b, 2);
  EXPECT_EQ(t[0], 2);
  EXPECT_EQ(t[1], 1);
  const int32_t carbon = 6;
  // No match: the atom, its element and its label, then the library's types.
  QV_EXPECT_STOP(mm0_str(t, nullptr, &carbon, nullptr, b, 1),
                 "^ \\$mm0data has no type for atom 1 \\(C, Z = 6\\): its types are O, @1, @8\n");
  const auto bad = labels({"Q:1"});
  QV_EXPECT_STOP(mm0_str(t, nullptr, &carbon, bad.data(), b, 1), "atom 1 \\(C, Z = 6, label 'Q:1'\\)");
  arena_free(b);
}

TEST(Mm0Typing, OrdersCountsAndRadii) {
  unsigned char* b = mm0_read(kTypingBlock);
  const double* rows = mm0_atom_rows(b);
  // O: order 1 (3 components); @1: 0; @8: h22 > 0 alone gives order 2 (8).
  const int32_t t[3] = {0, 1, 2};
  int32_t l[3];
  int M = 0, P = 0;
  mm0_lm(l, &M, &P, t, rows, 3);
  EXPECT_EQ(l[0], 1);
  EXPECT_EQ(l[1], 0);
  EXPECT_EQ(l[2], 2);
  EXPECT_EQ(M, 3 + 0 + 8);
  EXPECT_EQ(P, 6 + 0 + 36);
  double r[3] = {-1, -1, -1};
  EXPECT_EQ(mm0_r0n(r, t, rows, 3), -1);  // @1 has r0 0.4 < 0.5
  EXPECT_EQ(r[0], 2.0);
  EXPECT_EQ(r[1], 0.4);
  EXPECT_EQ(r[2], -1);
  const int32_t t2[2] = {0, 2};
  EXPECT_EQ(mm0_r0n(r, t2, rows, 2), 0);
  // Output form: the charge, then order l at l^2 scaled by 3 and 15.
  const double q[2] = {0.5, -0.5};
  double m[11];
  for (int k = 0; k < 11; ++k) m[k] = k + 1;
  const int32_t orders[2] = {1, 2};
  double out[32];
  mm_cqm(out, q, m, orders, 2);
  EXPECT_EQ(out[0], 0.5);
  EXPECT_EQ(out[1], 3.0);
  EXPECT_EQ(out[3], 9.0);
  EXPECT_EQ(out[4], 0.0);
  EXPECT_EQ(out[16], -0.5);
  EXPECT_EQ(out[16 + 1], 12.0);
  EXPECT_EQ(out[16 + 4], 15.0 * 7);
  EXPECT_EQ(out[16 + 8], 15.0 * 11);
  EXPECT_EQ(out[16 + 9], 0.0);
  arena_free(b);
}

}  // namespace
}  // namespace qv
