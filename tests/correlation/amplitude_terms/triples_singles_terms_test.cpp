// Singles-triples couplings: the two spin-orbital directions adjoint under
// the 1/36 weight, the unrestricted ones likewise and against the spin blocks
// of the spin-orbital result, the restricted ones against the unrestricted
// on closed shells, and the closed forms of all-ones arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/triples_singles_terms.hpp"

namespace qv {
namespace {

using namespace qv::test;

double plain_dot(const Vec& x, const Vec& y) {
  double s = 0;
  for (std::size_t k = 0; k < x.size(); ++k) s += x[k] * y[k];
  return s;
}

// The same vvoo integrals in two forms, three spin blocks for the unrestricted kernels and one
// spin-orbital array, so that both sides of a comparison see one Hamiltonian.
struct Blocks {
  Vec raa, rbb, rab, rso;
  explicit Blocks(const SpinSystem& s)
      : raa(s.u_block("vvoo", "aa")), rbb(s.u_block("vvoo", "bb")), rab(s.u_block("vvoo", "ab")),
        rso(s.so_block("vvoo")) {}
};

TEST(TriplesSinglesTerms, SpinOrbitalAdjointAndUnrestrictedBlocks) {
  const SpinSystem s = open_system(6, 3, 2, 2100);
  const I oa = s.noa, ob = s.nob, va = s.nva(), vb = s.nvb(), no = s.no(), nv = s.nv();
  const Blocks r(s);
  const Vec t1a = random_vec(va * oa, 1), t1b = random_vec(vb * ob, 2);
  Vec t1(no * nv, 0.0);
  // Alpha orbitals come first in both spaces: beta element (0, 0) lands at virtual va, occupied
  // oa. The spin-flip elements stay at the zero set here, as the unrestricted kernel has no input
  // for them.
  for (I i = 0; i < oa; ++i)
    for (I a = 0; a < va; ++a) t1[a + nv * i] = t1a[a + va * i];
  for (I i = 0; i < ob; ++i)
    for (I a = 0; a < vb; ++a) t1[va + a + nv * (oa + i)] = t1b[a + vb * i];
  Vec g3(nv * nv * nv * no * no * no, 0.0);
  sci_H3T1(g3.data(), t1.data(), r.rso.data(), no, nv);
  Vec gaaa(va * va * va * oa * oa * oa, 0.0), gbbb(vb * vb * vb * ob * ob * ob, 0.0),
      gaab(va * va * vb * oa * oa * ob, 0.0), gabb(va * vb * vb * oa * ob * ob, 0.0);
  uci_H3T1(gaaa.data(), gbbb.data(), gaab.data(), gabb.data(), t1a.data(), t1b.data(), r.raa.data(), r.rbb.data(),
           r.rab.data(), oa, ob, va, vb);
  auto so = [&](I a, I b, I c, I i, I j, I k) { return g3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)]; };
  double worst = 0;
  // Full ranges, not just increasing ones, so the signed copies and the zeros at repeated indices
  // are compared as well.
  for (I k = 0; k < oa; ++k)
    for (I j = 0; j < oa; ++j)
      for (I i = 0; i < oa; ++i)
        for (I c = 0; c < va; ++c)
          for (I b = 0; b < va; ++b)
            for (I a = 0; a < va; ++a)
              worst = std::max(worst, std::fabs(gaaa[at6(a, b, c, i, j, k, va, va, va, oa, oa)] - so(a, b, c, i, j, k)));
  for (I k = 0; k < ob; ++k)
    for (I j = 0; j < ob; ++j)
      for (I i = 0; i < ob; ++i)
        for (I c = 0; c < vb; ++c)
          for (I b = 0; b < vb; ++b)
            for (I a = 0; a < vb; ++a)
              worst = std::max(worst, std::fabs(gbbb[at6(a, b, c, i, j, k, vb, vb, vb, ob, ob)] -
                                                so(va + a, va + b, va + c, oa + i, oa + j, oa + k)));
  // Only the third virtual and the third occupied index are beta here, so they alone take the va
  // and oa offsets.
  for (I k = 0; k < ob; ++k)
    for (I j = 0; j < oa; ++j)
      for (I i = 0; i < oa; ++i)
        for (I c = 0; c < vb; ++c)
          for (I b = 0; b < va; ++b)
            for (I a = 0; a < va; ++a)
              worst = std::max(worst, std::fabs(gaab[at6(a, b, c, i, j, k, va, va, vb, oa, oa)] -
                                                so(a, b, va + c, i, j, oa + k)));
  for (I k = 0; k < ob; ++k)
    for (I j = 0; j < ob; ++j)
      for (I i = 0; i < oa; ++i)
        for (I c = 0; c < vb; ++c)
          for (I b = 0; b < vb; ++b)
            for (I a = 0; a < va; ++a)
              worst = std::max(worst, std::fabs(gabb[at6(a, b, c, i, j, k, va, vb, vb, oa, ob)] -
                                                so(a, va + b, va + c, i, oa + j, oa + k)));
  EXPECT_LT(worst, 1e-13);

