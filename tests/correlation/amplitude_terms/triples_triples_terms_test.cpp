// Triples-triples and quadruples-doubles terms: the unrestricted blocks
// against the spin blocks of the spin-orbital result (a random
// antisymmetric spin-orbital T3 cut into its blocks), the symmetry of the
// triples-triples block under the 1/36 scalar product, the Fock part alone,
// the restricted kernel against the unrestricted aab block on a closed
// shell, and the signed copies of the spin-orbital outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"

namespace qv {
namespace {

using namespace qv::test;

// Unweighted: the 1/36 of the scalar product is common to both sides of the symmetry check and
// drops out.
double plain_dot(const Vec& x, const Vec& y) {
  double s = 0;
  for (std::size_t k = 0; k < x.size(); ++k) s += x[k] * y[k];
  return s;
}

// The spin-orbital and unrestricted blocks of one Hamiltonian that the
// triples-triples kernels read.
struct Blocks {
  Vec foo, fvv, oooo, vovo, vvvv;                    // spin orbitals
  // vovo is held as both ab and ba, since exchanging the spins gives a different array in an open
  // shell, while one mixed block is enough for oooo and vvvv.
  Vec fooa, foob, fvva, fvvb, ooaa, oobb, ooab, voaa, vobb, voab, voba, vvooab, vvaa, vvbb, vvab;
  explicit Blocks(const SpinSystem& s)
      : foo(s.so_fock("oo")), fvv(s.so_fock("vv")), oooo(s.so_block("oooo")), vovo(s.so_block("vovo")),
        vvvv(s.so_block("vvvv")), fooa(s.u_fock("oo", 'a')), foob(s.u_fock("oo", 'b')), fvva(s.u_fock("vv", 'a')),
        fvvb(s.u_fock("vv", 'b')), ooaa(s.u_block("oooo", "aa")), oobb(s.u_block("oooo", "bb")),
        ooab(s.u_block("oooo", "ab")), voaa(s.u_block("vovo", "aa")), vobb(s.u_block("vovo", "bb")),
        voab(s.u_block("vovo", "ab")), voba(s.u_block("vovo", "ba")), vvooab(s.u_block("vvoo", "ab")),
        vvaa(s.u_block("vvvv", "aa")), vvbb(s.u_block("vvvv", "bb")), vvab(s.u_block("vvvv", "ab")) {}
};

// Spin pattern of a triples block: 0 alpha, 1 beta per virtual and occupied position.
struct Pattern {
  // The entries also multiply the alpha counts in cut, so they must be 0 or 1.
  int v[3], o[3];
};
// The order aaa, bbb, aab, abb is that of the uci_H3T3 arguments; the test passes t[p] and g[p] by
// position, so reordering here would hand the kernel the wrong blocks.
constexpr Pattern kPatterns[4] = {{{0, 0, 0}, {0, 0, 0}}, {{1, 1, 1}, {1, 1, 1}}, {{0, 0, 1}, {0, 0, 1}},
                                  {{0, 1, 1}, {0, 1, 1}}};

// Block p of a spin-orbital triples array (alpha orbitals first).
Vec cut(const SpinSystem& s, const Vec& t, const Pattern& p) {
  const I no = s.no(), nv = s.nv(), va = s.nva(), oa = s.noa;
  I nvs[3], nos[3];
  for (int q = 0; q < 3; ++q) {
    nvs[q] = p.v[q] ? s.nvb() : va;
    nos[q] = p.o[q] ? s.nob : oa;
  }
  Vec out(nvs[0] * nvs[1] * nvs[2] * nos[0] * nos[1] * nos[2]);
  // Pattern {0, 0, 1} leaves a and b as they are and reads c from va + c and k from oa + k; out is
  // packed with the block's own extents while t keeps nv and no.
  for (I k = 0; k < nos[2]; ++k)
    for (I j = 0; j < nos[1]; ++j)
      for (I i = 0; i < nos[0]; ++i)
        for (I c = 0; c < nvs[2]; ++c)
          for (I b = 0; b < nvs[1]; ++b)
            for (I a = 0; a < nvs[0]; ++a)
              out[at6(a, b, c, i, j, k, nvs[0], nvs[1], nvs[2], nos[0], nos[1])] =
                  t[at6(a + p.v[0] * va, b + p.v[1] * va, c + p.v[2] * va, i + p.o[0] * oa, j + p.o[1] * oa,
                        k + p.o[2] * oa, nv, nv, nv, no, no)];
  return out;
}

TEST(TriplesTriplesTerms, UnrestrictedBlocksOfTheSpinOrbitalTerm) {
  // With fewer than three occupied or virtual orbitals in a spin, its same-spin block would be
  // zero throughout and miss the size check of 0.1 below.
  const SpinSystem s = open_system(7, 4, 3, 4100);  // three or more of each kind in each spin
  const I oa = s.noa, ob = s.nob, va = s.nva(), vb = s.nvb(), no = s.no(), nv = s.nv();
  const Blocks h(s);
  const Vec t3 = antisymmetric_triples(no, nv, 1);
  Vec g3(t3.size(), 0.0);
  sci_H3T3(g3.data(), t3.data(), h.foo.data(), h.fvv.data(), h.oooo.data(), h.vovo.data(), h.vvvv.data(), no, nv);
  Vec t[4], g[4];
  for (int p = 0; p < 4; ++p) {
    t[p] = cut(s, t3, kPatterns[p]);
    g[p].assign(t[p].size(), 0.0);
  }
  // The blocks are passed as bare data pointers, so the compiler cannot catch a swapped pair such
  // as voab and voba; the order must follow the kernel's.
  uci_H3T3(g[0].data(), g[1].data(), g[2].data(), g[3].data(), t[0].data(), t[1].data(), t[2].data(), t[3].data(),
           h.fooa.data(), h.foob.data(), h.fvva.data(), h.fvvb.data(), h.ooaa.data(), h.oobb.data(), h.ooab.data(),
           h.voaa.data(), h.vobb.data(), h.voab.data(), h.voba.data(), h.vvooab.data(), h.vvaa.data(), h.vvbb.data(),
           h.vvab.data(), static_cast<int>(oa), static_cast<int>(ob), static_cast<int>(va), static_cast<int>(vb));
  for (int p = 0; p < 4; ++p) {
    // The cut is made after the kernel ran on the whole array, so contributions that couple one
    // spin block to another are part of the reference.
    const Vec want = cut(s, g3, kPatterns[p]);
    double size = 0;
    for (double x : want) size = std::max(size, std::fabs(x));
    EXPECT_GT(size, 0.1) << p;
    EXPECT_LT(max_diff(g[p], want), 1e-13 * size) << p;
  }
}

TEST(TriplesTriplesTerms, SpinOrbitalBlockIsSymmetricAndItsFockPartSeparates) {
  const SpinSystem s = open_system(6, 2, 2, 4200);
  const I no = s.no(), nv = s.nv();
  const Blocks h(s);
  const Vec x = antisymmetric_triples(no, nv, 2), y = antisymmetric_triples(no, nv, 3);
  Vec hx(x.size(), 0.0), hy(y.size(), 0.0);
  sci_H3T3(hx.data(), x.data(), h.foo.data(), h.fvv.data(), h.oooo.data(), h.vovo.data(), h.vvvv.data(), no, nv);
  sci_H3T3(hy.data(), y.data(), h.foo.data(), h.fvv.data(), h.oooo.data(), h.vovo.data(), h.vvvv.data(), no, nv);
  // Two different vectors are needed: with x = y both sides would agree whatever the kernel did.
  const double xy = plain_dot(x, hy), yx = plain_dot(y, hx);
  EXPECT_NEAR(xy, yx, 1e-12 * std::fabs(xy));
  EXPECT_GT(std::fabs(xy), 1e-2);
  // Fock part: sci_h33T equals sci_H3T3 with zero integrals; null Fock
  // blocks leave the integral part.
  const Vec zo(h.oooo.size(), 0.0), zvo(h.vovo.size(), 0.0), zv(h.vvvv.size(), 0.0);
  Vec f1(x.size(), 0.0), f2(x.size(), 0.0), i1(x.size(), 0.0);
  // f1 serves twice: against the full kernel with zero integrals, then as the part missing from
  // i1, whose Fock pointers are null.
  sci_h33T(f1.data(), x.data(), h.foo.data(), h.fvv.data(), no, nv);
  sci_H3T3(f2.data(), x.data(), h.foo.data(), h.fvv.data(), zo.data(), zvo.data(), zv.data(), no, nv);
  EXPECT_LT(max_diff(f1, f2), 1e-13);
  sci_H3T3(i1.data(), x.data(), nullptr, nullptr, h.oooo.data(), h.vovo.data(), h.vvvv.data(), no, nv);
  // The term is linear in H, so the integral and Fock parts computed apart must add up to hx
  // element by element.
  for (std::size_t k = 0; k < x.size(); ++k) EXPECT_NEAR(i1[k] + f1[k], hx[k], 1e-12);
}

TEST(TriplesTriplesTerms, RestrictedIsTheClosedShellBlock) {
  const SpinSystem s = closed_system(5, 2, 4300);
  const I no = s.noa, nv = s.nva();
  const Blocks h(s);
  const Vec foo = s.u_fock("oo", 'a'), fvv = s.u_fock("vv", 'a'), ro = s.r_block("oooo"), rvovo = s.r_block("vovo"),
            rvvoo = s.r_block("vvoo"), rvvvv = s.r_block("vvvv");
  const Vec t3 = pair_antisymmetric(nv, nv, nv, no, no, no, 0, 0, 4);
  const I n3 = t3.size();
  Vec taaa(n3), tabb(n3);
  auto t = [&](I a, I b, I c, I i, I j, I k) { return t3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)]; };
  for (I k = 0; k < no; ++k)
    for (I j = 0; j < no; ++j)
      for (I i = 0; i < no; ++i)
        for (I c = 0; c < nv; ++c)
          for (I b = 0; b < nv; ++b)
            for (I a = 0; a < nv; ++a) {
              // Only virtuals are permuted. For c = a the first two terms cancel and the third,
              // t(a, a, b), is zero, so the same-spin block vanishes at repeated virtuals as it
              // must.
              taaa[at6(a, b, c, i, j, k, nv, nv, nv, no, no)] = t(a, b, c, i, j, k) - t(c, b, a, i, j, k) - t(a, c, b, i, j, k);
              // Flipping all spins turns aab into abb; for virtuals (0, 1, 2) and occupied (0, 1,
              // 0) the value comes from t(1, 2, 0, 1, 0, 0).
              tabb[at6(a, b, c, i, j, k, nv, nv, nv, no, no)] = t(b, c, a, j, k, i);
            }
  const int o = static_cast<int>(no), v = static_cast<int>(nv);
  for (const bool fock : {true, false}) {
    Vec g(n3, 0.0), gz(n3, 0.0), gaaa(n3, 0.0), gbbb(n3, 0.0), gaab(n3, 0.0), gabb(n3, 0.0);
    const Vec zoo(foo.size(), 0.0), zvv(fvv.size(), 0.0);
    // Without the Fock part the restricted kernel gets null pointers and the unrestricted one zero
    // arrays, so the integral terms are compared on their own.
    rci_H3T3(g.data(), t3.data(), fock ? foo.data() : nullptr, fock ? fvv.data() : nullptr, ro.data(), rvovo.data(),
             rvvoo.data(), rvvvv.data(), o, v);
    uci_H3T3(gaaa.data(), gbbb.data(), gaab.data(), gabb.data(), taaa.data(), taaa.data(), t3.data(), tabb.data(),
             fock ? h.fooa.data() : zoo.data(), fock ? h.foob.data() : zoo.data(), fock ? h.fvva.data() : zvv.data(),
             fock ? h.fvvb.data() : zvv.data(), h.ooaa.data(), h.oobb.data(), h.ooab.data(), h.voaa.data(),
             h.vobb.data(), h.voab.data(), h.voba.data(), h.vvooab.data(), h.vvaa.data(), h.vvbb.data(),
             h.vvab.data(), o, o, v, v);
    EXPECT_LT(max_diff(g, gaab), 1e-12) << fock;
    if (!fock) {
      // Null and all-zero Fock blocks go through the same kernel, hence a tighter limit than
      // between two different kernels.
      rci_H3T3(gz.data(), t3.data(), zoo.data(), zvv.data(), ro.data(), rvovo.data(), rvvoo.data(), rvvvv.data(), o, v);
      EXPECT_LT(max_diff(g, gz), 1e-14);
    }
  }
}

