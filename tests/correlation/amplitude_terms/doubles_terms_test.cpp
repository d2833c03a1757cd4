// Doubles into doubles: the spin-orbital kernel against the textbook
//   sigma2 = P(ab) f_bc t_ij^ac - P(ij) f_kj t_ik^ab + 1/2 <ab||cd> t_ij^cd
//            + 1/2 <kl||ij> t_kl^ab + P(ij)P(ab) <kb||cj> t_ik^ac
// over a random spin-orbital Hamiltonian, the unrestricted kernel against
// the spin blocks of the spin-orbital result on an open-shell system, the
// restricted one against the alpha-beta block on a closed-shell system.
#include <gtest/gtest.h>

#include <algorithm>

#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"

namespace qv {
namespace {

using namespace qv::test;

// Returns only the increment, without any starting target. With fock false both Fock terms are
// left out, which matches passing null Fock pointers to the kernel. The loops follow the formula
// directly and run over full index ranges, so t2 must be stored in full antisymmetric form.
Vec textbook_h2t2(const SpinSystem& s, const Vec& t2, bool fock) {
  const I no = s.no(), nv = s.nv();
  auto t = [&](I a, I b, I i, I j) { return t2[at4(a, b, i, j, nv, nv, no)]; };
  auto O = [&](I k) { return s.occ(k); };
  auto V = [&](I a) { return s.vir(a); };
  // This is one unpermuted ring term, the sum over k and c of <kb||cj> t_ik^ac. The caller applies
  // P(ij)P(ab) by exchanging the arguments.
  auto ring = [&](I a, I b, I i, I j) {
    double x = 0;
    for (I k = 0; k < no; ++k)
      for (I c = 0; c < nv; ++c) x += s.anti(O(k), V(b), V(c), O(j)) * t(a, c, i, k);
    return x;
  };
  auto fv = [&](I a, I b, I i, I j) {
    double x = 0;
    for (I c = 0; c < nv; ++c) x += s.f(V(b), V(c)) * t(a, c, i, j);
    return x;
  };
  auto fo = [&](I a, I b, I i, I j) {
    double x = 0;
    for (I k = 0; k < no; ++k) x += s.f(O(k), O(j)) * t(a, b, i, k);
    return x;
  };
  Vec g(nv * nv * no * no);
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a) {
          // Swapping a with b or i with j costs a sign, and swapping both restores it, hence the
          // pattern + - - +.
          double x = ring(a, b, i, j) - ring(b, a, i, j) - ring(a, b, j, i) + ring(b, a, j, i);
          // The virtual term is antisymmetrised in a and b only, the occupied term in i and j
          // only. The other pair is already antisymmetric through t. The occupied term enters with
          // a minus sign as a whole.
          if (fock) x += fv(a, b, i, j) - fv(b, a, i, j) - (fo(a, b, i, j) - fo(a, b, j, i));
          // The sum visits (c,d) and (d,c), whose contributions are equal because integral and
          // amplitude both change sign. The 0.5 undoes this double counting, and the same holds
          // for k and l below.
          for (I d = 0; d < nv; ++d)
            for (I c = 0; c < nv; ++c) x += 0.5 * s.anti(V(a), V(b), V(c), V(d)) * t(c, d, i, j);
          for (I l = 0; l < no; ++l)
            for (I k = 0; k < no; ++k) x += 0.5 * s.anti(O(k), O(l), O(i), O(j)) * t(a, b, k, l);
          g[at4(a, b, i, j, nv, nv, no)] = x;
        }
  return g;
}

TEST(DoublesTerms, SpinOrbitalAgainstTextbook) {
  const SpinSystem s = open_system(4, 2, 1, 700);
  const I no = s.no(), nv = s.nv();
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), oooo = s.so_block("oooo"), vovo = s.so_block("vovo"),
            vvvv = s.so_block("vvvv");
  // The starting target is antisymmetric on purpose: the kernel rebuilds its target from the
  // canonical elements, as the last part of this test shows. A general g0 would not survive as the
  // plain additive term g0[p] below.
  const Vec t2 = antisymmetric_doubles(no, nv, 1), g0 = antisymmetric_doubles(no, nv, 2);
  for (const bool fock : {true, false}) {
    Vec g(g0);
    sci_H2T2(g.data(), t2.data(), fock ? foo.data() : nullptr, fock ? fvv.data() : nullptr, oooo.data(),
             vovo.data(), vvvv.data(), no, nv);
    const Vec r = textbook_h2t2(s, t2, fock);
    for (I p = 0; p < I(g.size()); ++p) ASSERT_NEAR(g[p], g0[p] + r[p], 1e-12) << p;
  }

