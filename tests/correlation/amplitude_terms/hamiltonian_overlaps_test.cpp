// The Hamiltonian terms bilinear in a singles-doubles vector and T1 T2:
// the spin-orbital kernel against <S| X2^+ (H - E0) T1 T2 |0> and
// <D| X1^+ (H - E0) T1 T2 |0> on determinants (only the level-keeping blocks
// join two triples), and with the Fock blocks dropped against the same with
// a Fock matrix that has only its occupied-virtual block; the restricted
// kernel against the closed-shell blocks of the spin-orbital one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/determinant_oracle.hpp"
#include "correlation/amplitude_terms/hamiltonian_overlaps.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv::test;

// The largest absolute value, 0 for an empty array. The tests use it in two ways: as the scale of
// the relative tolerance, and to assert that a reference is not close to zero, where a relative
// comparison would tell little.
double max_abs(const Vec& x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::fabs(v));
  return m;
}

// Compares sci_H12T12 with the determinant oracle on one system. The oracle works with the whole
// Fock matrix of s, so with with_fock false the caller must have zeroed its occupied-occupied and
// virtual-virtual elements; otherwise the two sides would differ by the terms that the null blocks
// leave out.
void check(const SpinSystem& s, bool with_fock, unsigned seed) {
  const DeterminantOracle oracle(s);
  const I no = s.no(), nv = s.nv();
  const Vec x1 = random_vec(nv * no, seed), x2 = antisymmetric_doubles(no, nv, seed + 1),
            t1 = random_vec(nv * no, seed + 2), t2 = antisymmetric_doubles(no, nv, seed + 3);
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), oooo = s.so_block("oooo"), vovo = s.so_block("vovo"),
            vvvv = s.so_block("vvvv");
  Vec y1(x1.size(), 0.0), y2(x2.size(), 0.0);
  sci_H12T12(y1.data(), y2.data(), x1.data(), x2.data(), t1.data(), t2.data(), with_fock ? foo.data() : nullptr,
             with_fock ? fvv.data() : nullptr, oooo.data(), vovo.data(), vvvv.data(), int(no), int(nv));
  // T2 acts on the reference first and T1 on the result. The state and its image under the
  // Hamiltonian do not depend on the target indices, so they are formed once and reused for each
  // element of w1 and w2.
  const State p = oracle.singles(t1, oracle.doubles(t2, {{oracle.reference(), 1.0}}));
  const State hp = oracle.hamiltonian(p);
  Vec w1(y1.size()), w2(y2.size());
  // The bras are triples like p: X2 acts on the single (a, i) here, and X1 on the double (a, b, i,
  // j) below.
  for (I i = 0; i < no; ++i)
    for (I a = 0; a < nv; ++a)
      w1[a + nv * i] = oracle.element(oracle.doubles(x2, oracle.excitation({int(a)}, {int(i)})), p, hp);
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          w2[at4(a, b, i, j, nv, nv, no)] =
              oracle.element(oracle.singles(x1, oracle.excitation({int(a), int(b)}, {int(i), int(j)})), p, hp);
  ASSERT_GT(max_abs(w1), 1e-1);
  ASSERT_GT(max_abs(w2), 1e-1);
  EXPECT_LT(max_diff(y1, w1), 1e-12 * max_abs(w1));
  EXPECT_LT(max_diff(y2, w2), 1e-12 * max_abs(w2));
}

TEST(HamiltonianOverlaps, SpinOrbitalIsTheDeexcitedHamiltonianOnT1T2) {
  memm(nullptr, uint64_t{1} << 24, 0);
  check(open_system(6, 3, 2, 8000), true, 8001);
}

TEST(HamiltonianOverlaps, NullFockBlocksDropTheirTerms) {
  memm(nullptr, uint64_t{1} << 24, 0);
  SpinSystem s = open_system(6, 3, 2, 8010);
  // Keep only the occupied-virtual Fock elements, which do not join two triples.
  for (int spin = 0; spin < 2; ++spin) {
    const I occupied = spin == 0 ? s.noa : s.nob;
    // An element stays only when exactly one of p and q is occupied. With 6 orbitals and 3
    // occupied of the first spin, (1, 4) stays while (1, 2) and (4, 5) become zero; the second
    // spin draws its line at 2.
    for (I q = 0; q < s.n; ++q)
      for (I p = 0; p < s.n; ++p)
        if ((p < occupied) == (q < occupied)) s.fock[spin][p + s.n * q] = 0;
  }
  check(s, false, 8011);
}

