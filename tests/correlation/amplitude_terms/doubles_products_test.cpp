// The quadratic doubles term: the spin-orbital kernel against the doubles
// projection of H T2^2 / 2 applied determinant by determinant; the
// restricted kernel against the alpha-beta and same-spin blocks of the
// spin-orbital one on closed-shell images; the matrix-product twin against
// the plain restricted kernel; the unrestricted kernel against the spin
// blocks of the spin-orbital one on arrays assembled from random blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/determinant_oracle.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv::test;

// An empty vector gives 0, so the ASSERT_GT guards built on this helper fail on an empty or
// all-zero result as well.
double max_abs(const Vec& x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::fabs(v));
  return m;
}

// 1/4 sum t(a,b,i,j) a+_a a+_b a_j a_i on a state.
State apply_doubles(int no, I nv, const Vec& t, const State& in) {
  // Only i < j and a < b are summed. For an antisymmetric t the four orderings of each pair set
  // contribute equally, which uses up the factor 1/4. A t without that antisymmetry would give a
  // different operator.
  State out;
  for (const auto& [d0, c] : in)
    for (int j = 0; j < no; ++j)
      for (int i = 0; i < j; ++i)
        for (int b = 0; b < nv; ++b)
          for (int a = 0; a < b; ++a) {
            const double x = t[at4(a, b, i, j, nv, nv, no)];
            // apply changes its determinant and phase arguments, so each excitation starts from
            // fresh copies of d0 and c.
            Bits d = d0;
            double ph = c;
            // The rightmost operator acts first: remove i, then j, then create b, then a. Swapping
            // two of these calls would flip the sign. The chain stops at the first operator that
            // fails, and nothing is added then. Virtual a sits at orbital no + a, after the
            // occupied ones.
            if (apply(false, i, d, ph) && apply(false, j, d, ph) && apply(true, no + b, d, ph) &&
                apply(true, no + a, d, ph))
              out[d] += x * ph;
          }
  return out;
}

class DoublesProducts : public testing::Test {
 protected:
  // The baseline is read after the arena is set up, and TearDown demands the same free amount. A
  // kernel that keeps scratch memory therefore fails its test even when its numbers are right.
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    free_at_start = free_space();
  }
  void TearDown() override { EXPECT_EQ(free_space(), free_at_start); }
  static uint64_t free_space() {
    uint64_t m = 0;
    memm(&m, 0, 'm');
    return m;
  }
  uint64_t free_at_start = 0;
};

TEST_F(DoublesProducts, SpinOrbitalIsTheDoublesProjectionOfHTimesHalfT2Squared) {
  // Five occupied and five virtual spin orbitals, so that T2^2 reaches quadruples.
  const SpinSystem s = open_system(5, 3, 2, 6500);
  const DeterminantOracle oracle(s);
  const I no = s.no(), nv = s.nv();
  Vec t2 = antisymmetric_doubles(no, nv, 6510);
  for (double& v : t2) v *= 0.3;
  const Vec vvoo = s.so_block("vvoo");
  Vec r(t2.size(), 0.0);
  // Both factors are the same T2 and the scale is 1.0, and this is compared with H T2^2 / 2. The
  // half therefore belongs to the kernel's own definition and must not be applied again by a
  // caller.
  sci_H2T22(r.data(), t2.data(), t2.data(), vvoo.data(), 1.0, int(no), int(nv));

  const State ref{{oracle.reference(), 1.0}};
  // The inner call makes doubles from the reference and the outer one makes quadruples. The factor
  // 1/2 is applied to the coefficients afterwards, before the Hamiltonian acts.
  State sq = apply_doubles(int(no), nv, t2, apply_doubles(int(no), nv, t2, ref));
  for (auto& [d, c] : sq) c *= 0.5;
  const State hsq = oracle.hamiltonian(sq);
  Vec want(r.size(), 0.0);
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          want[at4(a, b, i, j, nv, nv, no)] =
              oracle.element(oracle.excitation({int(a), int(b)}, {int(i), int(j)}), sq, hsq);
  // The bound below is relative to the size of the reference values, so the test first makes sure
  // that these are not negligible.
  ASSERT_GT(max_abs(want), 1e-2);
  EXPECT_LT(max_diff(r, want), 1e-12 * max_abs(want));
}

