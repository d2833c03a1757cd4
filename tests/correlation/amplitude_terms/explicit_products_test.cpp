// Explicit products and contractions: the spin-orbital singles-doubles
// product against its antisymmetrised definition summed over all index
// permutations, the adjoint pairs under the plain scalar product, and the
// restricted and unrestricted forms against spin blocks of the spin-orbital
// kernels on closed-shell images and assembled arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"

namespace qv {
namespace {

using namespace qv::test;

double dot(const Vec& x, const Vec& y) {
  double s = 0;
  for (std::size_t k = 0; k < x.size(); ++k) s += x[k] * y[k];
  return s;
}

double max_abs(const Vec& x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::fabs(v));
  return m;
}

// The first three entries are the cyclic, even permutations and the last three are single swaps,
// hence odd. kSigns relies on this order, so the two tables must change together.
constexpr std::array<std::array<int, 3>, 6> kPerms = {{{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}}};
constexpr int kSigns[6] = {1, 1, 1, -1, -1, -1};

TEST(ExplicitProducts, SpinOrbitalSinglesDoublesProductIsTheAntisymmetrisedProduct) {
  const I no = 4, nv = 5;
  const Vec u1 = random_vec(nv * no, 6600), x2 = antisymmetric_doubles(no, nv, 6601);
  Vec r3(nv * nv * nv * no * no * no, 0.0);
  sci_T12(r3.data(), u1.data(), x2.data(), 1.5, int(no), int(nv));
  double worst = 0;
  for (I k = 0; k < no; ++k)
    for (I j = 0; j < no; ++j)
      for (I i = 0; i < no; ++i)
        for (I c = 0; c < nv; ++c)
          for (I b = 0; b < nv; ++b)
            for (I a = 0; a < nv; ++a) {
              const I v[3] = {a, b, c}, o[3] = {i, j, k};
              // Sums all 36 pairs of a virtual and an occupied permutation. The first permuted
              // index goes to the singles factor and the other two to the doubles. For p = 1 the
              // singles take b and the doubles take c and a.
              double s = 0;
              for (int p = 0; p < 6; ++p)
                for (int q = 0; q < 6; ++q) {
                  const auto& P = kPerms[p];
                  const auto& Q = kPerms[q];
                  s += kSigns[p] * kSigns[q] * u1[v[P[0]] + nv * o[Q[0]]] *
                       x2[at4(v[P[1]], v[P[2]], o[Q[1]], o[Q[2]], nv, nv, no)];
                }
              // Exchanging the two indices inside the virtual or the occupied pair of x2 flips
              // both the permutation sign and x2, so each distinct product occurs 2 * 2 = 4 times.
              // Dividing by 4 leaves 9 distinct terms. The factor 1.5 is the scale given to the
              // kernel.
              worst = std::max(worst, std::fabs(r3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)] - 1.5 * s / 4));
            }
  ASSERT_GT(max_abs(r3), 1e-1);
  EXPECT_LT(worst, 1e-13 * max_abs(r3));
}

// Contracting with a fixed factor must undo multiplying by it under the scalar product, so one
// number can be computed along different routes. That ties the prefactors and signs of the
// contractions to those of the products.
TEST(ExplicitProducts, ContractionsAreAdjointsOfTheProducts) {
  const I no = 3, nv = 4;
  const Vec u1 = random_vec(nv * no, 6610), v1 = random_vec(nv * no, 6611), y2 = antisymmetric_doubles(no, nv, 6612),
            x2 = antisymmetric_doubles(no, nv, 6613), y3 = antisymmetric_triples(no, nv, 6614);
  Vec p2(y2.size(), 0.0), r1(u1.size(), 0.0);
  sci_S2T11(p2.data(), u1.data(), v1.data(), 1.0, int(no), int(nv));
  sci_S11T2(r1.data(), u1.data(), y2.data(), 1.0, int(no), int(nv));
  // The dot product runs over all stored elements, and each distinct double excitation is stored
  // 2! * 2! = 4 times, so the doubles side is divided by 4. Singles are stored once and need no
  // factor.
  const double lhs = dot(y2, p2) / 4, rhs = dot(v1, r1);
  EXPECT_GT(std::fabs(rhs), 1e-1);
  EXPECT_NEAR(lhs, rhs, 1e-12 * std::fabs(rhs));

  Vec p3(y3.size(), 0.0), s1(u1.size(), 0.0), s2(x2.size(), 0.0);
  sci_T12(p3.data(), u1.data(), x2.data(), 1.0, int(no), int(nv));
  sci_S12T3(s1.data(), x2.data(), y3.data(), 1.0, int(no), int(nv));
  sci_S21T3(s2.data(), u1.data(), y3.data(), 1.0, int(no), int(nv));
  // These are three routes to the same scalar: multiply u1 by x2 and project on y3, contract x2
  // out and project on u1, or contract u1 out and project on x2. Triples repeat each excitation 3!
  // * 3! = 36 times.
  const double a = dot(y3, p3) / 36, b = dot(u1, s1), c = dot(x2, s2) / 4;
  EXPECT_GT(std::fabs(b), 1e-1);
  EXPECT_NEAR(a, b, 1e-12 * std::fabs(b));
  EXPECT_NEAR(c, b, 1e-12 * std::fabs(b));
}

