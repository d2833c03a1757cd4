// Singles into singles: the spin-orbital kernel against the textbook
// sigma f_ac t_ic - f_ki t_ka + <ak||ic> t_kc over a random spin-orbital
// Hamiltonian, the unrestricted kernel against the spin blocks of the
// spin-orbital result, the restricted one against its alpha block on a
// closed-shell system, and the open-shell Fock singles against the
// unrestricted ones with the open orbitals occupied in alpha, empty in beta.
#include <gtest/gtest.h>

#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"

namespace qv {
namespace {

using namespace qv::test;

// Sums each element from single Fock and integral lookups rather than from the cut blocks the
// kernels read, so a mistake in a block's layout shows up as a difference. The virtual index runs
// fastest: t(a,i) is t1[a + nv * i].
Vec textbook_h1t1(const SpinSystem& s, const Vec& t1) {
  const I no = s.no(), nv = s.nv();
  Vec g(no * nv, 0.0);
  for (I i = 0; i < no; ++i)
    for (I a = 0; a < nv; ++a) {
      double x = 0;
      for (I c = 0; c < nv; ++c) x += s.f(s.vir(a), s.vir(c)) * t1[c + nv * i];
      for (I k = 0; k < no; ++k) x -= s.f(s.occ(k), s.occ(i)) * t1[a + nv * k];
      for (I k = 0; k < no; ++k)
        for (I c = 0; c < nv; ++c) x += s.anti(s.vir(a), s.occ(k), s.occ(i), s.vir(c)) * t1[c + nv * k];
      g[a + nv * i] = x;
    }
  return g;
}

TEST(SinglesTerms, SpinOrbitalAgainstTextbook) {
  const SpinSystem s = open_system(4, 2, 1, 100);
  const I no = s.no(), nv = s.nv();
  const Vec t1 = random_vec(no * nv, 1), g0 = random_vec(no * nv, 2);
  // The vovo block holds <ak||ci>, which is minus the <ak||ic> of the reference sum, so the kernel
  // has to contract it with a negative sign.
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), rvovo = s.so_block("vovo");
  Vec g(g0);
  sci_H1T1(g.data(), t1.data(), foo.data(), fvv.data(), rvovo.data(), no, nv);
  const Vec ref = textbook_h1t1(s, t1);
  for (I p = 0; p < no * nv; ++p) EXPECT_NEAR(g[p], g0[p] + ref[p], 1e-12);

  // A null Fock block is a zero block.
  const Vec zo(no * no, 0.0), zv(nv * nv, 0.0);
  // Both copies start from the same g0, and the second pair of calls adds to the outcome of the
  // first. The comparisons are exact, so a null and a zero block must agree without any rounding
  // difference.
  Vec a(g0), b(g0);
  sci_H1T1(a.data(), t1.data(), nullptr, fvv.data(), rvovo.data(), no, nv);
  sci_H1T1(b.data(), t1.data(), zo.data(), fvv.data(), rvovo.data(), no, nv);
  EXPECT_EQ(a, b);
  sci_H1T1(a.data(), t1.data(), foo.data(), nullptr, rvovo.data(), no, nv);
  sci_H1T1(b.data(), t1.data(), foo.data(), zv.data(), rvovo.data(), no, nv);
  EXPECT_EQ(a, b);
}

// Spin-orbital singles from alpha and beta blocks and back.
Vec so_from_u_singles(const SpinSystem& s, const Vec& ta, const Vec& tb) {
  const I no = s.no(), nv = s.nv();
  Vec t(no * nv, 0.0);
  for (I i = 0; i < s.noa; ++i)
    for (I a = 0; a < s.nva(); ++a) t[a + nv * i] = ta[a + s.nva() * i];
  // Beta rows start at nva and beta columns at noa. With n = 5, noa = 3 and nob = 1, nva is 2 and
  // nv is 6, so the first beta element lands at 2 + 6 * 3 = 20. Elements of mixed spin keep their
  // zero.
  for (I i = 0; i < s.nob; ++i)
    for (I a = 0; a < s.nvb(); ++a) t[s.nva() + a + nv * (s.noa + i)] = tb[a + s.nvb() * i];
  return t;
}

TEST(SinglesTerms, UnrestrictedIsSpinBlocks) {
  const SpinSystem s = open_system(5, 3, 1, 200);
  const I oa = s.noa, ob = s.nob, va = s.nva(), vb = s.nvb(), no = s.no(), nv = s.nv();
  const Vec ta = random_vec(oa * va, 3), tb = random_vec(ob * vb, 4);
  const Vec tso = so_from_u_singles(s, ta, tb);
  Vec gso(no * nv, 0.0);
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), rvovo = s.so_block("vovo");
  sci_H1T1(gso.data(), tso.data(), foo.data(), fvv.data(), rvovo.data(), no, nv);
  const Vec fooa = s.u_fock("oo", 'a'), foob = s.u_fock("oo", 'b'), fvva = s.u_fock("vv", 'a'),
            fvvb = s.u_fock("vv", 'b');
  // One mixed block serves both directions. For alpha a, i and beta k, c the coupling <ak|ic> has
  // no exchange part and equals <ac|ik> for real orbitals, which is element (a,c,i,k) of vvoo; the
  // beta output needs the same integrals with the two pairs swapped.
  const Vec raa = s.u_block("vovo", "aa"), rbb = s.u_block("vovo", "bb"), rab = s.u_block("vvoo", "ab");
  Vec ga(oa * va, 0.0), gb(ob * vb, 0.0);
  uci_H1T1(ga.data(), gb.data(), ta.data(), tb.data(), fooa.data(), foob.data(), fvva.data(), fvvb.data(),
           raa.data(), rbb.data(), rab.data(), oa, ob, va, vb);
  // Comparing in spin-orbital form also requires the mixed-spin elements of gso to vanish, since
  // the packed array is zero there.
  EXPECT_LT(max_diff(so_from_u_singles(s, ga, gb), gso), 1e-12);