  // T2 = 0: the antisymmetric completion of the canonical elements of G2.
  Vec g = random_vec(g0.size(), 3);
  const Vec in(g), zero(g.size(), 0.0);
  sci_H2T2(g.data(), zero.data(), foo.data(), fvv.data(), oooo.data(), vovo.data(), vvvv.data(), no, nv);
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a) {
          // Canonical elements have a < b and i < j. For (a,b,i,j) = (2,0,0,1) only the virtuals
          // are out of order, so the result is minus the input at (0,2,0,1). For (2,0,1,0) both
          // pairs are swapped and the sign is plus. Input outside the canonical part is ignored,
          // and a repeated index gives zero.
          const double sign = ((a > b) != (i > j)) ? -1.0 : 1.0;
          const double e = (a == b || i == j) ? 0.0
                                              : sign * in[at4(std::min(a, b), std::max(a, b), std::min(i, j),
                                                              std::max(i, j), nv, nv, no)];
          EXPECT_EQ(g[at4(a, b, i, j, nv, nv, no)], e);
        }
}

// Owns the spin blocks of the Hamiltonian that the unrestricted kernel takes. Both mixed orders of
// vovo are kept, because alpha and beta may have different occupied and virtual counts. The tests
// hold raw pointers into the Fock members, so the object must outlive them.
struct DoublesBlocks {
  Vec fooa, foob, fvva, fvvb, oaa, obb, oab, vaa, vbb, vab, vba, vvooab, waa, wbb, wab;
  explicit DoublesBlocks(const SpinSystem& s)
      : fooa(s.u_fock("oo", 'a')),
        foob(s.u_fock("oo", 'b')),
        fvva(s.u_fock("vv", 'a')),
        fvvb(s.u_fock("vv", 'b')),
        oaa(s.u_block("oooo", "aa")),
        obb(s.u_block("oooo", "bb")),
        oab(s.u_block("oooo", "ab")),
        vaa(s.u_block("vovo", "aa")),
        vbb(s.u_block("vovo", "bb")),
        vab(s.u_block("vovo", "ab")),
        vba(s.u_block("vovo", "ba")),
        vvooab(s.u_block("vvoo", "ab")),
        waa(s.u_block("vvvv", "aa")),
        wbb(s.u_block("vvvv", "bb")),
        wab(s.u_block("vvvv", "ab")) {}
  // The entries of f are, in order, occupied alpha, occupied beta, virtual alpha and virtual beta.
  // They are passed in separately rather than read from the members, so that a test can replace
  // one of them by null or by a zero block.
  void apply(Vec& gaa, Vec& gbb, Vec& gab, const Vec& taa, const Vec& tbb, const Vec& tab, const double* f[4],
             const SpinSystem& s) const {
    uci_H2T2(gaa.data(), gbb.data(), gab.data(), taa.data(), tbb.data(), tab.data(), f[0], f[1], f[2], f[3],
             oaa.data(), obb.data(), oab.data(), vaa.data(), vbb.data(), vab.data(), vba.data(), vvooab.data(),
             waa.data(), wbb.data(), wab.data(), s.noa, s.nob, s.nva(), s.nvb());
  }
};

TEST(DoublesTerms, UnrestrictedIsSpinBlocks) {
  const SpinSystem s = open_system(5, 3, 2, 800);
  const I oa = s.noa, ob = s.nob, va = s.nva(), vb = s.nvb(), no = s.no(), nv = s.nv();
  // The same-spin amplitudes are antisymmetric, but the mixed block is free: its first virtual and
  // first occupied index are alpha and the second ones beta, so no exchange relates its elements.
  const Vec taa = antisymmetric_doubles(oa, va, 4), tbb = antisymmetric_doubles(ob, vb, 5),
            tab = random_vec(va * vb * oa * ob, 6);
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), oooo = s.so_block("oooo"), vovo = s.so_block("vovo"),
            vvvv = s.so_block("vvvv");
  Vec gso(nv * nv * no * no, 0.0);
  sci_H2T2(gso.data(), so_from_u_doubles(s, taa, tbb, tab).data(), foo.data(), fvv.data(), oooo.data(), vovo.data(),
           vvvv.data(), no, nv);
  Vec eaa, ebb, eab;
  u_from_so_doubles(s, gso, eaa, ebb, eab);
  const DoublesBlocks d(s);
  const double* f[4] = {d.fooa.data(), d.foob.data(), d.fvva.data(), d.fvvb.data()};
  Vec gaa(eaa.size(), 0.0), gbb(ebb.size(), 0.0), gab(eab.size(), 0.0);
  d.apply(gaa, gbb, gab, taa, tbb, tab, f, s);
  EXPECT_LT(max_diff(gaa, eaa), 1e-12);
  EXPECT_LT(max_diff(gbb, ebb), 1e-12);
  EXPECT_LT(max_diff(gab, eab), 1e-12);

  // Each null Fock block is a zero block of its own spin only.
  const Vec* blocks[4] = {&d.fooa, &d.foob, &d.fvva, &d.fvvb};
  for (int skip = 0; skip < 4; ++skip) {
    const double* g[4] = {f[0], f[1], f[2], f[3]};
    const Vec zero(blocks[skip]->size(), 0.0);
    // The targets start from a nonzero constant, so a kernel that overwrote them in one of the two
    // cases would be noticed. Both runs begin from identical values, and the results must then
    // agree exactly.
    Vec a1(eaa.size(), 0.25), b1(ebb.size(), 0.25), c1(eab.size(), 0.25), a2(a1), b2(b1), c2(c1);
    g[skip] = nullptr;
    d.apply(a1, b1, c1, taa, tbb, tab, g, s);
    g[skip] = zero.data();
    d.apply(a2, b2, c2, taa, tbb, tab, g, s);
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(b1, b2);
    EXPECT_EQ(c1, c2);
  }
}

