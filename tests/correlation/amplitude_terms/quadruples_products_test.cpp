// Explicit quadruples products: sci_T22(T2, T2, 1/2) and sci_T1T3 against
// the quadruple coefficients of T2^2 / 2 |0> and T1 T3 |0> on determinants, with full antisymmetry and
// blindness to the descending-pair elements; sci_S22T4 against sci_T22 by
// the adjoint identity sum_canonical Y2 S22T4(X2, X4) = sum_canonical
// T22(Y2, X2) X4, and its clearing of repeated pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "correlation/amplitude_terms/determinant_oracle.hpp"
#include "correlation/amplitude_terms/quadruples_products.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"

namespace qv {
namespace {

using namespace qv::test;

double max_abs(const Vec& x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::fabs(v));
  return m;
}

// The first index runs fastest and nv comes before no in the arguments. With nv = 5 and no = 4 the
// strides of i, j, k, l are 625, 2500, 10000 and 40000, so (0,0,1,2,0,1,2,3) sits at 25 + 250 +
// 2500 + 20000 + 120000 = 142775.
I at8(I a, I b, I c, I d, I i, I j, I k, I l, I nv, I no) {
  return a + nv * (b + nv * (c + nv * (d + nv * (i + no * (j + no * (k + no * l))))));
}

TEST(QuadruplesProducts, T22IsTheQuadruplesOfT2SquaredOverTwo) {
  const SpinSystem s = open_system(5, 3, 2, 7600);
  const DeterminantOracle oracle(s);
  const I no = s.no(), nv = s.nv();
  const Vec t2 = antisymmetric_doubles(no, nv, 7601);
  Vec t4(nv * nv * nv * nv * no * no * no * no, 0.0);
  sci_T22(t4.data(), t2.data(), t2.data(), 0.5, int(no), int(nv));
  // T2 acts twice on the reference and the result is halved, which matches the factor 0.5 passed
  // to sci_T22 with the same array in both places.
  State y = oracle.doubles(t2, oracle.doubles(t2, {{oracle.reference(), 1.0}}));
  for (auto& [d, c] : y) c /= 2;
  double worst = 0, scale = 0;
  // Only a < b < c < d and i < j < k < l are visited, one of the 24 * 24 = 576 signed copies of
  // each amplitude. Starting at 3, 2 and 1 just skips empty inner ranges.
  for (I l = 3; l < no; ++l)
    for (I k = 2; k < l; ++k)
      for (I j = 1; j < k; ++j)
        for (I i = 0; i < j; ++i)
          for (I d = 3; d < nv; ++d)
            for (I c = 2; c < d; ++c)
              for (I b = 1; b < c; ++b)
                for (I a = 0; a < b; ++a) {
                  const State q = oracle.excitation({int(a), int(b), int(c), int(d)}, {int(i), int(j), int(k), int(l)});
                  double want = 0;
                  // The excitation carries its own sign relative to the stored determinant, so the
                  // coefficient in y is multiplied by ph. A determinant that y does not hold
                  // leaves want at zero.
                  for (const auto& [det, ph] : q)
                    if (y.count(det)) want = ph * y.at(det);
                  scale = std::max(scale, std::fabs(want));
                  worst = std::max(worst, std::fabs(t4[at8(a, b, c, d, i, j, k, l, nv, no)] - want));
                  // Odd permutations of either class negate.
                  EXPECT_EQ(t4[at8(b, a, c, d, i, j, k, l, nv, no)], -t4[at8(a, b, c, d, i, j, k, l, nv, no)]);
                  EXPECT_EQ(t4[at8(a, b, c, d, l, j, k, i, nv, no)], -t4[at8(a, b, c, d, i, j, k, l, nv, no)]);
                  // Both classes undergo two swaps here, so each sign is +1. The comparison is
                  // exact: the copies must agree to the last bit, not just within rounding.
                  EXPECT_EQ(t4[at8(c, d, a, b, j, i, l, k, nv, no)], t4[at8(a, b, c, d, i, j, k, l, nv, no)]);
                }
  ASSERT_GT(scale, 1e-1);
  EXPECT_LT(worst, 1e-12 * scale);
  // Repeated indices are never written.
  EXPECT_EQ(t4[at8(0, 0, 1, 2, 0, 1, 2, 3, nv, no)], 0.0);
}

TEST(QuadruplesProducts, T22IsSymmetricAndReadsOnlyAscendingPairs) {
  const I no = 4, nv = 5;
  const Vec x2 = antisymmetric_doubles(no, nv, 7611), y2 = antisymmetric_doubles(no, nv, 7612);
  Vec xg = x2, yg = y2;
  const Vec noise = random_vec(x2.size(), 7613);
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          if (a > b || i > j) {
            // Any element with a descending pair is spoiled, even if its other pair ascends.
            // Ascending and repeated pairs keep their values.
            xg[at4(a, b, i, j, nv, nv, no)] = noise[at4(a, b, i, j, nv, nv, no)];
            // The noise is taken from the swapped position with the opposite sign, so the two
            // spoiled inputs do not carry the same wrong values.
            yg[at4(a, b, i, j, nv, nv, no)] = -noise[at4(b, a, j, i, nv, nv, no)];
          }
  const I n4 = nv * nv * nv * nv * no * no * no * no;
  Vec p(n4, 0.0), q(n4, 0.0), g(n4, 0.0);
  sci_T22(p.data(), x2.data(), y2.data(), 0.7, int(no), int(nv));
  sci_T22(q.data(), y2.data(), x2.data(), 0.7, int(no), int(nv));
  sci_T22(g.data(), xg.data(), yg.data(), 0.7, int(no), int(nv));
  ASSERT_GT(max_abs(p), 1e-1);
  // Exchanging the factors may change the order of rounding, so this check has a tolerance. The
  // spoiled inputs must give exactly the same result, because the elements that count are
  // identical.
  EXPECT_LT(max_diff(p, q), 1e-12 * max_abs(p));
  EXPECT_EQ(p, g);
}

TEST(QuadruplesProducts, S22T4IsTheAdjointOfT22) {
  const I no = 5, nv = 4;
  const I n4 = nv * nv * nv * nv * no * no * no * no;
  const Vec x2 = antisymmetric_doubles(no, nv, 7621), y2 = antisymmetric_doubles(no, nv, 7622),
            z2 = antisymmetric_doubles(no, nv, 7623), w2 = antisymmetric_doubles(no, nv, 7624);
  // An antisymmetric X4 with several products' worth of structure.
  Vec x4(n4, 0.0), z4(n4, 0.0);
  // X4 only has to be antisymmetric for the identity to hold. Z4 below is T22(Y2, X2), the other
  // side of the scalar product.
  sci_T22(x4.data(), z2.data(), w2.data(), 1.0, int(no), int(nv));
  sci_T22(x4.data(), w2.data(), w2.data(), -0.3, int(no), int(nv));
  sci_T22(z4.data(), y2.data(), x2.data(), 1.0, int(no), int(nv));
  // An antisymmetric start lets the exact sign checks on r hold after the addition, while r - r0
  // isolates what the kernel contributed.
  const Vec r0 = antisymmetric_doubles(no, nv, 7625);
  Vec r = r0;
  sci_S22T4(r.data(), x2.data(), x4.data(), 1.0, int(no), int(nv));
  double lhs = 0, rhs = 0;
  // Both scalar products run over canonical elements only. Full sums would count each doubles term
  // 4 times and each quadruples term 576 times, so the two sides must not mix conventions.
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < j; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < b; ++a) {
          const I k = at4(a, b, i, j, nv, nv, no);
          lhs += y2[k] * (r[k] - r0[k]);
          EXPECT_EQ(r[at4(b, a, i, j, nv, nv, no)], -r[k]);
          EXPECT_EQ(r[at4(b, a, j, i, nv, nv, no)], r[k]);
        }
  // With nv = 4 and no = 5 there is one virtual quadruple and five occupied ones, so rhs has five
  // terms.
  for (I l = 3; l < no; ++l)
    for (I k = 2; k < l; ++k)
      for (I j = 1; j < k; ++j)
        for (I i = 0; i < j; ++i)
          for (I d = 3; d < nv; ++d)
            for (I c = 2; c < d; ++c)
              for (I b = 1; b < c; ++b)
                for (I a = 0; a < b; ++a) {
                  const I at = at8(a, b, c, d, i, j, k, l, nv, no);
                  rhs += z4[at] * x4[at];
                }
  ASSERT_GT(std::fabs(lhs), 1e-1);
  EXPECT_LT(std::fabs(lhs - rhs), 1e-12 * std::fabs(lhs));
  // Pairs with a repeated index are cleared.
  Vec t = random_vec(r0.size(), 7626);
  // With factor 0.0 the product adds nothing, so the zeros expected in the random target can only
  // come from clearing. One probe repeats a virtual index, the other an occupied one.
  sci_S22T4(t.data(), x2.data(), x4.data(), 0.0, int(no), int(nv));
  EXPECT_EQ(t[at4(1, 1, 0, 2, nv, nv, no)], 0.0);
  EXPECT_EQ(t[at4(0, 3, 2, 2, nv, nv, no)], 0.0);
}

