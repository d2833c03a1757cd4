// Singles-doubles couplings: the spin-orbital kernels against the textbook
//   sigma2 = P(ij)P(ab) t_i^a f_jb + P(ij) <ab||cj> t_i^c - P(ab) <kb||ij> t_k^a
//   sigma1 = f_kc t_ik^ac + 1/2 <ak||cd> t_ik^cd - 1/2 <kl||ic> t_kl^ac
// over a random spin-orbital Hamiltonian, the unrestricted kernels against
// the spin blocks of the spin-orbital results, the restricted ones against
// the alpha(-beta) blocks on a closed-shell system.
#include <gtest/gtest.h>

#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"

namespace qv {
namespace {

using namespace qv::test;

Vec textbook_h2t1(const SpinSystem& s, const Vec& t1) {
  const I no = s.no(), nv = s.nv();
  auto t = [&](I a, I i) { return t1[a + nv * i]; };
  auto f = [&](I a, I i) { return s.f(s.vir(a), s.occ(i)); };
  auto particle = [&](I a, I b, I i, I j) {  // <ab||cj> t_i^c
    double x = 0;
    for (I c = 0; c < nv; ++c) x += s.anti(s.vir(a), s.vir(b), s.vir(c), s.occ(j)) * t(c, i);
    return x;
  };
  auto hole = [&](I a, I b, I i, I j) {  // <kb||ij> t_k^a
    double x = 0;
    for (I k = 0; k < no; ++k) x += s.anti(s.occ(k), s.vir(b), s.occ(i), s.occ(j)) * t(a, k);
    return x;
  };
  Vec g(nv * nv * no * no);
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          g[at4(a, b, i, j, nv, nv, no)] = t(a, i) * f(b, j) - t(b, i) * f(a, j) - t(a, j) * f(b, i) +
                                           t(b, j) * f(a, i) + particle(a, b, i, j) - particle(a, b, j, i) -
                                           hole(a, b, i, j) + hole(b, a, i, j);
  return g;
}

Vec textbook_h1t2(const SpinSystem& s, const Vec& t2) {
  const I no = s.no(), nv = s.nv();
  auto t = [&](I a, I b, I i, I j) { return t2[at4(a, b, i, j, nv, nv, no)]; };
  Vec g(no * nv);
  for (I i = 0; i < no; ++i)
    for (I a = 0; a < nv; ++a) {
      double x = 0;
      for (I k = 0; k < no; ++k)
        for (I c = 0; c < nv; ++c) {
          x += s.f(s.occ(k), s.vir(c)) * t(a, c, i, k);
          for (I d = 0; d < nv; ++d) x += 0.5 * s.anti(s.vir(a), s.occ(k), s.vir(c), s.vir(d)) * t(c, d, i, k);
          for (I l = 0; l < no; ++l) x -= 0.5 * s.anti(s.occ(k), s.occ(l), s.occ(i), s.vir(c)) * t(a, c, k, l);
        }
      g[a + nv * i] = x;
    }
  return g;
}

TEST(SinglesDoublesTerms, SpinOrbitalAgainstTextbook) {
  const SpinSystem s = open_system(4, 2, 1, 400);
  const I no = s.no(), nv = s.nv();
  const Vec fvo = s.so_fock("vo"), rvooo = s.so_block("vooo"), rvvvo = s.so_block("vvvo");
  const Vec t1 = random_vec(no * nv, 1), t2 = antisymmetric_doubles(no, nv, 2);

  // G2 preloaded antisymmetric, with garbage in its non-canonical elements.
  const Vec g20 = antisymmetric_doubles(no, nv, 3);
  Vec g2(g20);
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          if (a > b || i > j || a == b || i == j) g2[at4(a, b, i, j, nv, nv, no)] = 77;
  sci_H2T1(g2.data(), t1.data(), fvo.data(), rvooo.data(), rvvvo.data(), no, nv);
  const Vec r2 = textbook_h2t1(s, t1);
  for (I p = 0; p < I(g2.size()); ++p) ASSERT_NEAR(g2[p], g20[p] + r2[p], 1e-12) << p;

  const Vec g10 = random_vec(no * nv, 4);
  Vec g1(g10);
  sci_H1T2(g1.data(), t2.data(), fvo.data(), rvooo.data(), rvvvo.data(), no, nv);
  const Vec r1 = textbook_h1t2(s, t2);
  for (I p = 0; p < no * nv; ++p) EXPECT_NEAR(g1[p], g10[p] + r1[p], 1e-12);
}

struct UnrestrictedBlocks {
  Vec fvoa, fvob, ooo[4], vvo[4];  // aa, bb, ab, ba
  explicit UnrestrictedBlocks(const SpinSystem& s)
      : fvoa(s.u_fock("vo", 'a')),
        fvob(s.u_fock("vo", 'b')),
        ooo{s.u_block("vooo", "aa"), s.u_block("vooo", "bb"), s.u_block("vooo", "ab"), s.u_block("vooo", "ba")},
        vvo{s.u_block("vvvo", "aa"), s.u_block("vvvo", "bb"), s.u_block("vvvo", "ab"), s.u_block("vvvo", "ba")} {}
};

Vec so_singles_u(const SpinSystem& s, const Vec& ta, const Vec& tb) {
  Vec t(s.no() * s.nv(), 0.0);
  for (I i = 0; i < s.noa; ++i)
    for (I a = 0; a < s.nva(); ++a) t[a + s.nv() * i] = ta[a + s.nva() * i];
  for (I i = 0; i < s.nob; ++i)
    for (I a = 0; a < s.nvb(); ++a) t[s.nva() + a + s.nv() * (s.noa + i)] = tb[a + s.nvb() * i];
  return t;
}

TEST(SinglesDoublesTerms, UnrestrictedIsSpinBlocks) {
  const SpinSystem s = open_system(5, 3, 2, 500);
  const I oa = s.noa, ob = s.nob, va = s.nva(), vb = s.nvb(), no = s.no(), nv = s.nv();
  const UnrestrictedBlocks u(s);
  const Vec fvo = s.so_fock("vo"), rvooo = s.so_block("vooo"), rvvvo = s.so_block("vvvo");

  // Singles into doubles.
  const Vec t1a = random_vec(va * oa, 5), t1b = random_vec(vb * ob, 6);
  Vec g2so(nv * nv * no * no, 0.0);
  sci_H2T1(g2so.data(), so_singles_u(s, t1a, t1b).data(), fvo.data(), rvooo.data(), rvvvo.data(), no, nv);
  Vec eaa, ebb, eab;
  u_from_so_doubles(s, g2so, eaa, ebb, eab);
  Vec gaa(eaa.size(), 0.0), gbb(ebb.size(), 0.0), gab(eab.size(), 0.0);
  uci_H2T1(gaa.data(), gbb.data(), gab.data(), t1a.data(), t1b.data(), u.fvoa.data(), u.fvob.data(),
           u.ooo[0].data(), u.ooo[1].data(), u.ooo[2].data(), u.ooo[3].data(), u.vvo[0].data(), u.vvo[1].data(),
           u.vvo[2].data(), u.vvo[3].data(), oa, ob, va, vb);
  EXPECT_LT(max_diff(gaa, eaa), 1e-12);
  EXPECT_LT(max_diff(gbb, ebb), 1e-12);
  EXPECT_LT(max_diff(gab, eab), 1e-12);

  // Doubles into singles.
  const Vec taa = antisymmetric_doubles(oa, va, 7), tbb = antisymmetric_doubles(ob, vb, 8),
            tab = random_vec(va * vb * oa * ob, 9);
  Vec g1so(no * nv, 0.0);
  sci_H1T2(g1so.data(), so_from_u_doubles(s, taa, tbb, tab).data(), fvo.data(), rvooo.data(), rvvvo.data(), no, nv);
  Vec g1a(va * oa, 0.0), g1b(vb * ob, 0.0);
  uci_H1T2(g1a.data(), g1b.data(), taa.data(), tbb.data(), tab.data(), u.fvoa.data(), u.fvob.data(),
           u.ooo[0].data(), u.ooo[1].data(), u.ooo[2].data(), u.ooo[3].data(), u.vvo[0].data(), u.vvo[1].data(),
           u.vvo[2].data(), u.vvo[3].data(), oa, ob, va, vb);
  EXPECT_LT(max_diff(so_singles_u(s, g1a, g1b), g1so), 1e-12);
}

TEST(SinglesDoublesTerms, RestrictedIsAlphaBetaBlock) {
  const SpinSystem s = closed_system(5, 2, 600);
  const I no = s.noa, nv = s.nva();
  const Vec fvo = s.so_fock("vo"), rvooo = s.so_block("vooo"), rvvvo = s.so_block("vvvo");
  const Vec rfvo = s.u_fock("vo", 'a'), rooo = s.r_block("vooo"), rvvo = s.r_block("vvvo");
  const Vec t1 = random_vec(no * nv, 10), t2 = exchange_symmetric_doubles(no, nv, 11);

  Vec g2so(s.nv() * s.nv() * s.no() * s.no(), 0.0);
  sci_H2T1(g2so.data(), so_singles(t1, no, nv).data(), fvo.data(), rvooo.data(), rvvvo.data(), s.no(), s.nv());
  const Vec g20 = exchange_symmetric_doubles(no, nv, 12);
  Vec g2(g20);
  rci_H2T1(g2.data(), t1.data(), rfvo.data(), rooo.data(), rvvo.data(), no, nv);
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          EXPECT_NEAR(g2[at4(a, b, i, j, nv, nv, no)],
                      g20[at4(a, b, i, j, nv, nv, no)] + g2so[at4(a, nv + b, i, no + j, 2 * nv, 2 * nv, 2 * no)],
                      1e-12);

  Vec g1so(s.no() * s.nv(), 0.0);
  sci_H1T2(g1so.data(), so_doubles(t2, no, nv).data(), fvo.data(), rvooo.data(), rvvvo.data(), s.no(), s.nv());
  const Vec g10 = random_vec(no * nv, 13);
  Vec g1(g10);
  rci_H1T2(g1.data(), t2.data(), rfvo.data(), rooo.data(), rvvo.data(), no, nv);
  for (I i = 0; i < no; ++i)
    for (I a = 0; a < nv; ++a) EXPECT_NEAR(g1[a + nv * i], g10[a + nv * i] + g1so[a + 2 * nv * i], 1e-12);

  // The forms without Fock term equal a zero Fvo.
  const Vec zero(rfvo.size(), 0.0);
  Vec c1(g10), z1(g10), c2(g20), z2(g20);
  rci_H1T2c(c1.data(), t2.data(), rooo.data(), rvvo.data(), no, nv);
  rci_H1T2(z1.data(), t2.data(), zero.data(), rooo.data(), rvvo.data(), no, nv);
  rci_H2T1c(c2.data(), t1.data(), rooo.data(), rvvo.data(), no, nv);
  rci_H2T1(z2.data(), t1.data(), zero.data(), rooo.data(), rvvo.data(), no, nv);
  EXPECT_EQ(c1, z1);
  EXPECT_EQ(c2, z2);
}

// For any input the restricted H2T1 adds the same to (a,b,i,j) and
// (b,a,j,i); the unrestricted kernel with one array per alpha and beta
// block adds to G2ab what the restricted one adds.
TEST(SinglesDoublesTerms, RestrictedExchangeSymmetryAndUnrestrictedTwin) {
  const I no = 2, nv = 3;
  const Vec t1 = random_vec(no * nv, 14), fvo = random_vec(no * nv, 15), rooo = random_vec(nv * no * no * no, 16),
            rvvo = random_vec(nv * nv * nv * no, 17);
  Vec g(nv * nv * no * no, 0.0);
  rci_H2T1(g.data(), t1.data(), fvo.data(), rooo.data(), rvvo.data(), no, nv);
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          EXPECT_NEAR(g[at4(a, b, i, j, nv, nv, no)], g[at4(b, a, j, i, nv, nv, no)], 1e-14);
  Vec gaa(g.size(), 0.0), gbb(g.size(), 0.0), gab(g.size(), 0.0);
  uci_H2T1(gaa.data(), gbb.data(), gab.data(), t1.data(), t1.data(), fvo.data(), fvo.data(), rooo.data(),
           rooo.data(), rooo.data(), rooo.data(), rvvo.data(), rvvo.data(), rvvo.data(), rvvo.data(), no, no, nv, nv);
  EXPECT_LT(max_diff(gab, g), 1e-14);
}

}  // namespace
}  // namespace qv