  // Each null Fock block skips its own term only.
  const Vec* blocks[4] = {&fooa, &foob, &fvva, &fvvb};
  for (int skip = 0; skip < 4; ++skip) {
    const double* f[4] = {fooa.data(), foob.data(), fvva.data(), fvvb.data()};
    const Vec zero(blocks[skip]->size(), 0.0);
    Vec a1(oa * va, 0.5), b1(ob * vb, 0.5), a2(a1), b2(b1);
    f[skip] = nullptr;
    uci_H1T1(a1.data(), b1.data(), ta.data(), tb.data(), f[0], f[1], f[2], f[3], raa.data(), rbb.data(),
             rab.data(), oa, ob, va, vb);
    f[skip] = zero.data();
    uci_H1T1(a2.data(), b2.data(), ta.data(), tb.data(), f[0], f[1], f[2], f[3], raa.data(), rbb.data(),
             rab.data(), oa, ob, va, vb);
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(b1, b2);
  }
}

TEST(SinglesTerms, RestrictedIsAlphaBlock) {
  const SpinSystem s = closed_system(5, 2, 300);
  const I no = s.noa, nv = s.nva();
  const Vec t1 = random_vec(no * nv, 5), g0 = random_vec(no * nv, 6);
  const Vec tso = so_from_u_singles(s, t1, t1);
  Vec gso(s.no() * s.nv(), 0.0);
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), rvovo = s.so_block("vovo");
  sci_H1T1(gso.data(), tso.data(), foo.data(), fvv.data(), rvovo.data(), s.no(), s.nv());
  const Vec rfoo = s.u_fock("oo", 'a'), rfvv = s.u_fock("vv", 'a');
  // Summing k and c over both spins gives 2<ak|ic> - <ak|ci>: the direct part appears for both
  // spins, the exchange part only for the spin of a and i. rv supplies <ac|ik> = <ak|ic> and rr
  // supplies <ak|ci>, both without antisymmetrisation.
  const Vec rr = s.r_block("vovo"), rv = s.r_block("vvoo");
  Vec g(g0);
  rci_H1T1(g.data(), t1.data(), rfoo.data(), rfvv.data(), rr.data(), rv.data(), no, nv);
  // Alpha comes first in both orbital classes, so its block is the leading corner of gso, but the
  // column stride there is s.nv() = 6, not nv = 3.
  for (I i = 0; i < no; ++i)
    for (I a = 0; a < nv; ++a) EXPECT_NEAR(g[a + nv * i], g0[a + nv * i] + gso[a + s.nv() * i], 1e-12);

  // The unrestricted kernel with equal spins gives the same alpha block.
  Vec ga(g0), gb(g0);
  const Vec raa = s.u_block("vovo", "aa");
  uci_H1T1(ga.data(), gb.data(), t1.data(), t1.data(), rfoo.data(), rfoo.data(), rfvv.data(), rfvv.data(),
           raa.data(), raa.data(), rv.data(), no, no, nv, nv);
  EXPECT_LT(max_diff(ga, g), 1e-12);
  EXPECT_LT(max_diff(gb, g), 1e-12);

  // rci_h11T is the Fock part alone.
  const Vec zr(rr.size(), 0.0);
  Vec h(g0), z(g0);
  rci_h11T(h.data(), t1.data(), rfoo.data(), rfvv.data(), no, nv);
  rci_H1T1(z.data(), t1.data(), rfoo.data(), rfvv.data(), zr.data(), zr.data(), no, nv);
  EXPECT_EQ(h, z);
}