TEST(HamiltonianOverlaps, RestrictedIsTheClosedShellBlockOfSpinOrbital) {
  memm(nullptr, uint64_t{1} << 24, 0);
  const I No = 3, Nv = 4, no = 2 * No, nv = 2 * Nv;
  const SpinSystem s = closed_system(No + Nv, No, 8020);
  const Vec x1 = random_vec(Nv * No, 8021), t1 = random_vec(Nv * No, 8022),
            x2 = exchange_symmetric_doubles(No, Nv, 8023), t2 = exchange_symmetric_doubles(No, Nv, 8024);
  Vec y1(x1.size(), 0.0), y2(x2.size(), 0.0);
  rci_H12T12(y1.data(), y2.data(), x1.data(), x2.data(), t1.data(), t2.data(), s.u_fock("oo", 'a').data(),
             s.u_fock("vv", 'a').data(), s.r_block("oooo").data(), s.r_block("vovo").data(), s.r_block("vvoo").data(),
             s.r_block("vvvv").data(), int(No), int(Nv));
  // The restricted amplitudes run over spatial orbitals. Expanding the same numbers to spin
  // orbitals gives both kernels one set of amplitudes, so their results can be compared block by
  // block.
  const Vec x1s = so_singles(x1, No, Nv), t1s = so_singles(t1, No, Nv), x2s = so_doubles(x2, No, Nv),
            t2s = so_doubles(t2, No, Nv);
  Vec y1s(x1s.size(), 0.0), y2s(x2s.size(), 0.0);
  sci_H12T12(y1s.data(), y2s.data(), x1s.data(), x2s.data(), t1s.data(), t2s.data(), s.so_fock("oo").data(),
             s.so_fock("vv").data(), s.so_block("oooo").data(), s.so_block("vovo").data(), s.so_block("vvvv").data(),
             int(no), int(nv));
  double d1 = 0, d2 = 0;
  for (I i = 0; i < No; ++i)
    for (I a = 0; a < Nv; ++a) d1 = std::max(d1, std::fabs(y1[a + Nv * i] - y1s[a + nv * i]));
  // The restricted doubles are matched with the block where a and i are alpha and b and j beta.
  // The alpha orbitals come first in each class, so the beta indices are offset by Nv and No: with
  // No = 3 and Nv = 4, y2(1, 2, 0, 1) is compared with element (1, 6, 0, 4).
  for (I j = 0; j < No; ++j)
    for (I i = 0; i < No; ++i)
      for (I b = 0; b < Nv; ++b)
        for (I a = 0; a < Nv; ++a)
          d2 = std::max(d2, std::fabs(y2[at4(a, b, i, j, Nv, Nv, No)] - y2s[at4(a, Nv + b, i, No + j, nv, nv, no)]));
  ASSERT_GT(max_abs(y1), 1e-1);
  ASSERT_GT(max_abs(y2), 1e-1);
  EXPECT_LT(d1, 1e-12 * max_abs(y1));
  EXPECT_LT(d2, 1e-12 * max_abs(y2));
}

