// The lane forms of the spin-orbital doubles products against the generated
// loops they stand for: the same bits on every element, for virtual counts
// that fill the vectors of four and counts that leave lanes over, on
// arbitrary inputs (no symmetry: both forms hold for any arrays) and a
// target that already holds values.
#include "correlation/amplitude_terms/lane_products.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "correlation/amplitude_terms/arena_fixture.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/factorised_quadruples_terms.hpp"
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"
#include "correlation/amplitude_terms/quartic_singles_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_singles.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"

namespace qv::lane_products_test {
namespace {

using namespace qv::test;

using LaneProducts = ArenaTest<::testing::TestWithParam<std::tuple<int, int>>>;

// Compares raw bytes, not values: 0.0 and -0.0 count as different although == calls them equal,
// and two NaNs match only if their bits do. A difference in the last place therefore fails, with
// no tolerance to tune. The size test comes first so that memcmp never reads past the shorter
// array.
bool same_bits(const Vec& a, const Vec& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0;
}

TEST_P(LaneProducts, SinglesDoublesProductIsTheGeneratedOneBitForBit) {
  const auto [No, Nv] = GetParam();
  // Element counts follow from the two parameters: with No = 3 and Nv = 9, a singles array has 27
  // elements and nd is 9 * 9 * 3 * 3 = 729.
  const I o = No, v = Nv, nd = v * v * o * o;
  const Vec t1 = random_vec(v * o, 71), t2 = random_vec(nd, 72), fvo = random_vec(v * o, 73),
            vooo = random_vec(v * o * o * o, 74), vvvo = random_vec(v * v * v * o, 75), y0 = random_vec(nd, 76);
  // Both forms start from their own copy of y0, so a form that overwrote the target where the
  // other adds to it would show up as a difference.
  Vec a = y0, b = y0;
  sci_H2T12(a.data(), t1.data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), -0.7, No, Nv);
  sci_H2T12_lanes(b.data(), t1.data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), -0.7, No, Nv);
  EXPECT_TRUE(same_bits(a, b));
  // Guards against an empty pass: two calls that both left the target alone would satisfy the
  // check above.
  EXPECT_FALSE(same_bits(a, y0));
}

// A kept side serves several calls: each changes only the other amplitude,
// whose arrays are formed again in the kept room.
TEST_P(LaneProducts, SinglesDoublesProductWithAKeptSideIsTheGeneratedOneBitForBit) {
  const auto [No, Nv] = GetParam();
  const I o = No, v = Nv, nd = v * v * o * o;
  const Vec t1 = random_vec(v * o, 171), t2 = random_vec(nd, 172), fvo = random_vec(v * o, 173),
            vooo = random_vec(v * o * o * o, 174), vvvo = random_vec(v * v * v * o, 175), y0 = random_vec(nd, 176);
  const Vec x1[2] = {random_vec(v * o, 177), random_vec(v * o, 178)},
            x2[2] = {random_vec(nd, 179), random_vec(nd, 180)};
  // The second argument of sci_H2T12_keep tells which amplitude is held: 1 goes with t1, 2 with
  // t2. Both must be filled before the loop, since the kept calls read them. The counts go in here
  // and are not passed again, while the factor is given only at each kept call.
  KeptProduct by_t1, by_t2;
  sci_H2T12_keep(by_t1, 1, t1.data(), fvo.data(), vooo.data(), vvvo.data(), No, Nv);
  sci_H2T12_keep(by_t2, 2, t2.data(), fvo.data(), vooo.data(), vvvo.data(), No, Nv);
  // The second pass matters most: it runs on KeptProduct objects already used once, so anything
  // left over from x2[0] or x1[0] that leaked into the next result would break the match.
  for (int n = 0; n < 2; ++n) {
    Vec a = y0, b = y0;
    sci_H2T12(a.data(), t1.data(), x2[n].data(), fvo.data(), vooo.data(), vvvo.data(), -0.7, No, Nv);
    sci_H2T12_kept(b.data(), by_t1, t1.data(), x2[n].data(), fvo.data(), vooo.data(), vvvo.data(), -0.7);
    EXPECT_TRUE(same_bits(a, b));
    // Both targets go back to y0, so that the second half is judged alone and not on top of the
    // sum from the first half.
    a = y0, b = y0;
    // The roles change over: t2 is now the held amplitude and the singles vary, with another
    // factor and sign.
    sci_H2T12(a.data(), x1[n].data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), 1.1, No, Nv);
    sci_H2T12_kept(b.data(), by_t2, x1[n].data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), 1.1);
    EXPECT_TRUE(same_bits(a, b));
    // Here a holds the result of the by_t2 half only, as the earlier one was overwritten by the
    // reset.
    EXPECT_FALSE(same_bits(a, y0));
  }
}