TEST(DoublesTerms, RestrictedIsAlphaBetaBlock) {
  const SpinSystem s = closed_system(5, 2, 900);
  const I no = s.noa, nv = s.nva();
  const Vec t2 = exchange_symmetric_doubles(no, nv, 7), g0 = exchange_symmetric_doubles(no, nv, 8);
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), oooo = s.so_block("oooo"), vovo = s.so_block("vovo"),
            vvvv = s.so_block("vvvv");
  // The spin-orbital target starts at zero and yields the bare contribution. The restricted one
  // starts at g0, which is why the comparison below adds g0[p].
  Vec gso(s.nv() * s.nv() * s.no() * s.no(), 0.0);
  sci_H2T2(gso.data(), so_doubles(t2, no, nv).data(), foo.data(), fvv.data(), oooo.data(), vovo.data(), vvvv.data(),
           s.no(), s.nv());
  const Vec rfoo = s.u_fock("oo", 'a'), rfvv = s.u_fock("vv", 'a'), roooo = s.r_block("oooo"),
            rvovo = s.r_block("vovo"), rvvoo = s.r_block("vvoo"), rvvvv = s.r_block("vvvv");
  Vec g(g0);
  rci_H2T2(g.data(), t2.data(), rfoo.data(), rfvv.data(), roooo.data(), rvovo.data(), rvvoo.data(), rvvvv.data(), no,
           nv);
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a) {
          const I p = at4(a, b, i, j, nv, nv, no);
          // The beta indices are shifted behind the alpha ones. With nv = 3 and no = 2, restricted
          // element (1,2,0,1) corresponds to spin-orbital element (1,5,0,3).
          EXPECT_NEAR(g[p], g0[p] + gso[at4(a, nv + b, i, no + j, 2 * nv, 2 * nv, 2 * no)], 1e-12);
          EXPECT_NEAR(g[p], g[at4(b, a, j, i, nv, nv, no)], 1e-12);  // electron-exchange symmetry kept
        }

  // The unrestricted kernel with equal spins gives the same mixed block.
  const DoublesBlocks d(s);
  const double* f[4] = {d.fooa.data(), d.foob.data(), d.fvva.data(), d.fvvb.data()};
  Vec taa = so_doubles(t2, no, nv), tbb, tab;
  {
    // Until here taa holds the whole spin-orbital image. It is copied first because the split
    // reads that image while writing the alpha block into taa.
    Vec full = taa;
    u_from_so_doubles(s, full, taa, tbb, tab);
  }
  // The mixed target begins at g0 like the restricted one, so gab and g can be compared directly.
  // The same-spin targets are needed for the call but are not checked.
  Vec gaa(taa.size(), 0.0), gbb(tbb.size(), 0.0), gab(g0);
  d.apply(gaa, gbb, gab, taa, tbb, tab, f, s);
  EXPECT_LT(max_diff(gab, g), 1e-12);

  // Null Fock blocks are zero blocks.
  const Vec zo(rfoo.size(), 0.0), zv(rfvv.size(), 0.0);
  Vec n1(g0), z1(g0);
  rci_H2T2(n1.data(), t2.data(), nullptr, nullptr, roooo.data(), rvovo.data(), rvvoo.data(), rvvvv.data(), no, nv);
  rci_H2T2(z1.data(), t2.data(), zo.data(), zv.data(), roooo.data(), rvovo.data(), rvvoo.data(), rvvvv.data(), no, nv);
  EXPECT_EQ(n1, z1);
}

}  // namespace
}  // namespace qv
