// The fixed-amplitude forms of sci_H12T12 and sci_H3T22 against the
// generated kernels in the calls they stand for: the same bits on every
// element of the targets, with and without the Fock blocks, on arbitrary
// inputs (no symmetry: both forms hold for any arrays), on targets that
// hold values and on targets of negative zeros.
#include "correlation/amplitude_terms/ground_overlaps.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "correlation/amplitude_terms/arena_fixture.hpp"
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"
#include "correlation/amplitude_terms/ground_triples.hpp"
#include "correlation/amplitude_terms/hamiltonian_overlaps.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"

namespace qv::ground_overlaps_test {
namespace {

using namespace qv::test;

using GroundOverlaps = ArenaTest<::testing::TestWithParam<std::tuple<int, int>>>;

bool same_bits(const Vec& a, const Vec& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0;
}

TEST_P(GroundOverlaps, BothCallsAreTheGeneratedKernelBitForBit) {
  const auto [No, Nv] = GetParam();
  const I o = No, v = Nv, ns = v * o, nd = ns * ns;
  const Vec t1 = random_vec(ns, 11), t2 = random_vec(nd, 12), x1 = random_vec(ns, 13), x2 = random_vec(nd, 14),
            foo = random_vec(o * o, 15), fvv = random_vec(v * v, 16), oooo = random_vec(o * o * o * o, 17),
            vovo = random_vec(nd, 18), vvvv = random_vec(v * v * v * v, 19);
  for (bool fock : {true, false})
    for (bool zeros : {false, true}) {
      const Vec y1 = zeros ? Vec(ns, -0.0) : random_vec(ns, 21), y2 = zeros ? Vec(nd, -0.0) : random_vec(nd, 22);
      const double *f1 = fock ? foo.data() : nullptr, *f2 = fock ? fvv.data() : nullptr;
      Vec a1 = y1, a2 = y2, b1 = y1, b2 = y2;
      // The driver's calls: X = (T1, T2), the kernel's amplitudes (T1, x2), then (x1, T2).
      sci_H12T12(a1.data(), a2.data(), t1.data(), t2.data(), t1.data(), x2.data(), f1, f2, oooo.data(), vovo.data(),
                 vvvv.data(), No, Nv);
      sci_H12T12(a1.data(), a2.data(), t1.data(), t2.data(), x1.data(), t2.data(), f1, f2, oooo.data(), vovo.data(),
                 vvvv.data(), No, Nv);
      Vec F(static_cast<size_t>(sci_H12T12_fixed_size(No, Nv)));
      sci_H12T12_fixed(F.data(), t1.data(), t2.data(), f1, f2, oooo.data(), vovo.data(), vvvv.data(), No, Nv);
      sci_H12T12_T1X2(b1.data(), b2.data(), x2.data(), t1.data(), t2.data(), F.data(), f1, f2, oooo.data(), vovo.data(),
                      vvvv.data(), No, Nv);
      sci_H12T12_X1T2(b1.data(), b2.data(), x1.data(), t1.data(), t2.data(), F.data(), f1, f2, oooo.data(), vovo.data(),
                      vvvv.data(), No, Nv);
      EXPECT_TRUE(same_bits(a1, b1));
      EXPECT_TRUE(same_bits(a2, b2));
      EXPECT_FALSE(same_bits(a1, y1));
      EXPECT_FALSE(same_bits(a2, y2));
    }
}

TEST_P(GroundOverlaps, TriplesOfFixedDoublesAreTheGeneratedKernelBitForBit) {
  const auto [No, Nv] = GetParam();
  const I o = No, v = Nv, nd = v * v * o * o, n3 = nd * v * o;
  const Vec t2 = random_vec(nd, 31), y2 = random_vec(nd, 32), fvo = random_vec(v * o, 33),
            vooo = random_vec(v * o * o * o, 34), vvvo = random_vec(v * v * v * o, 35), r0 = random_vec(n3, 36);
  Vec a = r0, b = r0;
  sci_H3T22(a.data(), t2.data(), y2.data(), fvo.data(), vooo.data(), vvvo.data(), 0.5, No, Nv);
  Vec F(static_cast<size_t>(sci_H3T22_fixed_size(No, Nv)));
  sci_H3T22_fixed(F.data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), No, Nv);
  sci_H3T22_on(b.data(), F.data(), y2.data(), 0.5, No, Nv);
  EXPECT_TRUE(same_bits(a, b));
  EXPECT_EQ(same_bits(a, r0), No < 3 || Nv < 3);
}

INSTANTIATE_TEST_SUITE_P(Counts, GroundOverlaps,
                         ::testing::Values(std::make_tuple(2, 1), std::make_tuple(3, 3), std::make_tuple(4, 2),
                                           std::make_tuple(5, 4), std::make_tuple(2, 6), std::make_tuple(4, 5)));

}  // namespace
}  // namespace qv::ground_overlaps_test
