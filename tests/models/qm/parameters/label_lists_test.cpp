// The label lists against hand-listed tuples (each derived on paper from
// the coupling rules: R(x, y) = |x - y| .. x + y in steps of 2, the pair
// enumerations O(n) and X(p, q)) and the published count tables.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "models/qm/parameters/label_lists.hpp"

namespace qv {
namespace {

using Gen = int (*)(LabelList, const int*);
using Tuples = std::vector<std::vector<int>>;

// Joins the tuples end to end, the way the generators store their records: {0, 0, 0}, {1, 0, 1}
// becomes 0 0 0 1 0 1.
std::vector<int> flat(const Tuples& t) {
  std::vector<int> v;
  for (const auto& r : t) v.insert(v.end(), r.begin(), r.end());
  return v;
}

// Calls the generator twice, first with null to get the record count alone, then with a buffer of
// that size. A wrong count leaves this helper at the ASSERT, before the byte loop could index past
// the list; the calling test still goes on to its next list.
template <class F>
void expect_list(F gen, int bytes, const Tuples& want) {
  const int n = gen(nullptr);
  ASSERT_EQ(n, static_cast<int>(want.size()));
  // The spare last byte keeps its 99 unless the generator writes too far. For qm_lga(l, 1), five
  // records of five bytes, that is byte 25.
  std::vector<signed char> list(static_cast<size_t>(n * bytes) + 1, 99);
  EXPECT_EQ(gen(list.data()), n);
  EXPECT_EQ(list.back(), 99);  // nothing after the last record
  const auto w = flat(want);
  for (size_t i = 0; i < w.size(); ++i) EXPECT_EQ(list[i], w[i]) << "byte " << i;
}

TEST(QmLabelLists, HandListedOrders) {
  // The fifth label lies in both R(first, second) and R(third, fourth): 1 1 1 1 allows 0 and 2,
  // while 0 0 1 1 shares only 0.
  expect_list([](LabelList l) { return qm_lga(l, 1); }, 5,
              {{0, 0, 0, 0, 0}, {0, 1, 0, 1, 1}, {0, 0, 1, 1, 0}, {1, 1, 1, 1, 0}, {1, 1, 1, 1, 2}});
  // This list and the next both have seven records but part at the second, 1 1 0 0 0 against 1 0 1
  // 0 1, which a count alone would not show.
  expect_list([](LabelList l) { return qm_lg10a(l, 1, 1); }, 5,
              {{0, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 0, 0, 1, 1}, {0, 1, 0, 1, 1}, {0, 0, 1, 1, 0},
               {1, 1, 1, 1, 0}, {1, 1, 1, 1, 2}});
  expect_list([](LabelList l) { return qm_lg11a(l, 1, 1); }, 5,
              {{0, 0, 0, 0, 0}, {1, 0, 1, 0, 1}, {1, 0, 0, 1, 1}, {0, 1, 0, 1, 1}, {0, 0, 1, 1, 0},
               {1, 1, 1, 1, 0}, {1, 1, 1, 1, 2}});
  // The third label can be negative, as in 1 1 -1 1, so the bytes have to be read as signed.
  expect_list([](LabelList l) { return qm_lfc(l, 1, 1); }, 4,
              {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 0}, {0, 1, 0, 1}, {1, 1, 0, 0}, {1, 1, 1, 0},
               {1, 1, 0, 1}, {1, 1, 1, 1}, {1, 1, -1, 1}});
  expect_list([](LabelList l) { return qm_lub(l, 2); }, 3,
              {{0, 0, 0}, {0, 1, 1}, {1, 1, 0}, {1, 1, 2}, {0, 2, 2}, {1, 2, 1}, {1, 2, 3}, {2, 2, 0}, {2, 2, 2},
               {2, 2, 4}});
  expect_list([](LabelList l) { return qm_lu1b(l, 1, 1); }, 3,
              {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 0}, {1, 1, 2}});
  expect_list([](LabelList l) { return qm_lfb(l, 1, 1); }, 3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}});
  expect_list([](LabelList l) { return qm_luc(l, 1); }, 4,
              {{0, 0, 0, 0}, {0, 1, 1, 0}, {0, 1, 1, 1}, {1, 1, 0, 0}, {1, 1, 2, 0}, {1, 1, 2, 1}, {1, 1, 2, 2}});
  // Here the fifth label couples the first and third, so 1 0 1 0 gives 0 and 2. In the qm_lgb list
  // below it couples the first and second.
  expect_list([](LabelList l) { return qm_lwb(l, 1, 0); }, 7,
              {{0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 1, 0, 0}, {1, 0, 1, 0, 0, 0, 0}, {1, 0, 1, 0, 2, 0, 0}});
  expect_list([](LabelList l) { return qm_lgb(l, 1, 0); }, 7,
              {{0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 1, 0, 0}, {1, 1, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 2, 0, 0}});
  // The coupling is chained: the fifth label is in R(third, fourth) and the sixth in R(fifth,
  // second). For 0 1 1 1 with fifth label 2, the sixth is therefore 1 or 3.
  expect_list([](LabelList l) { return qm_lyb(l, 0, 1); }, 7,
              {{0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 1, 0}, {0, 0, 0, 1, 1, 1, 0}, {0, 1, 0, 1, 1, 0, 0},
               {0, 1, 0, 1, 1, 2, 0}, {0, 0, 1, 1, 0, 0, 0}, {0, 0, 1, 1, 2, 2, 0}, {0, 1, 1, 1, 0, 1, 0},
               {0, 1, 1, 1, 2, 1, 0}, {0, 1, 1, 1, 2, 3, 0}});
  // The fifth and sixth labels couple the two pairs and the seventh couples those totals, so 1 1 1
  // 1 2 2 ends in 0, 2 or 4.
  expect_list([](LabelList l) { return qm_lvb(l, 1); }, 7,
              {{0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 1, 1}, {0, 1, 0, 1, 1, 1, 0}, {0, 1, 0, 1, 1, 1, 2},
               {0, 0, 1, 1, 0, 0, 0}, {0, 0, 1, 1, 0, 2, 2}, {0, 1, 1, 1, 1, 0, 1}, {0, 1, 1, 1, 1, 2, 1},
               {0, 1, 1, 1, 1, 2, 3}, {1, 1, 1, 1, 0, 0, 0}, {1, 1, 1, 1, 2, 0, 2}, {1, 1, 1, 1, 0, 2, 2},
               {1, 1, 1, 1, 2, 2, 0}, {1, 1, 1, 1, 2, 2, 2}, {1, 1, 1, 1, 2, 2, 4}});
}

