// Whole-list routines: evaluation forms, adding and removing with the
// capacity check, weights, torsion wrapping and the two prints (exact text).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/internal_coordinates.hpp"
#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kPi;

// Drives the routines that walk a whole coordinate list, on small hand-made lists with known
// answers. make_list lays out the entries and leaves the terminating zero in place; each test then
// passes the same buffer to CoordAdd, CoordW, ang2pi, CoordVal or a print and compares the
// returned position or count, the array contents or the captured text. Buffers are prefilled with
// marker values so that an untouched element can be told from one set to zero.
class CoordinateList : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, 4u << 20, 0); }
};

// The caller must pass no more entries than capacity, as nothing here checks it.
std::vector<int32_t> make_list(std::initializer_list<std::array<int32_t, 5>> entries, int capacity) {
  // The extra integer holds the terminating type 0 of a full list: with capacity 2 the array has
  // 11 integers and the last stays 0.
  std::vector<int32_t> list(5 * static_cast<size_t>(capacity) + 1, 0);
  int n = 0;
  for (const auto& e : entries) {
    for (int w = 0; w < 5; ++w) list[5 * n + w] = e[w];
    ++n;
  }
  return list;
}

TEST_F(CoordinateList, EmptyListDoesNothing) {
  std::vector<int32_t> list = make_list({}, 2);
  double values[2] = {5, 5};
  // Null coordinates are acceptable here because the first type is already 0 and no atom is looked
  // up.
  CoordVal(values, nullptr, nullptr, nullptr, list.data());
  CoordW(list.data(), values, 1, 2, 3);
  ang2pi(values, list.data());
  EXPECT_EQ(values[0], 5);
  testing::internal::CaptureStdout();
  CoordPrn(list.data());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " coord=\n");
  // Adding returns the position of the entry, 0 for the first one, and leaves the list terminated,
  // so CoordCount then gives 1.
  EXPECT_EQ(CoordAdd(list.data(), 2, 1, 3, 4, -1, -1), 0);
  EXPECT_EQ(CoordCount(list.data()), 1);
}

TEST_F(CoordinateList, AddFindsEquivalentEntries) {
  std::vector<int32_t> list = make_list({{1, 5, 3, -1, -1}, {2, 0, 1, 2, -1}, {3, 0, 1, 2, 3}, {4, 0, 1, 2, 3}}, 8);
  struct Case {
    int type, i, j, k, l, result;  // result: position found or appended
  } cases[] = {
      {1, 3, 5, -1, -1, 0},  // stretch in either order
      {1, 5, 3, -1, -1, 0},
      {2, 2, 1, 0, -1, 1},  // bend with i and k swapped
      {3, 3, 2, 1, 0, 2},   // torsion reversed
      {4, 0, 1, 2, 3, 3},   // linear bend exactly
  };
  // None of these may append: an equivalent entry returns its existing position and the count
  // stays at 4.
  for (const Case& c : cases) EXPECT_EQ(CoordAdd(list.data(), 8, c.type, c.i, c.j, c.k, c.l), c.result);
  EXPECT_EQ(CoordCount(list.data()), 4);
  // A linear bend with another order, and another type with the same atoms, are new.
  EXPECT_EQ(CoordAdd(list.data(), 8, 4, 3, 2, 1, 0), 4);
  EXPECT_EQ(CoordAdd(list.data(), 8, 5, 0, 1, 2, 3), 5);
  // Atoms 1, 5, 3 as a bend match nothing stored, so the entry goes to position 6, the seventh of
  // eight places.
  EXPECT_EQ(CoordAdd(list.data(), 8, 2, 1, 5, 3, -1), 6);
  EXPECT_EQ(CoordCount(list.data()), 7);
}