TEST_P(LaneProducts, QuadraticDoublesTermWithAKeptSideIsTheGeneratedOneBitForBit) {
  const auto [No, Nv] = GetParam();
  const I o = No, v = Nv, nd = v * v * o * o;
  const Vec t2 = random_vec(nd, 181), v2 = random_vec(nd, 182), r0 = random_vec(nd, 183);
  const Vec l2[2] = {random_vec(nd, 184), random_vec(nd, 185)};
  KeptProduct by_x2, by_y2;
  // The same t2 is held twice, once for the first amplitude slot and once for the second. The loop
  // then puts l2[n] in whichever slot is free, so each side of the product is tested as the kept
  // one.
  sci_H2T22_keep(by_x2, 1, t2.data(), v2.data(), No, Nv);
  sci_H2T22_keep(by_y2, 2, t2.data(), v2.data(), No, Nv);
  for (int n = 0; n < 2; ++n) {
    Vec a = r0, b = r0;
    sci_H2T22(a.data(), t2.data(), l2[n].data(), v2.data(), 1.3, No, Nv);
    sci_H2T22_kept(b.data(), by_x2, t2.data(), l2[n].data(), v2.data(), 1.3);
    EXPECT_TRUE(same_bits(a, b));
    a = r0, b = r0;
    // The amplitudes trade places compared with the call above, which is why by_y2 and not by_x2
    // has to go with it.
    sci_H2T22(a.data(), l2[n].data(), t2.data(), v2.data(), -0.4, No, Nv);
    sci_H2T22_kept(b.data(), by_y2, l2[n].data(), t2.data(), v2.data(), -0.4);
    EXPECT_TRUE(same_bits(a, b));
    EXPECT_FALSE(same_bits(a, r0));
  }
}

// Y1 = X1 as in the ground state's residual, and a kept X1 beside two Y1.
TEST_P(LaneProducts, QuarticSinglesTermIsTheGeneratedOneBitForBit) {
  const auto [No, Nv] = GetParam();
  const I o = No, v = Nv, nd = v * v * o * o;
  const Vec x1 = random_vec(v * o, 191), v2 = random_vec(nd, 192), r0 = random_vec(nd, 193);
  const Vec y1[2] = {random_vec(v * o, 194), random_vec(v * o, 195)};
  Vec a = r0, b = r0;
  // One pointer fills both amplitude slots, so this also covers the case where the two inputs are
  // the same memory.
  sci_H2T1111(a.data(), x1.data(), x1.data(), v2.data(), 0.45, No, Nv);
  sci_H2T1111_lanes(b.data(), x1.data(), x1.data(), v2.data(), 0.45, No, Nv);
  EXPECT_TRUE(same_bits(a, b));
  EXPECT_FALSE(same_bits(a, r0));
  KeptProduct by_x1;
  // v2 is taken in at this step, and the kept call below has no argument for it, unlike the other
  // kept products here, which are handed their integrals again.
  sci_H2T1111_keep(by_x1, x1.data(), v2.data(), No, Nv);
  for (int n = 0; n < 2; ++n) {
    a = r0, b = r0;
    // A third target lets one generated result check both the kept and the lane form; if a equals
    // b and a equals c, those two agree as well.
    Vec c = r0;
    // -1.0 / 3.0 has no exact double, so multiplying it in at another point of the calculation
    // could round differently and change the last bit.
    sci_H2T1111(a.data(), x1.data(), y1[n].data(), v2.data(), -1.0 / 3.0, No, Nv);
    sci_H2T1111_kept(b.data(), by_x1, x1.data(), y1[n].data(), -1.0 / 3.0);
    sci_H2T1111_lanes(c.data(), x1.data(), y1[n].data(), v2.data(), -1.0 / 3.0, No, Nv);
    EXPECT_TRUE(same_bits(a, b));
    EXPECT_TRUE(same_bits(a, c));
  }
}

TEST_P(LaneProducts, QuadraticDoublesTermIsTheGeneratedOneBitForBit) {
  const auto [No, Nv] = GetParam();
  const I o = No, v = Nv, nd = v * v * o * o;
  const Vec x2 = random_vec(nd, 81), y2 = random_vec(nd, 82), v2 = random_vec(nd, 83), r0 = random_vec(nd, 84);
  Vec a = r0, b = r0;
  sci_H2T22(a.data(), x2.data(), y2.data(), v2.data(), 1.3, No, Nv);
  sci_H2T22_lanes(b.data(), x2.data(), y2.data(), v2.data(), 1.3, No, Nv);
  EXPECT_TRUE(same_bits(a, b));
  EXPECT_FALSE(same_bits(a, r0));
}

TEST_P(LaneProducts, DoublesTermsAreTheGeneratedOnesBitForBit) {
  const auto [No, Nv] = GetParam();
  const I o = No, v = Nv, nd = v * v * o * o;
  const Vec t2 = random_vec(nd, 91), foo = random_vec(o * o, 92), fvv = random_vec(v * v, 93),
            oooo = random_vec(o * o * o * o, 94), vovo = random_vec(nd, 95), vvvv = random_vec(v * v * v * v, 96),
            g0 = random_vec(nd, 97);
  // With both Fock blocks, and without them.
  for (bool fock : {true, false}) {
    Vec a = g0, b = g0;
    // Null pointers stand for absent Fock blocks. The two are passed or left out together, and
    // both forms get the same choice.
    const double *f1 = fock ? foo.data() : nullptr, *f2 = fock ? fvv.data() : nullptr;
    sci_H2T2(a.data(), t2.data(), f1, f2, oooo.data(), vovo.data(), vvvv.data(), No, Nv);
    sci_H2T2_lanes(b.data(), t2.data(), f1, f2, oooo.data(), vovo.data(), vvvv.data(), No, Nv);
    EXPECT_TRUE(same_bits(a, b));
    EXPECT_FALSE(same_bits(a, g0));
  }
}