TEST(QmLabelLists, SixLabelTotalsOfSixPShells) {
  std::vector<signed char> list(9 * qm_lha(nullptr, 1));
  qm_lha(list.data(), 1);
  // Each pair of ones couples to 0 or 2, and the three totals must couple in turn. That drops 2 0
  // 0 and its permutations and leaves five of the eight combinations.
  const int want[5][3] = {{0, 0, 0}, {2, 2, 0}, {2, 0, 2}, {0, 2, 2}, {2, 2, 2}};
  int k = 0;
  for (size_t r = 0; r < list.size() / 9; ++r)
    if (list[9 * r] == 1 && list[9 * r + 1] == 1 && list[9 * r + 2] == 1 && list[9 * r + 3] == 1 &&
        list[9 * r + 4] == 1 && list[9 * r + 5] == 1) {
      ASSERT_LT(k, 5);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(list[9 * r + 6 + i], want[k][i]);
      ++k;
    }
  EXPECT_EQ(k, 5);
}

TEST(QmLabelLists, GbTotalsBySumThenFirst) {
  std::vector<signed char> list(7 * qm_lgb(nullptr, 1, 2));
  qm_lgb(list.data(), 1, 2);
  // Pairs 1 1 and 2 2 give first totals 0, 2 and second totals 0, 2, 4. The last label runs from 0
  // to the smaller total, so 2 4 has three records.
  const int want[6][3] = {{0, 0, 1}, {0, 2, 1}, {2, 0, 1}, {0, 4, 1}, {2, 2, 3}, {2, 4, 3}};  // L1, L2, m count
  int k = 0;
  // The header does not advance r: the inner loop steps over a whole run of equal totals, and the
  // else branch steps over other records. If the totals differ from the expected ones, r may stand
  // still while k grows, and the ASSERT then ends the loop.
  for (size_t r = 0; r < list.size() / 7;) {
    const signed char* t = &list[7 * r];
    if (t[0] == 1 && t[1] == 1 && t[2] == 2 && t[3] == 2) {
      ASSERT_LT(k, 6);
      EXPECT_EQ(t[4], want[k][0]);
      EXPECT_EQ(t[5], want[k][1]);
      int m = 0;
      while (r < list.size() / 7 && list[7 * r + 4] == want[k][0] && list[7 * r + 5] == want[k][1] &&
             list[7 * r + 2] == 2 && list[7 * r + 0] == 1)
        EXPECT_EQ(list[7 * r++ + 6], m++);
      EXPECT_EQ(m, want[k][2]);
      ++k;
    } else {
      ++r;
    }
  }
  EXPECT_EQ(k, 6);
}

