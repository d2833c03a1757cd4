// The quartic singles term: the spin-orbital kernel against the doubles
// projection of H T1^4 / 4! applied determinant by determinant, its mixed
// form against the derivative of the quartic form (exact five-point
// difference of a degree-four polynomial), and the restricted kernel
// against the closed-shell blocks of the spin-orbital one, the unrestricted
// kernel against its spin blocks on arrays assembled from random blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/determinant_oracle.hpp"
#include "correlation/amplitude_terms/quartic_singles_terms.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "runtime/arena.hpp"

namespace qv::quartic_singles_terms_test {
namespace {

using namespace qv::test;

double max_abs(const Vec& x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::fabs(v));
  return m;
}

// One call raises the excitation level by one, so repeated calls build powers of T1 on the
// reference. A pair is dropped when either apply call reports failure, and the remaining
// contributions to one determinant are summed.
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

// Brackets each test with two readings of the arena: the amount reported at the end must equal the
// one taken at the start, so a kernel that keeps workspace fails whichever test called it.
class QuarticSingles : public testing::Test {
 protected:
  void SetUp() override {
    // The arena is set up before the reading, so free_at_start refers to the arena the test body
    // uses.
    memm(nullptr, uint64_t{1} << 24, 0);
    memm(&free_at_start, 0, 'm');
  }
  // GoogleTest runs this even after a failed ASSERT in the body, so the balance is still checked
  // then.
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start);
  }
  uint64_t free_at_start = 0;
};

TEST_F(QuarticSingles, SpinOrbitalIsTheDoublesProjectionOfHTimesT1ToTheFourthOver24) {
  const SpinSystem s = open_system(5, 3, 2, 6800);
  const DeterminantOracle oracle(s);
  const I no = s.no(), nv = s.nv();
  const Vec t1 = random_vec(nv * no, 6801), vvoo = s.so_block("vvoo");
  Vec r(nv * nv * no * no, 0.0);
  sci_H2T1111(r.data(), t1.data(), t1.data(), vvoo.data(), 1.0 / 24, int(no), int(nv));
  State y{{oracle.reference(), 1.0}};
  // Four passes reach each product of four singles in 4! = 24 orders; dividing by 24 leaves it
  // once and matches the kernel's factor.
  for (int k = 0; k < 4; ++k) y = apply_singles(int(no), nv, t1, y);
  for (auto& [d, c] : y) c /= 24;
  // y holds quadruples only, and H lowers the excitation level by at most two. The doubles
  // projection therefore needs just the vvoo block, the only integrals the kernel receives.
  const State hy = oracle.hamiltonian(y);
  Vec want(r.size(), 0.0);
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          want[at4(a, b, i, j, nv, nv, no)] =
              oracle.element(oracle.excitation({int(a), int(b)}, {int(i), int(j)}), y, hy);
  ASSERT_GT(max_abs(want), 1e-1);
  EXPECT_LT(max_diff(r, want), 1e-12 * max_abs(want));
}

TEST_F(QuarticSingles, MixedFormIsAQuarterOfTheDerivative) {
  const I no = 4, nv = 5;
  const Vec x1 = random_vec(nv * no, 6810), y1 = random_vec(nv * no, 6811), v2 = antisymmetric_doubles(no, nv, 6812);
  // Passing z in both places gives the pure quartic form at x + e y, a polynomial of degree four
  // in e.
  auto quartic = [&](double e) {
    Vec z(x1.size()), r(nv * nv * no * no, 0.0);
    for (std::size_t k = 0; k < z.size(); ++k) z[k] = x1[k] + e * y1[k];
    sci_H2T1111(r.data(), z.data(), z.data(), v2.data(), 1.0, int(no), int(nv));
    return r;
  };
  const Vec p1 = quartic(1), m1 = quartic(-1), p2 = quartic(2), m2 = quartic(-2);
  Vec want(p1.size());
  // The five-point formula gives the slope at e = 0 without truncation error up to degree four:
  // for e it yields (16 - 4) / 12 = 1, for e^3 (16 - 16) / 12 = 0. The slope holds the mixed form
  // four times, hence the last division.
  for (std::size_t k = 0; k < want.size(); ++k) want[k] = (8 * (p1[k] - m1[k]) - (p2[k] - m2[k])) / 12 / 4;
  Vec r(want.size(), 0.0);
  sci_H2T1111(r.data(), x1.data(), y1.data(), v2.data(), 1.0, int(no), int(nv));
  ASSERT_GT(max_abs(want), 1e-1);
  // The rounding error of the differences grows with the largest values entering them, so the
  // bound follows p2 and not want.
  EXPECT_LT(max_diff(r, want), 1e-11 * max_abs(p2));
  // Adding with -x restores the target.
  sci_H2T1111(r.data(), x1.data(), y1.data(), v2.data(), -1.0, int(no), int(nv));
  EXPECT_LT(max_abs(r), 1e-12 * max_abs(want));
}