  // Adjoint: x . H1T3(y) = 1/36 y . H3T1(x).
  const Vec y = antisymmetric_triples(no, nv, 3), x = random_vec(no * nv, 4);
  Vec gx(g3.size(), 0.0), gy(no * nv, 0.0);
  sci_H3T1(gx.data(), x.data(), r.rso.data(), no, nv);
  sci_H1T3(gy.data(), y.data(), r.rso.data(), no, nv);
  const double lhs = plain_dot(x, gy), rhs = plain_dot(y, gx) / 36;
  EXPECT_NEAR(lhs, rhs, 1e-12 * std::fabs(rhs));

  // The unrestricted pair, adjoint with the 1/36 and 1/4 weights.
  // Same-spin blocks fully antisymmetric, mixed blocks in their like-spin pairs.
  const Vec yaaa_full = antisymmetric_triples(oa, va, 7), ybbb_full = antisymmetric_triples(ob, vb, 8);
  // The like-spin pair sits at positions 0 and 1 in aab and at 1 and 2 in abb, hence the arguments
  // 0, 0 and 1, 1.
  const Vec yaab = pair_antisymmetric(va, va, vb, oa, oa, ob, 0, 0, 9), yabb = pair_antisymmetric(va, vb, vb, oa, ob, ob, 1, 1, 10);
  const Vec xa = random_vec(va * oa, 11), xb = random_vec(vb * ob, 12);
  Vec haaa(yaaa_full.size(), 0.0), hbbb(ybbb_full.size(), 0.0), haab(yaab.size(), 0.0), habb(yabb.size(), 0.0);
  uci_H3T1(haaa.data(), hbbb.data(), haab.data(), habb.data(), xa.data(), xb.data(), r.raa.data(), r.rbb.data(),
           r.rab.data(), oa, ob, va, vb);
  Vec g1a(va * oa, 0.0), g1b(vb * ob, 0.0);
  uci_H1T3(g1a.data(), g1b.data(), yaaa_full.data(), ybbb_full.data(), yaab.data(), yabb.data(), r.raa.data(),
           r.rbb.data(), r.rab.data(), oa, ob, va, vb);
  const double ul = plain_dot(xa, g1a) + plain_dot(xb, g1b);
  // A mixed block fills 9 places of the spin-orbital array, 3 for the odd virtual times 3 for the
  // odd occupied, so its weight is 9/36 = 1/4. A same-spin block fills one place and keeps 1/36.
  const double ur = (plain_dot(yaaa_full, haaa) + plain_dot(ybbb_full, hbbb)) / 36 +
                    (plain_dot(yaab, haab) + plain_dot(yabb, habb)) / 4;
  EXPECT_NEAR(ul, ur, 1e-12 * std::fabs(ur));
}