TEST(QmLabelLists, PublishedCounts) {
  // The first number of a row indexes g1, so the count for n is at n + 1.
  const int one[][5] = {// generator, n = 0 .. 3
                        {0, 1, 5, 17, 45},
                        {1, 1, 12, 104, 622},
                        {2, 1, 4, 10, 20},
                        {3, 1, 15, 110, 525},
                        {4, 1, 7, 25, 65}};
  int (*g1[])(LabelList, int) = {qm_lga, qm_lha, qm_lub, qm_lvb, qm_luc};
  for (const auto& r : one)
    for (int n = 0; n < 4; ++n) EXPECT_EQ(g1[r[0]](nullptr, n), r[n + 1]) << r[0] << " " << n;
  int (*g2[])(LabelList, int, int) = {qm_lg20a, qm_lg10a, qm_lg12a, qm_lg11a, qm_lfb,
                                      qm_lu1b,  qm_lgb,   qm_lyb,   qm_lwb,   qm_lfc};
  const int args[5][2] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 3}};
  // Rows follow the order of g2 and columns that of args, so these three tables must change
  // together. The 7 in the second row is qm_lg10a(1, 1), the length of its hand-written list.
  const int two[10][5] = {{6, 11, 11, 24, 70},    {7, 9, 19, 32, 102},      {7, 19, 9, 32, 102},
                          {7, 13, 13, 30, 94},    {5, 8, 8, 14, 30},        {5, 8, 8, 14, 30},
                          {21, 59, 59, 179, 919}, {27, 47, 139, 259, 1422}, {23, 67, 67, 216, 1198},
                          {10, 21, 21, 45, 136}};
  for (int g = 0; g < 10; ++g)
    for (int a = 0; a < 5; ++a) EXPECT_EQ(g2[g](nullptr, args[a][0], args[a][1]), two[g][a]) << g << " " << a;
  EXPECT_EQ(qm_lg10b(nullptr, 3, 3, 3), 1422);
  EXPECT_EQ(qm_lg11b(nullptr, 3, 3, 3, 3), 2204);
  EXPECT_EQ(qm_lga(nullptr, 4), 103);
}

TEST(QmLabelLists, ZeroAndNegativeArguments) {
  for (int s = 0; s < 500; ++s) {
    signed char rec[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(qm_slot_list(nullptr, s), qm_slot_list(nullptr, s));
    // These are the first slots of the families, where each argument is 0. Their single record
    // must be all zeros, and the 7s put in beforehand expose a byte left unwritten.
    if (s == 0 || s == 4 || s == 20 || s == 36 || s == 52 || s == 68 || s == 72 || s == 88 || s == 92 ||
        s == 108 || s == 112 || s == 128 || s == 192 || s == 448 || s == 464 || s == 480 || s == 496) {
      EXPECT_EQ(qm_slot_list(rec, s), 1) << s;
      for (int i = 0; i < qm_slot_bytes(s); ++i) EXPECT_EQ(rec[i], 0) << s;
    }
  }
  // Only the first byte is 7 here; it must survive, as one negative argument makes the list empty.
  signed char rec[9] = {7};
  EXPECT_EQ(qm_lga(rec, -1), 0);
  EXPECT_EQ(qm_lg11b(rec, 1, 1, -1, 1), 0);
  EXPECT_EQ(qm_lfc(rec, 1, -1), 0);
  EXPECT_EQ(rec[0], 7);
}

// Lists grow with their arguments: every tuple of a smaller list is in the larger.
TEST(QmLabelLists, ListsNestAsArgumentsGrow) {
  for (int s = 0; s < 500; ++s) {
    const int bytes = qm_slot_bytes(s);
    // The same family with every argument 3.
    const int base = s < 4 ? 0 : s < 20 ? 4 : s < 36 ? 20 : s < 52 ? 36 : s < 68 ? 52 : s < 72 ? 68 : s < 88 ? 72
                     : s < 92 ? 88 : s < 108 ? 92 : s < 112 ? 108 : s < 128 ? 112 : s < 192 ? 128 : s < 448 ? 192
                     : s < 464 ? 448 : s < 480 ? 464 : s < 496 ? 480 : 496;
    const int width = s >= 448 && s < 496 ? 16 : s >= 192 && s < 448 ? 256 : s >= 128 && s < 192 ? 64
                      : (base == 0 || base == 68 || base == 88 || base == 108 || base == 496) ? 4 : 16;
    const int full = base + width - 1;
    std::vector<signed char> small(static_cast<size_t>(bytes) * qm_slot_list(nullptr, s) + 1);
    std::vector<signed char> big(static_cast<size_t>(bytes) * qm_slot_list(nullptr, full) + 1);
    const int ns = qm_slot_list(small.data(), s), nb = qm_slot_list(big.data(), full);
    std::set<std::string> all;
    // The explicit length matters because labels are often zero, which would end a C string early.
    // The set tests membership only, not order.
    for (int j = 0; j < nb; ++j) all.emplace(reinterpret_cast<const char*>(&big[bytes * j]), bytes);
    for (int i = 0; i < ns; ++i)
      EXPECT_TRUE(all.count(std::string(reinterpret_cast<const char*>(&small[bytes * i]), bytes)))
          << "slot " << s << " tuple " << i;
  }
}

}  // namespace
}  // namespace qv