TEST_F(QuarticSingles, RestrictedIsTheClosedShellBlockOfSpinOrbital) {
  const I No = 3, Nv = 4, no = 2 * No, nv = 2 * Nv;
  const Vec x1 = random_vec(Nv * No, 6820), y1 = random_vec(Nv * No, 6821),
            v2 = exchange_symmetric_doubles(No, Nv, 6822);
  Vec r(Nv * Nv * No * No, 0.0);
  rci_H2T1111(r.data(), x1.data(), y1.data(), v2.data(), 0.6, int(No), int(Nv));
  const Vec xs = so_singles(x1, No, Nv), ys = so_singles(y1, No, Nv), vs = so_doubles(v2, No, Nv);
  Vec rs(nv * nv * no * no, 0.0);
  sci_H2T1111(rs.data(), xs.data(), ys.data(), vs.data(), 0.6, int(no), int(nv));
  double ab = 0, aa = 0;
  for (I j = 0; j < No; ++j)
    for (I i = 0; i < No; ++i)
      for (I b = 0; b < Nv; ++b)
        for (I a = 0; a < Nv; ++a) {
          const double d = r[at4(a, b, i, j, Nv, Nv, No)], dx = r[at4(b, a, i, j, Nv, Nv, No)];
          // The second spin lies behind the first in both classes. With No = 3 and Nv = 4, b = 1
          // and j = 2 become 4 + 1 = 5 and 3 + 2 = 5. The mixed-spin block equals r directly; the
          // same-spin block is r minus its copy with a and b exchanged.
          ab = std::max(ab, std::fabs(d - rs[at4(a, Nv + b, i, No + j, nv, nv, no)]));
          aa = std::max(aa, std::fabs(d - dx - rs[at4(a, b, i, j, nv, nv, no)]));
        }
  ASSERT_GT(max_abs(r), 1e-1);
  EXPECT_LT(ab, 1e-12 * max_abs(r));
  EXPECT_LT(aa, 1e-12 * max_abs(r));
}

TEST_F(QuarticSingles, UnrestrictedBlocksAreThoseOfSpinOrbitalForAnyBlocks) {
  struct Counts {
    I noa, nob;
  };
  // One case has more occupied orbitals of the first spin, the other more of the second, so
  // mixed-up dimensions show.
  for (const Counts c : {Counts{3, 2}, Counts{2, 4}}) {
    // Only the counts are set. They fix the block layout for the conversion helpers, and the
    // integrals come from the random blocks below.
    SpinSystem s{};
    s.n = 6;
    s.noa = c.noa;
    s.nob = c.nob;
    const I oa = s.noa, ob = s.nob, va = s.nva(), vb = s.nvb(), no = s.no(), nv = s.nv();
    unsigned seed = 6830 + unsigned(oa);
    const Vec xa = random_vec(va * oa, seed++), xb = random_vec(vb * ob, seed++), ya = random_vec(va * oa, seed++),
              yb = random_vec(vb * ob, seed++), vaa = random_vec(va * va * oa * oa, seed++),
              vbb = random_vec(vb * vb * ob * ob, seed++), vab = random_vec(va * vb * oa * ob, seed++);
    // Places the two spin blocks on the diagonal and leaves the mixed-spin elements zero. For noa
    // = 3, occupied orbital 1 of the second spin becomes column 4.
    auto assemble = [&](const Vec& a1, const Vec& b1) {
      Vec t(nv * no, 0.0);
      for (I i = 0; i < oa; ++i)
        for (I a = 0; a < va; ++a) t[a + nv * i] = a1[a + va * i];
      for (I i = 0; i < ob; ++i)
        for (I a = 0; a < vb; ++a) t[va + a + nv * (oa + i)] = b1[a + vb * i];
      return t;
    };
    Vec raa(vaa.size(), 0.0), rbb(vbb.size(), 0.0), rab(vab.size(), 0.0);
    // The factor 0.7 stands between ya and yb in this argument list, not after the integrals as in
    // sci_H2T1111.
    uci_H2T1111(raa.data(), rbb.data(), rab.data(), xa.data(), xb.data(), ya.data(), 0.7, yb.data(), vaa.data(),
                vbb.data(), vab.data(), int(oa), int(ob), int(va), int(vb));
    const Vec xs = assemble(xa, xb), ys = assemble(ya, yb), vs = so_from_u_doubles(s, vaa, vbb, vab);
    Vec rs(nv * nv * no * no, 0.0);
    sci_H2T1111(rs.data(), xs.data(), ys.data(), vs.data(), 0.7, int(no), int(nv));
    Vec waa, wbb, wab;
    u_from_so_doubles(s, rs, waa, wbb, wab);
    // All three blocks share one scale, so a block with small elements is not held to a bound
    // below the rounding of the others.
    const double scale = std::max({max_abs(waa), max_abs(wbb), max_abs(wab)});
    ASSERT_GT(scale, 1e-1);
    EXPECT_LT(max_diff(raa, waa), 1e-12 * scale) << oa << " " << ob;
    EXPECT_LT(max_diff(rbb, wbb), 1e-12 * scale) << oa << " " << ob;
    EXPECT_LT(max_diff(rab, wab), 1e-12 * scale) << oa << " " << ob;
  }
}

}  // namespace
}  // namespace qv::quartic_singles_terms_test
