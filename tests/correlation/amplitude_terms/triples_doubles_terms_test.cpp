// Doubles-triples couplings: the unrestricted H3T2 against the spin blocks
// of the spin-orbital result, each pair of directions adjoint under its
// scalar products (so H2T3 follows from H3T2), the restricted kernels
// against the unrestricted ones on closed shells, and the closed forms and
// small spaces of the edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"

namespace qv {
namespace {

using namespace qv::test;

double plain_dot(const Vec& x, const Vec& y) {
  double s = 0;
  for (std::size_t k = 0; k < x.size(); ++k) s += x[k] * y[k];
  return s;
}

// The blocks of one Hamiltonian the six kernels read.
struct Couplings {
  Vec fa, fb, oaa, obb, oab, oba, vaa, vbb, vab, vba, fso, oso, vso;
  explicit Couplings(const SpinSystem& s)
      : fa(s.u_fock("vo", 'a')), fb(s.u_fock("vo", 'b')), oaa(s.u_block("vooo", "aa")), obb(s.u_block("vooo", "bb")),
        oab(s.u_block("vooo", "ab")), oba(s.u_block("vooo", "ba")), vaa(s.u_block("vvvo", "aa")),
        vbb(s.u_block("vvvo", "bb")), vab(s.u_block("vvvo", "ab")), vba(s.u_block("vvvo", "ba")),
        fso(s.so_fock("vo")), oso(s.so_block("vooo")), vso(s.so_block("vvvo")) {}
};

TEST(TriplesDoublesTerms, UnrestrictedBlocksOfTheSpinOrbitalTerm) {
  const SpinSystem s = open_system(6, 3, 2, 3100);
  const I oa = s.noa, ob = s.nob, va = s.nva(), vb = s.nvb(), no = s.no(), nv = s.nv();
  const Couplings h(s);
  const Vec taa = antisymmetric_doubles(oa, va, 1), tbb = antisymmetric_doubles(ob, vb, 2),
            tab = random_vec(va * vb * oa * ob, 3);
  const Vec t2 = so_from_u_doubles(s, taa, tbb, tab);
  Vec g3(nv * nv * nv * no * no * no, 0.0);
  sci_H3T2(g3.data(), t2.data(), h.fso.data(), h.oso.data(), h.vso.data(), no, nv);
  Vec gaaa(va * va * va * oa * oa * oa, 0.0), gbbb(vb * vb * vb * ob * ob * ob, 0.0),
      gaab(va * va * vb * oa * oa * ob, 0.0), gabb(va * vb * vb * oa * ob * ob, 0.0);
  uci_H3T2(gaaa.data(), gbbb.data(), gaab.data(), gabb.data(), taa.data(), tbb.data(), tab.data(), h.fa.data(),
           h.fb.data(), h.oaa.data(), h.obb.data(), h.oab.data(), h.oba.data(), h.vaa.data(), h.vbb.data(),
           h.vab.data(), h.vba.data(), oa, ob, va, vb);
  auto so = [&](I a, I b, I c, I i, I j, I k) { return g3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)]; };
  // Each block against the spin-orbital elements of its spins (beta
  // orbitals follow the alpha ones).
  struct Block {
    const Vec* g;
    int sv[3], so[3];  // 0 alpha, 1 beta per position
  };
  const Block blocks[4] = {{&gaaa, {0, 0, 0}, {0, 0, 0}},
                           {&gbbb, {1, 1, 1}, {1, 1, 1}},
                           {&gaab, {0, 0, 1}, {0, 0, 1}},
                           {&gabb, {0, 1, 1}, {0, 1, 1}}};
  double worst = 0, size = 0;
  for (const Block& b : blocks) {
    I nvs[3], nos[3];
    for (int p = 0; p < 3; ++p) {
      nvs[p] = b.sv[p] ? vb : va;
      nos[p] = b.so[p] ? ob : oa;
    }
    for (I k = 0; k < nos[2]; ++k)
      for (I j = 0; j < nos[1]; ++j)
        for (I i = 0; i < nos[0]; ++i)
          for (I c = 0; c < nvs[2]; ++c)
            for (I bb = 0; bb < nvs[1]; ++bb)
              for (I a = 0; a < nvs[0]; ++a) {
                const double u = (*b.g)[at6(a, bb, c, i, j, k, nvs[0], nvs[1], nvs[2], nos[0], nos[1])];
                const double x = so(a + b.sv[0] * va, bb + b.sv[1] * va, c + b.sv[2] * va, i + b.so[0] * oa,
                                    j + b.so[1] * oa, k + b.so[2] * oa);
                worst = std::max(worst, std::fabs(u - x));
                size = std::max(size, std::fabs(x));
              }
  }
  EXPECT_GT(size, 0.1);
  EXPECT_LT(worst, 1e-13 * size);
}