TEST_F(CoordinateList, RemoveShiftsLaterEntries) {
  std::vector<int32_t> list = make_list({{1, 0, 1, -1, -1}, {1, 0, 2, -1, -1}, {2, 1, 0, 2, -1}, {1, 2, 3, -1, -1},
                                         {2, 0, 2, 3, -1}, {3, 1, 0, 2, 3}, {1, 3, 4, -1, -1}},
                                        7);
  const std::vector<int32_t> before = list;
  // A negative type removes the matching entry, and the result is the new count, 6 of the former
  // 7.
  EXPECT_EQ(CoordAdd(list.data(), 7, -2, 2, 0, 1, -1), 6);  // the bend 2-0-1 given as 1-0-2
  // Position 2 now holds the former entry 3, the stretch 2-3, and the old last entry has moved to
  // position 5.
  EXPECT_EQ(list[5 * 2], 1);
  EXPECT_EQ(list[5 * 2 + 1], 2);
  EXPECT_EQ(list[5 * 5], 1);
  // The terminator moves down with the entries; without it the stale last entry would still be
  // counted.
  EXPECT_EQ(list[5 * 6], 0);
  list = before;
  // Removing an absent bend returns the unchanged count and leaves the list as it was.
  EXPECT_EQ(CoordAdd(list.data(), 7, -2, 4, 0, 1, -1), 7);
  EXPECT_EQ(list, before);
  // Types outside 1 to 5 in magnitude, and 0, return -1 and change nothing.
  for (int type : {6, -6, 0}) {
    EXPECT_EQ(CoordAdd(list.data(), 7, type, 0, 1, 2, 3), -1);
    EXPECT_EQ(list, before);
  }
}

TEST_F(CoordinateList, AddingToAFullListStops) {
  std::vector<int32_t> list = make_list({{1, 0, 1, -1, -1}, {1, 1, 2, -1, -1}}, 2);
  // The search comes before the capacity check, so the reversed stretch 2-1 is found at position 1
  // even in a full list.
  EXPECT_EQ(CoordAdd(list.data(), 2, 1, 2, 1, -1, -1), 1);  // present: no room needed
  QV_EXPECT_STOP(CoordAdd(list.data(), 2, 1, 0, 2, -1, -1), "coordinate list is full \\(2 entries\\)");
}

TEST_F(CoordinateList, WeightsByType) {
  std::vector<int32_t> list =
      make_list({{1, 0, 1, -1, -1}, {2, 0, 1, 2, -1}, {3, 0, 1, 2, 3}, {4, 0, 1, 2, 3}, {5, 0, 1, 2, 3}, {7, 0, 1, 2, 3}},
                6);
  double w[6] = {9, 9, 9, 9, 9, 9};
  CoordW(list.data(), w, 1.0, 0.125, 0.0625);
  // The third weight covers torsions and both linear bends, while the unknown type 7 keeps its 9.
  // The weights are powers of two, so they compare exactly.
  const double want[6] = {1.0, 0.125, 0.0625, 0.0625, 0.0625, 9};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(w[k], want[k]);
}

TEST_F(CoordinateList, TorsionsWrapIntoMinusPiToPi) {
  std::vector<int32_t> list = make_list(
      {{3, 0, 1, 2, 3}, {3, 0, 1, 2, 3}, {3, 0, 1, 2, 3}, {3, 0, 1, 2, 3}, {3, 0, 1, 2, 3}, {3, 0, 1, 2, 3}, {4, 0, 1, 2, 3}, {5, 0, 1, 2, 3}, {2, 0, 1, 2, -1}},
      9);
  double v[9] = {3.5, -7.0, 3.0, kPi, 3 * kPi, -3 * kPi, 4.0, 4.0, 4.0};
  ang2pi(v, list.data());
  // Both ends of the range occur: pi stays, 3 pi becomes -pi and -3 pi becomes pi. The linear
  // bends and the bend keep 4.0 although it exceeds pi, because only type 3 is wrapped.
  const double want[9] = {3.5 - 2 * kPi, -7.0 + 2 * kPi, 3.0, kPi, -kPi, kPi, 4.0, 4.0, 4.0};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(v[k], want[k], 1e-15) << k;
}

