// The singles-triples product term into doubles: against <D| H T1 T3 |0>
// on determinants, and its two forms against each other for antisymmetric
// inputs; elements with repeated indices are cleared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/determinant_oracle.hpp"
#include "correlation/amplitude_terms/singles_triples_products.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "runtime/arena.hpp"

namespace qv::singles_triples_products_test {
namespace {

using namespace qv::test;

double max_abs(const Vec& x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::fabs(v));
  return m;
}

// SetUp first hands memm the size 1 << 24 and then takes the 'm' reading, so that the reading
// refers to this arena. TearDown takes it again and expects the same value, so a kernel that
// leaves the reading changed fails its test.
class SinglesTriples : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    memm(&free_at_start, 0, 'm');
  }
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start);
  }
  uint64_t free_at_start = 0;
};

TEST_F(SinglesTriples, IsTheDoublesProjectionOfHTimesT1T3) {
  const SpinSystem s = open_system(6, 3, 2, 7500);
  const DeterminantOracle oracle(s);
  const I no = s.no(), nv = s.nv();
  const Vec t1 = random_vec(nv * no, 7501), t3 = antisymmetric_triples(no, nv, 7502), vvoo = s.so_block("vvoo");
  // The starting output must already be antisymmetric here. The next test shows that the result is
  // antisymmetric even from a start without symmetry, so with such a start r - r0 would mix that
  // change with the product term.
  const Vec r0 = antisymmetric_doubles(no, nv, 7503);
  const State y = oracle.singles(t1, oracle.triples(t3, {{oracle.reference(), 1.0}}));
  const State hy = oracle.hamiltonian(y);
  Vec want(r0.size());
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          want[at4(a, b, i, j, nv, nv, no)] =
              oracle.element(oracle.excitation({int(a), int(b)}, {int(i), int(j)}), y, hy);
  // Guards against a vanishing reference, which would prove nothing and make the relative
  // tolerance zero.
  ASSERT_GT(max_abs(want), 1e-1);
  for (auto kernel : {sci_H2T13, sci_H2T13_n8}) {
    Vec r = r0;
    kernel(r.data(), t1.data(), t3.data(), vvoo.data(), 2.0, int(no), int(nv));
    // The kernel adds the term times its factor 2.0 to r0, so removing r0 and halving recovers the
    // bare term.
    for (std::size_t k = 0; k < r.size(); ++k) r[k] = (r[k] - r0[k]) / 2;
    EXPECT_LT(max_diff(r, want), 1e-12 * max_abs(want));
  }
}

TEST_F(SinglesTriples, TheTwoFormsAgreeAndClearRepeatedIndices) {
  const I no = 4, nv = 5;
  const Vec x1 = random_vec(nv * no, 7511), t3 = antisymmetric_triples(no, nv, 7512),
            v = antisymmetric_doubles(no, nv, 7513), r0 = random_vec(nv * nv * no * no, 7514);
  // r0 has no symmetry, so agreement also requires both forms to treat the old output in the same
  // way.
  Vec r = r0, rn = r0;
  sci_H2T13(r.data(), x1.data(), t3.data(), v.data(), 0.8, int(no), int(nv));
  sci_H2T13_n8(rn.data(), x1.data(), t3.data(), v.data(), 0.8, int(no), int(nv));
  ASSERT_GT(max_abs(r), 1e-1);
  EXPECT_LT(max_diff(r, rn), 1e-12 * max_abs(r));
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a) {
          const double z = r[at4(a, b, i, j, nv, nv, no)];
          if (a == b || i == j) {
            EXPECT_EQ(z, 0.0);
          }
          // No tolerance is given, so permuted elements must match to the last bit apart from the
          // sign. Elements summed separately in different orders could miss that.
          EXPECT_EQ(z, -r[at4(b, a, i, j, nv, nv, no)]);
          EXPECT_EQ(z, -r[at4(a, b, j, i, nv, nv, no)]);
        }
}

}  // namespace
}  // namespace qv::singles_triples_products_test