TEST_F(DoublesProducts, RestrictedIsTheClosedShellBlockOfSpinOrbital) {
  const I No = 3, Nv = 4, no = 2 * No, nv = 2 * Nv;
  const Vec x2 = exchange_symmetric_doubles(No, Nv, 6520), y2 = exchange_symmetric_doubles(No, Nv, 6521),
            v2 = exchange_symmetric_doubles(No, Nv, 6522);
  // A random starting target shows that the restricted kernel adds to what is there. The
  // comparison below subtracts r0 to isolate the contribution.
  const Vec r0 = random_vec(Nv * Nv * No * No, 6523);
  Vec r = r0;
  rci_H2T22(r.data(), x2.data(), y2.data(), v2.data(), 0.7, int(No), int(Nv));
  const Vec xs = so_doubles(x2, No, Nv), ys = so_doubles(y2, No, Nv), vs = so_doubles(v2, No, Nv);
  Vec rs(xs.size(), 0.0);
  sci_H2T22(rs.data(), xs.data(), ys.data(), vs.data(), 0.7, int(no), int(nv));
  double ab = 0, aa = 0, scale = 0;
  for (I j = 0; j < No; ++j)
    for (I i = 0; i < No; ++i)
      for (I b = 0; b < Nv; ++b)
        for (I a = 0; a < Nv; ++a) {
          const I k = at4(a, b, i, j, Nv, Nv, No);
          // Here d is the contribution at (a,b,i,j) and dx the one with the virtuals swapped. In
          // the spin-orbital arrays alpha comes first and beta follows at offsets Nv and No. With
          // Nv = 4 and No = 3, element (1,2,0,1) is compared with (1,6,0,4) for alpha-beta, and d
          // - dx with (1,2,0,1) for alpha-alpha.
          const double d = r[k] - r0[k], dx = r[at4(b, a, i, j, Nv, Nv, No)] - r0[at4(b, a, i, j, Nv, Nv, No)];
          scale = std::max(scale, std::fabs(d));
          ab = std::max(ab, std::fabs(d - rs[at4(a, Nv + b, i, No + j, nv, nv, no)]));
          aa = std::max(aa, std::fabs(d - dx - rs[at4(a, b, i, j, nv, nv, no)]));
        }
  ASSERT_GT(scale, 1e-1);
  EXPECT_LT(ab, 1e-12 * scale);
  EXPECT_LT(aa, 1e-12 * scale);
}