TEST_F(CoordinateList, ValueFormsFillWhatTheyAreGiven) {
  const double x[12] = {0.1, 0.2, -0.3, 1.4, 0.1, 0.25, 1.9, 1.5, 0.1, 3.2, 1.7, 0.9};
  std::vector<int32_t> list = make_list({{1, 1, 0, -1, -1}, {2, 0, 1, 2, -1}, {3, 0, 1, 2, 3}, {9, 0, 1, 2, 3}}, 4);
  // Four entries need 4 * 12 = 48 doubles in B and 4 * 78 = 312 in B2.
  double q[4] = {0, 0, 0, 42}, B[48], B2[312];
  for (double& b : B) b = 5;
  for (double& b : B2) b = 5;
  // Without B no second derivatives are formed, but the B2 rows are still cleared, so the 5s must
  // vanish.
  CoordVal(q, nullptr, B2, x, list.data());  // only B2: values, and B2 rows 0
  for (double b : B2) EXPECT_EQ(b, 0.0);
  // The entry lists atom 1 before atom 0, hence the swapped arguments.
  EXPECT_EQ(q[0], coord1(x + 3, x));
  EXPECT_EQ(q[1], coord2(x, x + 3, x + 6));
  EXPECT_EQ(q[2], coord3(x, x + 3, x + 6, x + 9));
  EXPECT_EQ(q[3], 42);  // unknown type: value untouched
  CoordVal(q, B, nullptr, x, list.data());
  double g[12];
  coord3x(x, x + 3, x + 6, x + 9, g, g + 3, g + 6, g + 9);
  // The torsion is the third entry, so its row starts at 2 * 12 = 24.
  for (int k = 0; k < 12; ++k) EXPECT_EQ(B[24 + k], g[k]);
  for (int k = 6; k < 12; ++k) EXPECT_EQ(B[k], 0.0);  // a stretch leaves k and l at 0
  for (int k = 0; k < 12; ++k) EXPECT_EQ(B[36 + k], 0.0);
  CoordVal(q, B, B2, x, list.data());
  double h[78];
  coord2xx(x, x + 3, x + 6, g, g + 3, g + 6, h, h + 6, h + 15, h + 21, h + 30, h + 39);
  // A bend uses three atoms, 9 components, so its triangle fills 9 * 10 / 2 = 45 values; the other
  // 33 belong to the fourth atom and must be 0.
  for (int k = 0; k < 45; ++k) EXPECT_EQ(B2[78 + k], h[k]);
  for (int k = 45; k < 78; ++k) EXPECT_EQ(B2[78 + k], 0.0);
}

TEST_F(CoordinateList, CompactPrint) {
  std::vector<int32_t> list = make_list({{1, 0, 1, -1, -1}, {1, 0, 2, -1, -1}, {2, 1, 0, 2, -1}}, 3);
  testing::internal::CaptureStdout();
  CoordPrn(list.data());
  // Atoms print counted from 1, which turns the -1 fillers into 0.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " coord=\n  1,1,2,0,0,\n  1,1,3,0,0,\n  2,2,1,3,0,\n");

  // Atom 10 widens every field; eight stretches at one key break after six.
  std::vector<int32_t> wide = make_list({{1, 9, 0, -1, -1}, {1, 9, 1, -1, -1}, {1, 9, 2, -1, -1}, {1, 9, 3, -1, -1},
                                         {1, 9, 4, -1, -1}, {1, 9, 5, -1, -1}, {1, 9, 6, -1, -1}, {1, 9, 7, -1, -1},
                                         {3, 0, 1, 2, 3}},
                                        9);
  testing::internal::CaptureStdout();
  CoordPrn(wide.data());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " coord=\n"
            "  1,10, 1, 0, 0,  1,10, 2, 0, 0,  1,10, 3, 0, 0,  1,10, 4, 0, 0,  1,10, 5, 0, 0,  1,10, 6, 0, 0,\n"
            "  1,10, 7, 0, 0,  1,10, 8, 0, 0,\n"
            "  3, 1, 2, 3, 4,\n");
  // Index 8 prints as 9, the largest atom number that still fits the one-character field.
  std::vector<int32_t> nine = make_list({{1, 8, 0, -1, -1}}, 1);
  testing::internal::CaptureStdout();
  CoordPrn(nine.data());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " coord=\n  1,9,1,0,0,\n");
}

TEST_F(CoordinateList, TableOfInternalCoordinates) {
  std::vector<int32_t> list = make_list({{1, 0, 1, -1, -1}, {2, 1, 0, 2, -1}}, 2);
  const double v[2] = {1.8897259885789233, kPi / 2};
  testing::internal::CaptureStdout();
  // The flag selects conversion: with 1 the stretch prints as 1.000000 and pi / 2 as 90 degrees,
  // with 0 the stored numbers appear as they are.
  princo(list.data(), 2, {{"Value", v, 1}, {"Raw", v, 0}});
  const std::string rule = "\n ------------------------------------------------------";
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n INTERNAL COORDINATES" + rule + "\n  No.  Type      i   j   k   l        Value         Raw" + rule +
                "\n    1 stretch    1   2   0   0     1.000000    1.889726"
                "\n    2 bend       2   1   3   0    90.000000    1.570796" +
                rule + "\n");
  testing::internal::CaptureStdout();
  // An entry count of 0 prints no rows although the list holds two, so the count decides and not
  // the terminator. With no columns the rules are shorter.
  princo(list.data(), 0, 0, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n INTERNAL COORDINATES\n ------------------------------"
                                                    "\n  No.  Type      i   j   k   l "
                                                    "\n ------------------------------\n ------------------------------\n");
}

}  // namespace
}  // namespace qv