TEST(HamiltonianOverlaps, UnrestrictedBlocksAreThoseOfSpinOrbital) {
  memm(nullptr, uint64_t{1} << 24, 0);
  struct Counts {
    I n, noa, nob;
  };
  // One case has more alpha electrons and the other more beta, so neither spin is the larger one
  // in both.
  for (const Counts c : {Counts{6, 3, 2}, Counts{6, 2, 3}}) {
    const SpinSystem s = open_system(c.n, c.noa, c.nob, 8030 + unsigned(c.noa));
    const I oa = s.noa, ob = s.nob, va = s.nva(), vb = s.nvb(), no = s.no(), nv = s.nv();
    // Shared by the two lambdas below and raised for every array, so no two amplitude arrays of a
    // case are drawn from the same seed.
    unsigned seed = 8040 + unsigned(10 * oa + ob);
    // Draws the two spin blocks and returns them as one spin-orbital array, alpha at (a, i) and
    // beta at (va + a, oa + i). The mixed-spin elements stay zero, since the unrestricted kernel
    // has no argument for them.
    auto singles = [&](Vec& a1, Vec& b1) {
      a1 = random_vec(va * oa, seed++);
      b1 = random_vec(vb * ob, seed++);
      Vec t(nv * no, 0.0);
      for (I i = 0; i < oa; ++i)
        for (I a = 0; a < va; ++a) t[a + nv * i] = a1[a + va * i];
      for (I i = 0; i < ob; ++i)
        for (I a = 0; a < vb; ++a) t[va + a + nv * (oa + i)] = b1[a + vb * i];
      return t;
    };
    auto doubles = [&](Vec& aa, Vec& bb, Vec& ab) {
      aa = antisymmetric_doubles(oa, va, seed++);
      bb = antisymmetric_doubles(ob, vb, seed++);
      ab = random_vec(va * vb * oa * ob, seed++);
      return so_from_u_doubles(s, aa, bb, ab);
    };
    Vec x1a, x1b, t1a, t1b, xaa, xbb, xab, taa, tbb, tab;
    const Vec x1 = singles(x1a, x1b), t1 = singles(t1a, t1b), x2 = doubles(xaa, xbb, xab), t2 = doubles(taa, tbb, tab);
    Vec y1a(x1a.size(), 0.0), y1b(x1b.size(), 0.0), yaa(xaa.size(), 0.0), ybb(xbb.size(), 0.0), yab(xab.size(), 0.0);
    uci_H12T12(y1a.data(), y1b.data(), yaa.data(), ybb.data(), yab.data(), x1a.data(), x1b.data(), xaa.data(),
               xbb.data(), xab.data(), t1a.data(), t1b.data(), taa.data(), tbb.data(), tab.data(),
               s.u_fock("oo", 'a').data(), s.u_fock("oo", 'b').data(), s.u_fock("vv", 'a').data(),
               s.u_fock("vv", 'b').data(), s.u_block("oooo", "aa").data(), s.u_block("oooo", "bb").data(),
               s.u_block("oooo", "ab").data(), s.u_block("vovo", "aa").data(), s.u_block("vovo", "bb").data(),
               s.u_block("vovo", "ab").data(), s.u_block("vovo", "ba").data(), s.u_block("vvoo", "ab").data(),
               s.u_block("vvvv", "aa").data(), s.u_block("vvvv", "bb").data(), s.u_block("vvvv", "ab").data(), int(oa),
               int(ob), int(va), int(vb));
    Vec y1(x1.size(), 0.0), y2(x2.size(), 0.0);
    sci_H12T12(y1.data(), y2.data(), x1.data(), x2.data(), t1.data(), t2.data(), s.so_fock("oo").data(),
               s.so_fock("vv").data(), s.so_block("oooo").data(), s.so_block("vovo").data(), s.so_block("vvvv").data(),
               int(no), int(nv));
    double d1 = 0;
    for (I i = 0; i < no; ++i)
      for (I a = 0; a < nv; ++a) {
        const bool sa = a >= va, si = i >= oa;
        // Elements that change the spin have no counterpart in y1a or y1b and are passed over.
        // With 6 orbitals, 3 alpha and 2 beta electrons, va and oa are both 3, so y1(4, 3) is
        // compared with y1b(1, 0).
        if (sa != si) continue;
        const double u = sa ? y1b[(a - va) + vb * (i - oa)] : y1a[a + va * i];
        d1 = std::max(d1, std::fabs(y1[a + nv * i] - u));
      }
    Vec waa, wbb, wab;
    u_from_so_doubles(s, y2, waa, wbb, wab);
    // One scale serves all the blocks, so a spin block of small elements is judged by the size of
    // the whole result and not by its own.
    const double scale = std::max(max_abs(y1), max_abs(y2));
    ASSERT_GT(scale, 1e-1);
    EXPECT_LT(d1, 1e-12 * scale) << oa << " " << ob;
    EXPECT_LT(max_diff(yaa, waa), 1e-12 * scale) << oa << " " << ob;
    EXPECT_LT(max_diff(ybb, wbb), 1e-12 * scale) << oa << " " << ob;
    EXPECT_LT(max_diff(yab, wab), 1e-12 * scale) << oa << " " << ob;
  }
}

}  // namespace
}  // namespace qv