TEST_F(DoublesProducts, MatrixProductTwinNeedsPairSymmetricFactorsOnly) {
  const I No = 3, Nv = 5;
  const Vec x2 = exchange_symmetric_doubles(No, Nv, 6530), y2 = exchange_symmetric_doubles(No, Nv, 6531),
            v2 = random_vec(Nv * Nv * No * No, 6532), r0 = random_vec(Nv * Nv * No * No, 6533);
  Vec plain = r0, mm = r0;
  rci_H2T22(plain.data(), x2.data(), y2.data(), v2.data(), -1.3, int(No), int(Nv));
  rci_H2T22_mm(mm.data(), x2.data(), y2.data(), v2.data(), -1.3, int(No), int(Nv));
  // The scale is the size of the added contribution, not of the whole target, so r0 cannot hide a
  // relative error.
  const double scale = max_diff(plain, r0);
  ASSERT_GT(scale, 1e-1);
  EXPECT_LT(max_diff(plain, mm), 1e-12 * scale);

  // Without the pair symmetry of X2 the two differ.
  const Vec x2n = random_vec(x2.size(), 6534);
  plain = r0;
  mm = r0;
  rci_H2T22(plain.data(), x2n.data(), y2.data(), v2.data(), 1.0, int(No), int(Nv));
  rci_H2T22_mm(mm.data(), x2n.data(), y2.data(), v2.data(), 1.0, int(No), int(Nv));
  // This pins down the precondition: only X2 loses its symmetry here, and that alone makes the two
  // kernels disagree. V2 is unsymmetric in the agreeing case above too, so it carries no such
  // requirement.
  EXPECT_GT(max_diff(plain, mm), 1e-3);

  // x = 0 leaves the target as it was.
  mm = r0;
  rci_H2T22_mm(mm.data(), x2.data(), y2.data(), v2.data(), 0.0, int(No), int(Nv));
  plain = r0;
  rci_H2T22(plain.data(), x2.data(), y2.data(), v2.data(), 0.0, int(No), int(Nv));
  // Exact equality is intended: with a zero factor neither kernel may alter the target, not even
  // by rounding or symmetrising.
  EXPECT_EQ(mm, r0);
  EXPECT_EQ(plain, r0);
}

TEST_F(DoublesProducts, UnrestrictedBlocksAreThoseOfSpinOrbitalForAnyBlocks) {
  // Only the counts of the system matter: Noa 3, Nob 2, Nva 2, Nvb 3.
  SpinSystem s{};
  s.n = 5;
  s.noa = 3;
  s.nob = 2;
  const I oa = s.noa, ob = s.nob, va = s.nva(), vb = s.nvb();
  const I naa = va * va * oa * oa, nbb = vb * vb * ob * ob, nab = va * vb * oa * ob;
  unsigned seed = 6540;
  // Each call draws three new arrays from consecutive seeds, so X, Y and V share no data. The
  // same-spin blocks are plain random numbers without antisymmetry, hence "any blocks" in the test
  // name.
  auto blocks = [&](Vec& aa, Vec& bb, Vec& ab) {
    aa = random_vec(naa, seed++);
    bb = random_vec(nbb, seed++);
    ab = random_vec(nab, seed++);
  };
  Vec xaa, xbb, xab, yaa, ybb, yab, vaa, vbb, vab;
  blocks(xaa, xbb, xab);
  blocks(yaa, ybb, yab);
  blocks(vaa, vbb, vab);
  Vec raa(naa, 0.0), rbb(nbb, 0.0), rab(nab, 0.0);
  // The scale factor sits between the X and Y blocks in the argument list, unlike in the
  // spin-orbital call below, where it follows all the arrays.
  uci_H2T22(raa.data(), rbb.data(), rab.data(), xaa.data(), xbb.data(), xab.data(), 0.9, yaa.data(), ybb.data(),
            yab.data(), vaa.data(), vbb.data(), vab.data(), int(oa), int(ob), int(va), int(vb));
  const Vec xs = so_from_u_doubles(s, xaa, xbb, xab), ys = so_from_u_doubles(s, yaa, ybb, yab),
            vs = so_from_u_doubles(s, vaa, vbb, vab);
  Vec rs(xs.size(), 0.0);
  sci_H2T22(rs.data(), xs.data(), ys.data(), vs.data(), 0.9, int(s.no()), int(s.nv()));
  Vec waa, wbb, wab;
  u_from_so_doubles(s, rs, waa, wbb, wab);
  // One common scale serves the three blocks, so a block with small entries is not held to a
  // tighter bound than the others.
  const double scale = std::max({max_abs(waa), max_abs(wbb), max_abs(wab)});
  ASSERT_GT(scale, 1e-1);
  EXPECT_LT(max_diff(raa, waa), 1e-12 * scale);
  EXPECT_LT(max_diff(rbb, wbb), 1e-12 * scale);
  EXPECT_LT(max_diff(rab, wab), 1e-12 * scale);
}

}  // namespace
}  // namespace qv