TEST(TriplesDoublesTerms, DirectionsAreAdjoint) {
  const SpinSystem s = open_system(6, 3, 2, 3200);
  const I oa = s.noa, ob = s.nob, va = s.nva(), vb = s.nvb(), no = s.no(), nv = s.nv();
  const Couplings h(s);
  // Spin orbitals: 1/4 x . H2T3(y) = 1/36 y . H3T2(x).
  const Vec x = antisymmetric_doubles(no, nv, 4), y = antisymmetric_triples(no, nv, 5);
  Vec g3(y.size(), 0.0), g2(x.size(), 0.0);
  sci_H3T2(g3.data(), x.data(), h.fso.data(), h.oso.data(), h.vso.data(), no, nv);
  sci_H2T3(g2.data(), y.data(), h.fso.data(), h.oso.data(), h.vso.data(), no, nv);
  const double l = plain_dot(x, g2) / 4, r = plain_dot(y, g3) / 36;
  EXPECT_NEAR(l, r, 1e-12 * std::fabs(r));
  EXPECT_GT(std::fabs(r), 1e-3);

  // Unrestricted, with the weights 1/4 (aa, bb) and 1 (ab) on the doubles
  // and 1/36 (aaa, bbb) and 1/4 (aab, abb) on the triples.
  const Vec xaa = antisymmetric_doubles(oa, va, 6), xbb = antisymmetric_doubles(ob, vb, 7),
            xab = random_vec(va * vb * oa * ob, 8);
  const Vec yaaa = antisymmetric_triples(oa, va, 9), ybbb = antisymmetric_triples(ob, vb, 10);
  const Vec yaab = pair_antisymmetric(va, va, vb, oa, oa, ob, 0, 0, 11),
            yabb = pair_antisymmetric(va, vb, vb, oa, ob, ob, 1, 1, 12);
  Vec haaa(yaaa.size(), 0.0), hbbb(ybbb.size(), 0.0), haab(yaab.size(), 0.0), habb(yabb.size(), 0.0);
  uci_H3T2(haaa.data(), hbbb.data(), haab.data(), habb.data(), xaa.data(), xbb.data(), xab.data(), h.fa.data(),
           h.fb.data(), h.oaa.data(), h.obb.data(), h.oab.data(), h.oba.data(), h.vaa.data(), h.vbb.data(),
           h.vab.data(), h.vba.data(), oa, ob, va, vb);
  Vec gaa(xaa.size(), 0.0), gbb(xbb.size(), 0.0), gab(xab.size(), 0.0);
  uci_H2T3(gaa.data(), gbb.data(), gab.data(), yaaa.data(), ybbb.data(), yaab.data(), yabb.data(), h.fa.data(),
           h.fb.data(), h.oaa.data(), h.obb.data(), h.oab.data(), h.oba.data(), h.vaa.data(), h.vbb.data(),
           h.vab.data(), h.vba.data(), oa, ob, va, vb);
  const double ul = (plain_dot(xaa, gaa) + plain_dot(xbb, gbb)) / 4 + plain_dot(xab, gab);
  const double ur = (plain_dot(yaaa, haaa) + plain_dot(ybbb, hbbb)) / 36 + (plain_dot(yaab, haab) + plain_dot(yabb, habb)) / 4;
  EXPECT_NEAR(ul, ur, 1e-12 * std::fabs(ur));
  EXPECT_GT(std::fabs(ur), 1e-3);
}