// Open shell: closed d, open s, virtual v. Alpha occupies d and s, beta d.
struct OpenShell {
  I nd, ns, nv;
  Vec fa, fb;  // symmetric, over d, s, v in that order
  I n() const { return nd + ns + nv; }
  // Copies the nr x nc block whose corner is (r0, c0) out of the n() x n() matrix f, column by
  // column. For nd = 2, ns = 1, nv = 3 the open-closed block has r0 = 2 and c0 = 0 and reads f[2]
  // and f[8].
  Vec cut(const Vec& f, I r0, I nr, I c0, I nc) const {
    Vec x(nr * nc);
    for (I q = 0; q < nc; ++q)
      for (I p = 0; p < nr; ++p) x[p + nr * q] = f[r0 + p + n() * (c0 + q)];
    return x;
  }
};

TEST(SinglesTerms, OpenShellIsUnrestrictedFockPart) {
  // The second case has no closed orbitals and the third no open ones, so some blocks and
  // amplitude segments are empty.
  for (const auto& [nd, ns, nv] : {std::tuple<I, I, I>{2, 1, 3}, {0, 2, 3}, {2, 0, 3}, {3, 2, 1}}) {
    const OpenShell o{nd, ns, nv, symmetric_matrix(nd + ns + nv, 7), symmetric_matrix(nd + ns + nv, 8)};
    const I d = 0, sg = nd, v = nd + ns;
    // Alpha needs the blocks within d and s and within v, beta those within d and within s and v.
    // Symmetry lets one of each off-diagonal pair suffice, so s-d is cut for alpha and v-s for
    // beta.
    const Vec fdda = o.cut(o.fa, d, nd, d, nd), fddb = o.cut(o.fb, d, nd, d, nd), fsda = o.cut(o.fa, sg, ns, d, nd),
              fssa = o.cut(o.fa, sg, ns, sg, ns), fssb = o.cut(o.fb, sg, ns, sg, ns),
              fvsb = o.cut(o.fb, v, nv, sg, ns), fvva = o.cut(o.fa, v, nv, v, nv), fvvb = o.cut(o.fb, v, nv, v, nv);
    // The four segments lie end to end in the order sd, vd alpha, vd beta, vs alpha. For nd = 2,
    // ns = 1, nv = 3 they start at 0, 2, 8 and 14, and len is 17. The g0 offsets in the checks
    // rely on this order.
    const I len = ns * nd + 2 * nv * nd + nv * ns;
    const Vec t = random_vec(len, 9), g0 = random_vec(len, 10);
    Vec g(g0);
    const double* tsd = t.data();
    const double* tvda = tsd + ns * nd;
    const double* tvdb = tvda + nv * nd;
    const double* tvsa = tvdb + nv * nd;
    double* gsd = g.data();
    double* gvda = gsd + ns * nd;
    double* gvdb = gvda + nv * nd;
    double* gvsa = gvdb + nv * nd;
    oci_H1T1(gsd, gvda, gvdb, gvsa, tsd, tvda, tvdb, tvsa, fdda.data(), fddb.data(), fsda.data(), fssa.data(),
             fssb.data(), fvsb.data(), fvva.data(), fvvb.data(), nd, ns, nv);

    // Unrestricted: alpha occupied d+s, virtual v; beta occupied d, virtual s+v.
    const I oa = nd + ns, va = nv, ob = nd, vb = ns + nv;
    Vec ta(va * oa), tb(vb * ob);
    for (I i = 0; i < nd; ++i)
      for (I a = 0; a < nv; ++a) ta[a + va * i] = tvda[a + nv * i];
    for (I u = 0; u < ns; ++u)
      for (I a = 0; a < nv; ++a) ta[a + va * (nd + u)] = tvsa[a + nv * u];
    // In the beta virtual space the open orbitals precede the virtual ones, so tsd fills rows 0 to
    // ns - 1 and tvdb starts at row ns, matching the cut of fvvb_u from sg.
    for (I i = 0; i < nd; ++i) {
      for (I u = 0; u < ns; ++u) tb[u + vb * i] = tsd[u + ns * i];
      for (I a = 0; a < nv; ++a) tb[ns + a + vb * i] = tvdb[a + nv * i];
    }
    const Vec fooa = o.cut(o.fa, 0, oa, 0, oa), fvva_u = o.cut(o.fa, v, va, v, va),
              foob = o.cut(o.fb, 0, ob, 0, ob), fvvb_u = o.cut(o.fb, sg, vb, sg, vb);
    // Zero integrals leave just the Fock terms of the unrestricted kernel, the only ones oci_H1T1
    // has inputs for.
    const Vec zaa(va * oa * va * oa, 0.0), zbb(vb * ob * vb * ob, 0.0), zab(va * vb * oa * ob, 0.0);
    Vec ga(va * oa, 0.0), gb(vb * ob, 0.0);
    uci_H1T1(ga.data(), gb.data(), ta.data(), tb.data(), fooa.data(), foob.data(), fvva_u.data(), fvvb_u.data(),
             zaa.data(), zbb.data(), zab.data(), oa, ob, va, vb);
    // ga and gb started from zero but g from g0, so g0 is subtracted at each segment's own offset
    // before comparing.
    for (I i = 0; i < nd; ++i)
      for (I a = 0; a < nv; ++a) {
        EXPECT_NEAR(gvda[a + nv * i] - g0[ns * nd + a + nv * i], ga[a + va * i], 1e-13);
        EXPECT_NEAR(gvdb[a + nv * i] - g0[ns * nd + nv * nd + a + nv * i], gb[ns + a + vb * i], 1e-13);
      }
    for (I u = 0; u < ns; ++u)
      for (I a = 0; a < nv; ++a)
        EXPECT_NEAR(gvsa[a + nv * u] - g0[ns * nd + 2 * nv * nd + a + nv * u], ga[a + va * (nd + u)], 1e-13);
    for (I i = 0; i < nd; ++i)
      for (I u = 0; u < ns; ++u) EXPECT_NEAR(gsd[u + ns * i] - g0[u + ns * i], gb[u + vb * i], 1e-13);

    // The matrix of the operator on unit vectors is symmetric.
    Vec m(len * len, 0.0);
    for (I c = 0; c < len; ++c) {
      Vec e(len, 0.0);
      e[c] = 1;
      // The kernel adds to its output, so m must start as zeros for column c to be the operator
      // applied to unit vector c.
      double* col = m.data() + len * c;
      oci_H1T1(col, col + ns * nd, col + ns * nd + nv * nd, col + ns * nd + 2 * nv * nd, e.data(),
               e.data() + ns * nd, e.data() + ns * nd + nv * nd, e.data() + ns * nd + 2 * nv * nd, fdda.data(),
               fddb.data(), fsda.data(), fssa.data(), fssb.data(), fvsb.data(), fvva.data(), fvvb.data(), nd, ns, nv);
    }
    // Symmetry follows from the symmetric Fock matrices and needs each off-diagonal block to act
    // in both directions, as the beta v-s block does between the sd and the beta vd segments.
    for (I c = 0; c < len; ++c)
      for (I r = 0; r < c; ++r) EXPECT_NEAR(m[r + len * c], m[c + len * r], 1e-14);
  }
}

}  // namespace
}  // namespace qv