TEST(TriplesTriplesTerms, QuadruplesIntoDoublesOnSignedCopies) {
  const I no = 3, nv = 4;
  const Vec t4 = antisymmetric_quadruples(no, nv, 5), r = antisymmetric_doubles(no, nv, 6);
  const Vec start = random_vec(nv * nv * no * no, 7);  // not antisymmetric: only canonical elements count
  Vec g = start;
  sci_H2T4(g.data(), t4.data(), r.data(), static_cast<int>(no), static_cast<int>(nv));
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a) {
          double s = 0;
          for (I l = 0; l < no; ++l)
            for (I k = 0; k < no; ++k)
              for (I d = 0; d < nv; ++d)
                for (I c = 0; c < nv; ++c)
                  s += t4[a + nv * (b + nv * (c + nv * (d + nv * (i + no * (j + no * (k + no * l))))))] *
                       r[at4(c, d, k, l, nv, nv, no)];
          // The start is read at the sorted position with a sign: (a, b, i, j) = (2, 0, 0, 1)
          // takes minus the start at (0, 2, 0, 1), while (2, 0, 1, 0) has both pairs reversed and
          // takes it with a plus.
          const I ca = std::min(a, b), cb = std::max(a, b), ci = std::min(i, j), cj = std::max(i, j);
          const double sign = ((a > b) != (i > j)) ? -1.0 : 1.0;
          // Repeated pairs must end as zero even where start was not, so the whole output array is
          // rewritten, not just its canonical part.
          const double want = (a == b || i == j) ? 0.0 : sign * start[at4(ca, cb, ci, cj, nv, nv, no)] + s / 4;
          EXPECT_NEAR(g[at4(a, b, i, j, nv, nv, no)], want, 1e-12) << a << b << i << j;
        }
  // Empty spaces leave the residual as it was.
  Vec keep(8, 2.0);
  // One array can stand for every argument because a zero extent leaves no element to read or
  // write; first there are no occupied orbitals, then no virtual ones.
  sci_H3T3(keep.data(), keep.data(), keep.data(), keep.data(), keep.data(), keep.data(), keep.data(), 0, 2);
  sci_H2T4(keep.data(), keep.data(), keep.data(), 2, 0);
  EXPECT_EQ(keep, Vec(8, 2.0));
}

}  // namespace
}  // namespace qv
