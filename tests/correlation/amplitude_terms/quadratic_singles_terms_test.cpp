// The quadratic singles term against the doubles projection of
// (H - E0) T1^2 / 2 applied determinant by determinant: on doubles-level
// T1^2 only the level-conserving blocks the kernel takes can reach the doubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/determinant_oracle.hpp"
#include "correlation/amplitude_terms/quadratic_singles_terms.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv::test;

// Every occupied-virtual pair is tried on every input determinant, with virtual a stored as
// orbital no + a. Bits and coefficient are copied for each pair because apply changes them in
// place. Routes that end in the same determinant add up in out[d], which starts at zero.
State apply_singles(int no, I nv, const Vec& t, const State& in) {
  State out;
  for (const auto& [d0, c] : in)
    for (int i = 0; i < no; ++i)
      for (int a = 0; a < nv; ++a) {
        Bits d = d0;
        double ph = c;
        if (apply(false, i, d, ph) && apply(true, no + a, d, ph)) out[d] += t[a + nv * i] * ph;
      }
  return out;
}

TEST(QuadraticSingles, SpinOrbitalIsTheDoublesProjectionOfHTimesHalfT1Squared) {
  memm(nullptr, uint64_t{1} << 24, 0);
  uint64_t free0 = 0, free1 = 0;
  memm(&free0, 0, 'm');
  const SpinSystem s = open_system(4, 2, 1, 6900);
  const DeterminantOracle oracle(s);
  const I no = s.no(), nv = s.nv();
  const Vec t1 = random_vec(nv * no, 6901);
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), oooo = s.so_block("oooo"), vovo = s.so_block("vovo"),
            vvvv = s.so_block("vvvv");
  // A random start shows that the kernel adds to its target; the comparison below subtracts r0
  // again.
  const Vec r0 = random_vec(nv * nv * no * no, 6902);
  Vec r = r0;
  sci_H2T11(r.data(), t1.data(), t1.data(), foo.data(), fvv.data(), oooo.data(), 0.5, vovo.data(), vvvv.data(),
            int(no), int(nv));
  memm(&free1, 0, 'm');
  EXPECT_EQ(free1, free0);
  // The inner call runs first. Each product t(a,i) t(b,j) is reached in two orders, so halving
  // counts it once and matches the 0.5 given to the kernel.
  State y = apply_singles(int(no), nv, t1, apply_singles(int(no), nv, t1, {{oracle.reference(), 1.0}}));
  for (auto& [d, c] : y) c /= 2;
  // H is applied once here, since every projection in the loops reuses hy.
  const State hy = oracle.hamiltonian(y);
  double worst = 0, scale = 0;
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a) {
          const I k = at4(a, b, i, j, nv, nv, no);
          const double want = oracle.element(oracle.excitation({int(a), int(b)}, {int(i), int(j)}), y, hy);
          scale = std::max(scale, std::fabs(want));
          worst = std::max(worst, std::fabs(r[k] - r0[k] - want));
        }
  // The next bound is relative to scale, so a vanishing reference must stop the test first.
  ASSERT_GT(scale, 1e-1);
  EXPECT_LT(worst, 1e-12 * scale);
}

}  // namespace
}  // namespace qv