TEST(TriplesSinglesTerms, RestrictedIsClosedShellBlock) {
  const SpinSystem s = closed_system(5, 2, 2200);
  const I no = s.noa, nv = s.nva();
  const Blocks r(s);
  const Vec rv = s.r_block("vvoo"), t1 = random_vec(no * nv, 13);
  const I n3 = nv * nv * nv * no * no * no;
  Vec g(n3, 0.0), gaaa(n3, 0.0), gbbb(n3, 0.0), gaab(n3, 0.0), gabb(n3, 0.0);
  rci_H3T1(g.data(), t1.data(), rv.data(), no, nv);
  uci_H3T1(gaaa.data(), gbbb.data(), gaab.data(), gabb.data(), t1.data(), t1.data(), r.raa.data(), r.rbb.data(),
           r.rab.data(), no, no, nv, nv);
  EXPECT_LT(max_diff(g, gaab), 1e-13);
  // Index a stands in both like-spin virtual positions, where the antisymmetric block must vanish;
  // the comparison is exact, not within a tolerance.
  for (I k = 0; k < no; ++k)
    for (I j = 0; j < no; ++j)
      for (I i = 0; i < no; ++i)
        for (I c = 0; c < nv; ++c)
          for (I a = 0; a < nv; ++a) EXPECT_EQ(g[at6(a, a, c, i, j, k, nv, nv, nv, no, no)], 0.0);

  // Singles from a restricted triples block: the alpha block of the
  // unrestricted kernel with the same-spin and abb blocks formed from it.
  const Vec t3 = pair_antisymmetric(nv, nv, nv, no, no, no, 0, 0, 14);
  Vec taaa(n3), tabb(n3);
  auto t = [&](I a, I b, I c, I i, I j, I k) { return t3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)]; };
  for (I k = 0; k < no; ++k)
    for (I j = 0; j < no; ++j)
      for (I i = 0; i < no; ++i)
        for (I c = 0; c < nv; ++c)
          for (I b = 0; b < nv; ++b)
            for (I a = 0; a < nv; ++a) {
              // The opposite-spin virtual c trades places with a and with b while the occupied
              // indices stay put. For a = b the first term is zero and the other two cancel, since
              // t changes sign when its first two virtuals are swapped.
              taaa[at6(a, b, c, i, j, k, nv, nv, nv, no, no)] = t(a, b, c, i, j, k) - t(c, b, a, i, j, k) - t(a, c, b, i, j, k);
              // Spin reversal: the like-spin pair b, c moves to the front of t with j, k, and the
              // lone a, i takes the third place.
              tabb[at6(a, b, c, i, j, k, nv, nv, nv, no, no)] = t(b, c, a, j, k, i);
            }
  const Vec g10 = random_vec(no * nv, 15);
  // All three outputs start from the same random values, so the comparison also covers adding to
  // what the array held.
  Vec g1(g10), g1a(g10), g1b(g10);
  rci_H1T3(g1.data(), t3.data(), rv.data(), no, nv);
  uci_H1T3(g1a.data(), g1b.data(), taaa.data(), taaa.data(), t3.data(), tabb.data(), r.raa.data(), r.rbb.data(),
           r.rab.data(), no, no, nv, nv);
  EXPECT_LT(max_diff(g1, g1a), 1e-13);
}

TEST(TriplesSinglesTerms, ClosedFormsAndSmallSpaces) {
  const I no = 2, nv = 3;
  const Vec ones3(nv * nv * nv * no * no * no, 1.0), ones2(nv * nv * no * no, 1.0);
  Vec g(no * nv, 0.0), h(no * nv, 0.0);
  sci_H1T3(g.data(), ones3.data(), ones2.data(), no, nv);
  rci_H1T3(h.data(), ones3.data(), ones2.data(), no, nv);
  for (I p = 0; p < no * nv; ++p) {
    // Every term is 1, so an element counts the sum over two virtuals and two occupied: 3 x 3 x 2
    // x 2 = 36, which gives 36/4 = 9 here and 36 for the restricted form, both exact in double.
    EXPECT_EQ(g[p], nv * nv * no * no / 4.0);
    EXPECT_EQ(h[p], double(nv * nv * no * no));
  }
  // Fewer than three occupied: every element zero, whatever G3 held.
  Vec g3 = random_vec(ones3.size(), 16);
  const Vec t1 = random_vec(no * nv, 17), rv = random_vec(ones2.size(), 18);
  // Three occupied indices drawn from two must repeat, and sci_H3T1 has to set such elements to
  // zero instead of leaving them alone, so the random start must disappear.
  sci_H3T1(g3.data(), t1.data(), rv.data(), no, nv);
  for (const double x : g3) EXPECT_EQ(x, 0.0);
}

}  // namespace
}  // namespace qv