TEST(TriplesDoublesTerms, RestrictedIsTheClosedShellBlock) {
  const SpinSystem s = closed_system(5, 2, 3300);
  const I no = s.noa, nv = s.nva();
  const Couplings h(s);
  const Vec fvo = s.u_fock("vo", 'a'), ro = s.r_block("vooo"), rv = s.r_block("vvvo");
  // Doubles into triples: the aab block with T2aa formed from T2.
  const Vec t2 = exchange_symmetric_doubles(no, nv, 13);
  Vec t2aa(t2.size());
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          t2aa[at4(a, b, i, j, nv, nv, no)] = t2[at4(a, b, i, j, nv, nv, no)] - t2[at4(b, a, i, j, nv, nv, no)];
  const I n3 = nv * nv * nv * no * no * no;
  Vec g(n3, 0.0), gaaa(n3, 0.0), gbbb(n3, 0.0), gaab(n3, 0.0), gabb(n3, 0.0);
  rci_H3T2(g.data(), t2.data(), fvo.data(), ro.data(), rv.data(), no, nv);
  uci_H3T2(gaaa.data(), gbbb.data(), gaab.data(), gabb.data(), t2aa.data(), t2aa.data(), t2.data(), h.fa.data(),
           h.fb.data(), h.oaa.data(), h.obb.data(), h.oab.data(), h.oba.data(), h.vaa.data(), h.vbb.data(),
           h.vab.data(), h.vba.data(), no, no, nv, nv);
  EXPECT_LT(max_diff(g, gaab), 1e-13);
  // Triples into doubles: the ab block with T3abb(a,b,c,i,j,k) = T3(b,c,a,j,k,i).
  const Vec t3 = pair_antisymmetric(nv, nv, nv, no, no, no, 0, 0, 14);
  Vec tabb(n3);
  for (I k = 0; k < no; ++k)
    for (I j = 0; j < no; ++j)
      for (I i = 0; i < no; ++i)
        for (I c = 0; c < nv; ++c)
          for (I b = 0; b < nv; ++b)
            for (I a = 0; a < nv; ++a)
              tabb[at6(a, b, c, i, j, k, nv, nv, nv, no, no)] = t3[at6(b, c, a, j, k, i, nv, nv, nv, no, no)];
  const Vec g20 = random_vec(t2.size(), 15), none(n3, 0.0);
  Vec g2(g20), g2aa(g20), g2bb(g20), g2ab(g20);
  rci_H2T3(g2.data(), t3.data(), fvo.data(), ro.data(), rv.data(), no, nv);
  uci_H2T3(g2aa.data(), g2bb.data(), g2ab.data(), none.data(), none.data(), t3.data(), tabb.data(), h.fa.data(),
           h.fb.data(), h.oaa.data(), h.obb.data(), h.oab.data(), h.oba.data(), h.vaa.data(), h.vbb.data(),
           h.vab.data(), h.vba.data(), no, no, nv, nv);
  EXPECT_LT(max_diff(g2, g2ab), 1e-13);
}

TEST(TriplesDoublesTerms, ClosedFormsAndSmallSpaces) {
  // rci_H2T3 with T3 and Fvo all ones, no integrals: 2 Nv No on every element.
  const I no = 2, nv = 3, n3 = nv * nv * nv * no * no * no, n2 = nv * nv * no * no;
  const Vec ones3(n3, 1.0), fvo(nv * no, 1.0), zo(nv * no * no * no, 0.0), zv(nv * nv * nv * no, 0.0);
  Vec g(n2, 0.0);
  rci_H2T3(g.data(), ones3.data(), fvo.data(), zo.data(), zv.data(), no, nv);
  for (const double x : g) EXPECT_EQ(x, double(2 * nv * no));
  // Fewer than three occupied (H3T2) or one occupied (H2T3): every element
  // zero, whatever the output held.
  const Vec t2 = antisymmetric_doubles(no, nv, 16), ro = random_vec(zo.size(), 17), rv = random_vec(zv.size(), 18);
  Vec g3 = random_vec(n3, 19);
  sci_H3T2(g3.data(), t2.data(), fvo.data(), ro.data(), rv.data(), no, nv);
  for (const double x : g3) EXPECT_EQ(x, 0.0);
  Vec g1 = random_vec(nv * nv, 20);
  const Vec t3one(nv * nv * nv, 1.0);
  sci_H2T3(g1.data(), t3one.data(), fvo.data(), ro.data(), rv.data(), 1, nv);
  for (const double x : g1) EXPECT_EQ(x, 0.0);
  // Only the canonical elements of the output are read: with zero inputs an
  // arbitrary output becomes the antisymmetric array of its canonical
  // elements.
  Vec h2 = random_vec(n2, 21);
  const Vec keep = h2, zero3(n3, 0.0), zf(nv * no, 0.0);
  sci_H2T3(h2.data(), zero3.data(), zf.data(), zo.data(), zv.data(), no, nv);
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a) {
          const I ca = std::min(a, b), cb = std::max(a, b), ci = std::min(i, j), cj = std::max(i, j);
          const double sign = ((a > b) != (i > j)) ? -1.0 : 1.0;
          const double want = (a == b || i == j) ? 0.0 : sign * keep[at4(ca, cb, ci, cj, nv, nv, no)];
          EXPECT_EQ(h2[at4(a, b, i, j, nv, nv, no)], want);
        }
}

}  // namespace
}  // namespace qv