TEST(QuadruplesProducts, T1T3IsTheQuadruplesOfT1T3AndRewritesEveryElement) {
  const SpinSystem s = open_system(5, 3, 2, 7630);
  const DeterminantOracle oracle(s);
  const I no = s.no(), nv = s.nv();
  const Vec t1 = random_vec(nv * no, 7631), t3 = antisymmetric_triples(no, nv, 7632);
  // The random start has no antisymmetry. Canonical elements must keep their old value plus the
  // product, while the permuted ones must lose theirs and follow the canonical element.
  const Vec r0 = random_vec(nv * nv * nv * nv * no * no * no * no, 7633);
  Vec t4 = r0;
  sci_T1T3(t4.data(), t1.data(), t3.data(), -0.4, int(no), int(nv));
  // T3 acts first, then T1. The two factors differ, so no 1/2 appears; the -0.4 enters through
  // want.
  const State y = oracle.singles(t1, oracle.triples(t3, {{oracle.reference(), 1.0}}));
  double worst = 0, scale = 0;
  for (I l = 3; l < no; ++l)
    for (I k = 2; k < l; ++k)
      for (I j = 1; j < k; ++j)
        for (I i = 0; i < j; ++i)
          for (I d = 3; d < nv; ++d)
            for (I c = 2; c < d; ++c)
              for (I b = 1; b < c; ++b)
                for (I a = 0; a < b; ++a) {
                  const State q = oracle.excitation({int(a), int(b), int(c), int(d)}, {int(i), int(j), int(k), int(l)});
                  double want = 0;
                  for (const auto& [det, ph] : q)
                    if (y.count(det)) want = -0.4 * ph * y.at(det);
                  const I at = at8(a, b, c, d, i, j, k, l, nv, no);
                  scale = std::max(scale, std::fabs(want));
                  worst = std::max(worst, std::fabs(t4[at] - r0[at] - want));
                  // Moving a behind d is a cycle of four, three swaps, hence the minus sign. The
                  // cycle of i, j, k below takes two swaps and keeps the sign.
                  EXPECT_EQ(t4[at8(b, c, d, a, i, j, k, l, nv, no)], -t4[at]);
                  EXPECT_EQ(t4[at8(a, b, c, d, j, k, i, l, nv, no)], t4[at]);
                }
  ASSERT_GT(scale, 1e-1);
  EXPECT_LT(worst, 1e-12 * scale);
  // These positions held random numbers, so zero means they were overwritten. The second probe
  // repeats occupied index 4 in the first and last places, which a check of neighbours alone would
  // miss.
  EXPECT_EQ(t4[at8(1, 1, 2, 3, 0, 1, 2, 3, nv, no)], 0.0);
  EXPECT_EQ(t4[at8(0, 1, 2, 3, 4, 1, 2, 4, nv, no)], 0.0);
}

}  // namespace
}  // namespace qv