TEST(ExplicitProducts, RestrictedFormsAreClosedShellBlocks) {
  const I No = 2, Nv = 3, no = 2 * No, nv = 2 * Nv;
  const Vec u1 = random_vec(Nv * No, 6620), v1 = random_vec(Nv * No, 6621), w1 = random_vec(Nv * No, 6622);
  const Vec x2 = exchange_symmetric_doubles(No, Nv, 6623), v2 = exchange_symmetric_doubles(No, Nv, 6624);
  const Vec us = so_singles(u1, No, Nv), vs = so_singles(v1, No, Nv), ws = so_singles(w1, No, Nv),
            xs = so_doubles(x2, No, Nv), v2s = so_doubles(v2, No, Nv);
  auto r4 = [&](I a, I b, I i, I j) { return at4(a, b, i, j, Nv, Nv, No); };
  auto s4 = [&](I a, I b, I i, I j) { return at4(a, b, i, j, nv, nv, no); };

  Vec r2(x2.size(), 0.0), q2(xs.size(), 0.0);
  rci_S2T11(r2.data(), u1.data(), v1.data(), 1.0, int(No), int(Nv));
  sci_S2T11(q2.data(), us.data(), vs.data(), 1.0, int(no), int(nv));
  // One maximum covers two spin blocks: alpha-beta directly, and alpha-alpha as the restricted
  // element minus its copy with a and b exchanged.
  double d2 = 0;
  for (I j = 0; j < No; ++j)
    for (I i = 0; i < No; ++i)
      for (I b = 0; b < Nv; ++b)
        for (I a = 0; a < Nv; ++a)
          d2 = std::max({d2, std::fabs(r2[r4(a, b, i, j)] - q2[s4(a, Nv + b, i, No + j)]),
                         std::fabs(r2[r4(a, b, i, j)] - r2[r4(b, a, i, j)] - q2[s4(a, b, i, j)])});
  EXPECT_LT(d2, 1e-14);

  Vec r1(u1.size(), 0.0), q1(us.size(), 0.0);
  rci_S11T2(r1.data(), u1.data(), x2.data(), 1.0, int(No), int(Nv));
  sci_S11T2(q1.data(), us.data(), xs.data(), 1.0, int(no), int(nv));
  // The alpha and beta blocks of the spin-orbital singles must both equal the single restricted
  // array.
  double d1 = 0;
  for (I i = 0; i < No; ++i)
    for (I a = 0; a < Nv; ++a)
      d1 = std::max({d1, std::fabs(r1[a + Nv * i] - q1[a + nv * i]),
                     std::fabs(r1[a + Nv * i] - q1[Nv + a + nv * (No + i)])});
  EXPECT_GT(max_abs(r1), 1e-1);
  EXPECT_LT(d1, 1e-13);

  Vec r3(Nv * Nv * Nv * No * No * No, 0.0), q3(nv * nv * nv * no * no * no, 0.0);
  rci_T12(r3.data(), u1.data(), x2.data(), 1.0, int(No), int(Nv));
  sci_T12(q3.data(), us.data(), xs.data(), 1.0, int(no), int(nv));
  // The restricted triples are the alpha-alpha-beta block, with the third particle beta. With Nv =
  // 3 and No = 2, element (0,1,2,0,1,1) is compared with spin-orbital element (0,1,5,0,1,3).
  double d3 = 0;
  for (I k = 0; k < No; ++k)
    for (I j = 0; j < No; ++j)
      for (I i = 0; i < No; ++i)
        for (I c = 0; c < Nv; ++c)
          for (I b = 0; b < Nv; ++b)
            for (I a = 0; a < Nv; ++a)
              d3 = std::max(d3, std::fabs(r3[at6(a, b, c, i, j, k, Nv, Nv, Nv, No, No)] -
                                          q3[at6(a, b, Nv + c, i, j, No + k, nv, nv, nv, no, no)]));
  EXPECT_GT(max_abs(r3), 1e-1);
  EXPECT_LT(d3, 1e-13);

  // Triples of the shape the drivers contract: products of singles and pair-symmetric doubles.
  Vec y3(r3.size(), 0.0), y3s(q3.size(), 0.0), t1(u1.size(), 0.0), t1s(us.size(), 0.0);
  // The triples are built from w1 and v2, not from the x2 they are then contracted with. The
  // restricted and the spin-orbital kernel each build their own y3, so this check also depends on
  // rci_T12 and sci_T12 agreeing.
  rci_T12(y3.data(), w1.data(), v2.data(), 1.0, int(No), int(Nv));
  sci_T12(y3s.data(), ws.data(), v2s.data(), 1.0, int(no), int(nv));
  rci_S12T3(t1.data(), x2.data(), y3.data(), 1.0, int(No), int(Nv));
  sci_S12T3(t1s.data(), xs.data(), y3s.data(), 1.0, int(no), int(nv));
  double d4 = 0;
  for (I i = 0; i < No; ++i)
    for (I a = 0; a < Nv; ++a) d4 = std::max(d4, std::fabs(t1[a + Nv * i] - t1s[a + nv * i]));
  EXPECT_GT(max_abs(t1), 1e-1);
  EXPECT_LT(d4, 1e-12 * max_abs(t1));
}

