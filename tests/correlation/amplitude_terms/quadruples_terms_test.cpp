// Doubles into quadruples: with antisymmetric inputs every element of the
// result is the antisymmetrised product P(ab/cd) P(ij/kl) T2 Rvvoo at that
// position, the kernel is adjoint to the quadruples-into-doubles term under
// the 1/4 and 1/576 scalar products and symmetric in its two arrays; only
// the canonical elements of the result are read.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "correlation/amplitude_terms/quadruples_terms.hpp"
#include "correlation/amplitude_terms/quadruples_update.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"

namespace qv {
namespace {

using namespace qv::test;

double plain_dot(const Vec& x, const Vec& y) {
  double s = 0;
  for (std::size_t k = 0; k < x.size(); ++k) s += x[k] * y[k];
  return s;
}

// P(pq/rs) over the six splits with their signs, for one class.
double split_sum(const std::array<I, 4>& v, const std::array<I, 4>& o,
                 const std::function<double(I, I, I, I, I, I, I, I)>& f) {
  // (first pair, second pair, sign) of P(pq/rs) f(p,q;r,s).
  static constexpr int kSplit[6][5] = {{0, 1, 2, 3, 1},  {0, 2, 1, 3, -1}, {0, 3, 1, 2, 1},
                                       {1, 2, 0, 3, 1},  {1, 3, 0, 2, -1}, {2, 3, 0, 1, 1}};
  double s = 0;
  for (const auto& x : kSplit)
    for (const auto& y : kSplit)
      s += x[4] * y[4] * f(v[x[0]], v[x[1]], v[x[2]], v[x[3]], o[y[0]], o[y[1]], o[y[2]], o[y[3]]);
  return s;
}

TEST(QuadruplesTerms, DoublesIntoQuadruplesIsTheAntisymmetrisedProduct) {
  const I no = 4, nv = 5;
  const Vec t2 = antisymmetric_doubles(no, nv, 1), r = antisymmetric_doubles(no, nv, 2);
  const I n = nv * nv * nv * nv * no * no * no * no;
  Vec r4(n, 0.0);
  sci_H4T2(r4.data(), t2.data(), r.data(), static_cast<int>(no), static_cast<int>(nv));
  auto f = [&](I a, I b, I c, I d, I i, I j, I k, I l) {
    return t2[at4(a, b, i, j, nv, nv, no)] * r[at4(c, d, k, l, nv, nv, no)];
  };
  double size = 0;
  for (I e = 0; e < n; ++e) {
    std::array<I, 4> v, o;
    I m = e;
    for (auto& x : v) x = m % nv, m /= nv;
    for (auto& x : o) x = m % no, m /= no;
    const double want = split_sum(v, o, f);
    size = std::fmax(size, std::fabs(want));
    ASSERT_NEAR(r4[e], want, 1e-13) << e;
  }
  EXPECT_GT(size, 0.5);
  // Symmetric in the two arrays.
  Vec s4(n, 0.0);
  sci_H4T2(s4.data(), r.data(), t2.data(), static_cast<int>(no), static_cast<int>(nv));
  EXPECT_LT(max_diff(r4, s4), 1e-13);
}

TEST(QuadruplesTerms, AdjointToQuadruplesIntoDoubles) {
  const I no = 5, nv = 6;
  const Vec x = antisymmetric_doubles(no, nv, 3), r = antisymmetric_doubles(no, nv, 4),
            y = antisymmetric_quadruples(no, nv, 5);
  Vec hx(y.size(), 0.0), hy(x.size(), 0.0);
  sci_H4T2(hx.data(), x.data(), r.data(), static_cast<int>(no), static_cast<int>(nv));
  sci_H2T4(hy.data(), y.data(), r.data(), static_cast<int>(no), static_cast<int>(nv));
  const double l = plain_dot(x, hy) / 4, rr = plain_dot(y, hx) / 576;
  EXPECT_NEAR(l, rr, 1e-12 * std::fabs(rr));
  EXPECT_GT(std::fabs(rr), 1e-2);
}

// The quadruples energy against the explicit route: Q from sci_H4T2, T from
// Q / D by sci_T4 (shift 0), E = T . Q / 576; negative with occupied levels
// below the virtual ones; off-diagonal Fock elements and the old result are
// not read; symmetric in T2 and Rvvoo.
TEST(QuadruplesTerms, QuadruplesEnergyEqualsTheExplicitRoute) {
  const I no = 5, nv = 5, n = nv * nv * nv * nv * no * no * no * no;
  const Vec t2 = antisymmetric_doubles(no, nv, 9), r = antisymmetric_doubles(no, nv, 10);
  Vec foo = random_vec(no * no, 11), fvv = random_vec(nv * nv, 12);
  for (I p = 0; p < no; ++p) foo[p * (no + 1)] = -1.5 + 0.1 * p;
  for (I p = 0; p < nv; ++p) fvv[p * (nv + 1)] = 0.7 + 0.2 * p;
  const int o = static_cast<int>(no), v = static_cast<int>(nv);
  Vec q(n, 0.0), t(n, 0.0);
  sci_H4T2(q.data(), t2.data(), r.data(), o, v);
  sci_T4(t.data(), q.data(), foo.data(), fvv.data(), o, v, 0.0);
  const double explicit_route = plain_dot(t, q) / 576;
  double e = 123.0, swapped = -7.0;
  sci_E4(t2.data(), r.data(), foo.data(), fvv.data(), &e, o, v);
  sci_E4(r.data(), t2.data(), foo.data(), fvv.data(), &swapped, o, v);
  EXPECT_NEAR(e, explicit_route, 1e-12 * std::fabs(explicit_route));
  EXPECT_NEAR(swapped, e, 1e-13 * std::fabs(e));
  EXPECT_LT(e, -1e-3);
  // Fewer than four occupied: zero.
  const Vec t3 = antisymmetric_doubles(3, nv, 13);
  sci_E4(t3.data(), t3.data(), foo.data(), fvv.data(), &e, 3, v);
  EXPECT_NEAR(e, 0.0, 1e-15);
}

TEST(QuadruplesTerms, OnlyCanonicalElementsAreRead) {
  const I no = 4, nv = 4, n = 65536;
  const Vec zero(nv * nv * no * no, 0.0);
  Vec r4 = random_vec(n, 6);
  const double canonical = r4[0 + nv * (1 + nv * (2 + nv * (3 + nv * (0 + no * (1 + no * (2 + no * 3))))))];
  sci_H4T2(r4.data(), zero.data(), zero.data(), static_cast<int>(no), static_cast<int>(nv));
  // (1,0,2,3,0,1,2,3) and (3,2,1,0,0,1,2,3) now follow the canonical element;
  // a repeated index holds zero.
  EXPECT_EQ(r4[1 + nv * (0 + nv * (2 + nv * (3 + nv * (0 + no * (1 + no * (2 + no * 3))))))], -canonical);
  EXPECT_EQ(r4[3 + nv * (2 + nv * (1 + nv * (0 + nv * (0 + no * (1 + no * (2 + no * 3))))))], canonical);
  EXPECT_EQ(r4[0 + nv * (0 + nv * (1 + nv * (2 + nv * (0 + no * (1 + no * (2 + no * 3))))))], 0.0);
  // Fewer than four occupied: every element zero.
  Vec small = random_vec(nv * nv * nv * nv * 81, 7);
  const Vec t2 = antisymmetric_doubles(3, nv, 8);
  sci_H4T2(small.data(), t2.data(), t2.data(), 3, static_cast<int>(nv));
  for (const double v : small) ASSERT_EQ(v, 0.0);
}

}  // namespace
}  // namespace qv
