// Quadruples update against its closed form: after the call an element
// with two equal indices in a class is zero, any other is the sign of the
// permutations that sort its virtual and its occupied indices times
// (old canonical T4 + canonical R4 / D); nothing else of R4 or the old T4
// matters.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "correlation/amplitude_terms/quadruples_update.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"

namespace qv {
namespace {

using namespace qv::test;
using Four = std::array<I, 4>;

I at8(const Four& v, const Four& o, I nv, I no) {
  return v[0] + nv * (v[1] + nv * (v[2] + nv * (v[3] + nv * (o[0] + no * (o[1] + no * (o[2] + no * o[3]))))));
}

// Sorts x, returning the sign of the sorting permutation (0 on a repeat).
int sort4(Four& x) {
  int sign = 1;
  for (int p = 0; p < 4; ++p)
    for (int q = 0; q + 1 < 4 - p; ++q)
      if (x[q] > x[q + 1]) {
        std::swap(x[q], x[q + 1]);
        sign = -sign;
      }
  for (int q = 0; q + 1 < 4; ++q)
    if (x[q] == x[q + 1]) return 0;
  return sign;
}

void expect_closed_form(const Vec& t4, const Vec& old, const Vec& r4, const Vec& foo, const Vec& fvv, I no, I nv,
                        double shift) {
  Four v, o;
  for (I n = 0; n < static_cast<I>(t4.size()); ++n) {
    I m = n;
    for (int q = 0; q < 4; ++q) v[q] = m % nv, m /= nv;
    for (int q = 0; q < 4; ++q) o[q] = m % no, m /= no;
    Four sv = v, so = o;
    const int s = sort4(sv) * sort4(so);
    double want = 0;
    if (s != 0) {
      double D = shift;
      for (int q = 0; q < 4; ++q) D += foo[so[q] * (no + 1)] - fvv[sv[q] * (nv + 1)];
      want = s * (old[at8(sv, so, nv, no)] + r4[at8(sv, so, nv, no)] / D);
    }
    ASSERT_NEAR(t4[n], want, 1e-14 * (1 + std::fabs(want))) << n;
  }
}

Vec diagonal_levels(I n, double base, double step) {
  Vec f = random_vec(n * n, 9);  // off-diagonal elements are never read
  for (I p = 0; p < n; ++p) f[p * (n + 1)] = base + step * p;
  return f;
}

TEST(QuadruplesUpdate, ClosedFormFromArbitraryContents) {
  for (const auto& [no, nv] : {std::pair<I, I>{4, 4}, std::pair<I, I>{5, 4}, std::pair<I, I>{4, 6}}) {
    const I n = nv * nv * nv * nv * no * no * no * no;
    const Vec r4 = random_vec(n, 1), old = random_vec(n, 2);  // neither antisymmetric
    const Vec foo = diagonal_levels(no, -2.0, 0.1), fvv = diagonal_levels(nv, 0.5, 0.2);
    Vec t4 = old;
    sci_T4(t4.data(), r4.data(), foo.data(), fvv.data(), static_cast<int>(no), static_cast<int>(nv), 0.3);
    expect_closed_form(t4, old, r4, foo, fvv, no, nv, 0.3);
  }
}

TEST(QuadruplesUpdate, SingleQuadrupleAndAccumulation) {
  const I no = 4, nv = 4, n = 65536;
  const Vec r4 = random_vec(n, 3), foo = diagonal_levels(no, -1.0, 0.0), fvv = diagonal_levels(nv, 1.0, 0.0);
  Vec t4(n, 0.0);
  sci_T4(t4.data(), r4.data(), foo.data(), fvv.data(), 4, 4, 0.0);
  const double t = r4[at8({0, 1, 2, 3}, {0, 1, 2, 3}, nv, no)] / -8.0;
  EXPECT_EQ(t4[at8({0, 1, 2, 3}, {0, 1, 2, 3}, nv, no)], t);
  EXPECT_EQ(t4[at8({1, 0, 2, 3}, {0, 1, 2, 3}, nv, no)], -t);
  EXPECT_EQ(t4[at8({1, 0, 2, 3}, {1, 0, 2, 3}, nv, no)], t);
  EXPECT_EQ(t4[at8({3, 2, 1, 0}, {0, 1, 2, 3}, nv, no)], t);
  sci_T4(t4.data(), r4.data(), foo.data(), fvv.data(), 4, 4, 0.0);
  EXPECT_EQ(t4[at8({0, 1, 2, 3}, {0, 1, 2, 3}, nv, no)], 2 * t);
}

TEST(QuadruplesUpdate, FewerThanFourOfAClassGiveZeros) {
  // Every tuple repeats an index; D vanishes everywhere and is never used.
  const I no = 3, nv = 5, n = nv * nv * nv * nv * no * no * no * no;
  const Vec r4 = random_vec(n, 4), zo(no * no, 0.0), zv(nv * nv, 0.0);
  Vec t4 = random_vec(n, 5);
  sci_T4(t4.data(), r4.data(), zo.data(), zv.data(), static_cast<int>(no), static_cast<int>(nv), 0.0);
  for (const double x : t4) ASSERT_EQ(x, 0.0);
  Vec untouched(4, 7.0);
  sci_T4(untouched.data(), untouched.data(), untouched.data(), untouched.data(), 0, 3, 0.0);
  EXPECT_EQ(untouched, Vec(4, 7.0));
}

}  // namespace
}  // namespace qv