TEST_P(LaneProducts, QuadruplesOfTriplesTermIsTheGeneratedOneBitForBit) {
  const auto [No, Nv] = GetParam();
  const I o = No, v = Nv, nd = v * v * o * o;
  // The triples array is the largest input, v^3 * o^3 elements: No = 6 and Nv = 8 give 2304 * 48 =
  // 110592 doubles.
  const Vec l2 = random_vec(nd, 101), x3 = random_vec(nd * v * o, 102), fvo = random_vec(v * o, 103),
            vooo = random_vec(v * o * o * o, 104), vvvo = random_vec(v * v * v * o, 105), r0 = random_vec(nd, 106);
  Vec a = r0, b = r0;
  sci_H22T3(a.data(), l2.data(), x3.data(), fvo.data(), vooo.data(), vvvo.data(), 0.9, No, Nv);
  sci_H22T3_lanes(b.data(), l2.data(), x3.data(), fvo.data(), vooo.data(), vvvo.data(), 0.9, No, Nv);
  EXPECT_TRUE(same_bits(a, b));
  // Only elements a < b are formed: one virtual leaves the target as it was.
  EXPECT_EQ(same_bits(a, r0), Nv < 2);
}

TEST_P(LaneProducts, SinglesProjectionIsTheGeneratedOneBitForBit) {
  const auto [No, Nv] = GetParam();
  const I o = No, v = Nv, nd = v * v * o * o;
  // The target has singles size, v * o, while t2 and vvoo have doubles size; with No = 2 and Nv =
  // 1 only two elements are compared.
  const Vec t1 = random_vec(v * o, 111), t2 = random_vec(nd, 112), vvoo = random_vec(nd, 113),
            y0 = random_vec(v * o, 114);
  Vec a = y0, b = y0;
  sci_H1T12(a.data(), t1.data(), t2.data(), vvoo.data(), 0.6, No, Nv);
  sci_H1T12_lanes(b.data(), t1.data(), t2.data(), vvoo.data(), 0.6, No, Nv);
  EXPECT_TRUE(same_bits(a, b));
  EXPECT_FALSE(same_bits(a, y0));
}

TEST_P(LaneProducts, SinglesProjectionWithAKeptSideIsTheGeneratedOneBitForBit) {
  const auto [No, Nv] = GetParam();
  const I o = No, v = Nv, nd = v * v * o * o;
  const Vec t1 = random_vec(v * o, 121), t2 = random_vec(nd, 122), vvoo = random_vec(nd, 123),
            y0 = random_vec(v * o, 124);
  const Vec x1[2] = {random_vec(v * o, 125), random_vec(v * o, 126)};
  const Vec x2[2] = {random_vec(nd, 127), random_vec(nd, 128)};
  KeptProduct by_t1, by_t2;
  // Held sides are numbered as for the doubles product: 1 for the singles amplitude, 2 for the
  // doubles.
  sci_H1T12_keep(by_t1, 1, t1.data(), vvoo.data(), No, Nv);
  sci_H1T12_keep(by_t2, 2, t2.data(), vvoo.data(), No, Nv);
  for (int n = 0; n < 2; ++n) {
    Vec a = y0, b = y0;
    sci_H1T12(a.data(), t1.data(), x2[n].data(), vvoo.data(), 0.6, No, Nv);
    sci_H1T12_kept(b.data(), by_t1, t1.data(), x2[n].data(), vvoo.data(), 0.6);
    EXPECT_TRUE(same_bits(a, b));
    a = y0, b = y0;
    sci_H1T12(a.data(), x1[n].data(), t2.data(), vvoo.data(), -1.2, No, Nv);
    sci_H1T12_kept(b.data(), by_t2, x1[n].data(), t2.data(), vvoo.data(), -1.2);
    EXPECT_TRUE(same_bits(a, b));
    EXPECT_FALSE(same_bits(a, y0));
  }
}

// Each pair is (No, Nv). Against vectors of four, Nv = 1 and 3 never fill one, 4 and 8 fill them
// exactly, 6 leaves two lanes over and 9 leaves one. Pairs with unequal counts also expose a
// mix-up of the two extents, which (3, 3) and (4, 4) cannot. Keep a pair with Nv below 2, as it
// alone reaches the unchanged-target case of the triples test.
INSTANTIATE_TEST_SUITE_P(Counts, LaneProducts,
                         ::testing::Values(std::make_tuple(2, 1), std::make_tuple(3, 3), std::make_tuple(4, 4),
                                           std::make_tuple(5, 6), std::make_tuple(6, 8), std::make_tuple(3, 9)));

}  // namespace
}  // namespace qv::lane_products_test