TEST(ExplicitProducts, UnrestrictedSinglesProductIsTheSpinBlocks) {
  // The system only supplies the orbital counts that the block helpers need. No Hamiltonian
  // elements are used in this test.
  SpinSystem s{};
  s.n = 5;
  s.noa = 3;
  s.nob = 2;
  const I oa = s.noa, ob = s.nob, va = s.nva(), vb = s.nvb(), no = s.no(), nv = s.nv();
  const Vec ua = random_vec(va * oa, 6630), ub = random_vec(vb * ob, 6631), wa = random_vec(va * oa, 6632),
            wb = random_vec(vb * ob, 6633);
  // Places the alpha singles first and the beta singles behind them in both indices. Elements that
  // would change spin stay zero. With va = 2, oa = 3 and nv = 5, beta element a = 1, i = 0 lands
  // at 3 + 5 * 3 = 18.
  auto assemble = [&](const Vec& a1, const Vec& b1) {
    Vec t(nv * no, 0.0);
    for (I i = 0; i < oa; ++i)
      for (I a = 0; a < va; ++a) t[a + nv * i] = a1[a + va * i];
    for (I i = 0; i < ob; ++i)
      for (I a = 0; a < vb; ++a) t[va + a + nv * (oa + i)] = b1[a + vb * i];
    return t;
  };
  Vec raa(va * va * oa * oa, 0.0), rbb(vb * vb * ob * ob, 0.0), rab(va * vb * oa * ob, 0.0);
  // The scale factor stands between the alpha and beta parts of the second singles factor in this
  // argument list. Putting it after wb, as the spin-orbital order suggests, would not match the
  // signature.
  uci_S2T11(raa.data(), rbb.data(), rab.data(), ua.data(), ub.data(), wa.data(), 0.8, wb.data(), int(oa), int(ob),
            int(va), int(vb));
  const Vec us = assemble(ua, ub), ws = assemble(wa, wb);
  Vec rs(nv * nv * no * no, 0.0);
  sci_S2T11(rs.data(), us.data(), ws.data(), 0.8, int(no), int(nv));
  Vec waa, wbb, wab;
  u_from_so_doubles(s, rs, waa, wbb, wab);
  EXPECT_GT(max_abs(wab), 1e-1);
  EXPECT_LT(max_diff(raa, waa), 1e-14);
  EXPECT_LT(max_diff(rbb, wbb), 1e-14);
  EXPECT_LT(max_diff(rab, wab), 1e-14);
}

TEST(ExplicitProducts, CanonicalWritersAntisymmetriseTheirTarget) {
  const I no = 3, nv = 4;
  const Vec u1 = random_vec(nv * no, 6640);
  const Vec y3 = antisymmetric_triples(no, nv, 6641);
  Vec r2 = random_vec(nv * nv * no * no, 6642);
  // With a zero factor the contraction adds nothing, so the antisymmetry checked below can only
  // come from the way the kernel writes its target. Callers must not expect a general r2 to come
  // back unchanged.
  sci_S21T3(r2.data(), u1.data(), y3.data(), 0.0, int(no), int(nv));
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a) {
          // For a == b or i == j these equalities require x to be zero, so the diagonal elements
          // are covered too. The comparison is exact, with no rounding allowance.
          const double x = r2[at4(a, b, i, j, nv, nv, no)];
          EXPECT_EQ(x, -r2[at4(b, a, i, j, nv, nv, no)]);
          EXPECT_EQ(x, -r2[at4(a, b, j, i, nv, nv, no)]);
        }
  Vec r3 = random_vec(nv * nv * nv * no * no * no, 6643);
  const Vec x2 = antisymmetric_doubles(no, nv, 6644);
  sci_T12(r3.data(), u1.data(), x2.data(), 0.0, int(no), int(nv));
  for (I k = 0; k < no; ++k)
    for (I j = 0; j < no; ++j)
      for (I i = 0; i < no; ++i)
        for (I c = 0; c < nv; ++c)
          for (I b = 0; b < nv; ++b)
            for (I a = 0; a < nv; ++a) {
              // Swapping two virtuals alone changes the sign. Cycling virtuals and occupied
              // indices together is an even permutation of each set, so the value stays the same.
              const double x = r3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)];
              EXPECT_EQ(x, -r3[at6(b, a, c, i, j, k, nv, nv, nv, no, no)]);
              EXPECT_EQ(x, r3[at6(b, c, a, j, k, i, nv, nv, nv, no, no)]);
            }
}

}  // namespace
}  // namespace qv
