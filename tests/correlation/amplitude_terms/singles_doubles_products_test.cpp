// The singles-doubles product terms into doubles against the doubles
// projection of H T1 T2 applied determinant by determinant: restricted on
// the spin-orbital images of closed-shell T1 and T2, spin-orbital on an
// open shell; the restricted kernel against the alpha-beta block of the
// spin-orbital one, the unrestricted kernel against its spin blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/determinant_oracle.hpp"
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "runtime/arena.hpp"

namespace qv::singles_doubles_products_test {
namespace {

using namespace qv::test;

// sum t(a,i) a+_a a_i on a state.
State apply_singles(int no, I nv, const Vec& t, const State& in) {
  // Occupied spin orbitals are bits 0 to no - 1 and virtual ones start at no. Different pairs can
  // lead to the same determinant, so the amplitudes are added up in out.
  State out;
  for (const auto& [d0, c] : in)
    for (int i = 0; i < no; ++i)
      for (int a = 0; a < nv; ++a) {
        // apply changes the determinant and the phase in place, so each pair starts from fresh
        // copies. When the first operator fails, the && skips the second and the term is dropped.
        Bits d = d0;
        double ph = c;
        if (apply(false, i, d, ph) && apply(true, no + a, d, ph)) out[d] += t[a + nv * i] * ph;
      }
  return out;
}

// 1/4 sum t(a,b,i,j) a+_a a+_b a_j a_i on a state.
State apply_doubles(int no, I nv, const Vec& t, const State& in) {
  // The sum runs over i < j and a < b only. For antisymmetric t the four orderings of a term are
  // equal, which cancels the 1/4. With 4 occupied and 6 virtual spin orbitals that is 6 * 15 = 90
  // terms instead of 576. Elements outside this range are never read, so t must be antisymmetric.
  State out;
  for (const auto& [d0, c] : in)
    for (int j = 0; j < no; ++j)
      for (int i = 0; i < j; ++i)
        for (int b = 0; b < nv; ++b)
          for (int a = 0; a < b; ++a) {
            Bits d = d0;
            double ph = c;
            // The operators act from right to left: a_i, a_j, a+_b, a+_a. Exchanging the two
            // annihilators or the two creators would turn the sign of every term.
            if (apply(false, i, d, ph) && apply(false, j, d, ph) && apply(true, no + b, d, ph) &&
                apply(true, no + a, d, ph))
              out[d] += t[at4(a, b, i, j, nv, nv, no)] * ph;
          }
  return out;
}

TEST(SinglesDoublesProducts, RestrictedIsTheProjectionOfHTimesT1T2) {
  memm(nullptr, uint64_t{1} << 24, 0);
  uint64_t free0 = 0, free1 = 0;
  memm(&free0, 0, 'm');
  const I No = 2, Nv = 3;
  const SpinSystem s = closed_system(No + Nv, No, 6700);
  const DeterminantOracle oracle(s);
  const I no = s.no(), nv = s.nv();
  const Vec t1 = random_vec(Nv * No, 6701), t2 = exchange_symmetric_doubles(No, Nv, 6702);
  const Vec fvo = s.u_fock("vo", 'a'), vooo = s.r_block("vooo"), vvvo = s.r_block("vvvo");
  const Vec r0 = random_vec(t2.size(), 6703);
  Vec r = r0;
  rci_H2T12(r.data(), t1.data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), 1.0, int(No), int(Nv));
  // Read right after the kernel and compared with the figure from before it, so work space that is
  // not given back fails here.
  memm(&free1, 0, 'm');
  EXPECT_EQ(free1, free0);

  const Vec t1s = so_singles(t1, No, Nv), t2s = so_doubles(t2, No, Nv);
  const State ref{{oracle.reference(), 1.0}};
  // T2 acts first and T1 on its result. The two commute, so the order does not change the state,
  // which holds triple excitations only.
  const State y = apply_singles(int(no), nv, t1s, apply_doubles(int(no), nv, t2s, ref));
  const State hy = oracle.hamiltonian(y);
  double worst = 0, scale = 0;
  // The restricted array is the alpha-beta block: a and i are alpha, b and j beta. With Nv = 3 and
  // No = 2, b = 1 becomes virtual 4 and j = 1 occupied 3.
  for (I j = 0; j < No; ++j)
    for (I i = 0; i < No; ++i)
      for (I b = 0; b < Nv; ++b)
        for (I a = 0; a < Nv; ++a) {
          const I k = at4(a, b, i, j, Nv, Nv, No);
          const double want =
              oracle.element(oracle.excitation({int(a), int(Nv + b)}, {int(i), int(No + j)}), y, hy);
          scale = std::max(scale, std::fabs(want));
          // The kernel adds to its target, so the start value is taken off before the comparison.
          worst = std::max(worst, std::fabs(r[k] - r0[k] - want));
        }
  ASSERT_GT(scale, 1e-1);
  EXPECT_LT(worst, 1e-12 * scale);

  // x = 0 leaves the target as it was.
  r = r0;
  // Compared with ==, not with a tolerance: a factor of 0 must not disturb a single element.
  rci_H2T12(r.data(), t1.data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), 0.0, int(No), int(Nv));
  EXPECT_EQ(r, r0);
}

// <Phi(ij->ab)| H - E0 |y> for every (a,b,i,j).
Vec doubles_projection(const DeterminantOracle& oracle, const State& y, I no, I nv) {
  // H acts once on the whole state, and each element is then read off for its own bra. The result
  // is a full array with repeated pairs and both orderings, so it can be compared directly with a
  // kernel's output.
  const State hy = oracle.hamiltonian(y);
  Vec want(nv * nv * no * no);
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          want[at4(a, b, i, j, nv, nv, no)] =
              oracle.element(oracle.excitation({int(a), int(b)}, {int(i), int(j)}), y, hy);
  return want;
}

double max_abs(const Vec& x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::fabs(v));
  return m;
}

TEST(SinglesDoublesProducts, SpinOrbitalIsTheProjectionOfHTimesT1T2) {
  memm(nullptr, uint64_t{1} << 24, 0);
  uint64_t free0 = 0, free1 = 0;
  memm(&free0, 0, 'm');
  const SpinSystem s = open_system(6, 3, 2, 6710);
  const DeterminantOracle oracle(s);
  const I no = s.no(), nv = s.nv();
  const Vec t1 = random_vec(nv * no, 6711), t2 = antisymmetric_doubles(no, nv, 6712);
  const Vec fvo = s.so_fock("vo"), vooo = s.so_block("vooo"), vvvo = s.so_block("vvvo");
  const Vec r0 = random_vec(t2.size(), 6713);
  Vec r = r0;
  sci_H2T12(r.data(), t1.data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), 0.5, int(no), int(nv));
  memm(&free1, 0, 'm');
  EXPECT_EQ(free1, free0);
  // The state is built with the oracle's own singles and doubles, not with the apply functions
  // above, so the two projection tests do not rest on the same helpers.
  const Vec want = doubles_projection(oracle, oracle.singles(t1, oracle.doubles(t2, {{oracle.reference(), 1.0}})), no, nv);
  Vec got(r.size());
  // Undoes the start value and the factor 0.5, which leaves the bare projection.
  for (std::size_t k = 0; k < r.size(); ++k) got[k] = (r[k] - r0[k]) / 0.5;
  ASSERT_GT(max_abs(want), 1e-1);
  EXPECT_LT(max_diff(got, want), 1e-12 * max_abs(want));
}

TEST(SinglesDoublesProducts, RestrictedIsTheAlphaBetaBlockOfSpinOrbital) {
  memm(nullptr, uint64_t{1} << 24, 0);
  // 2 occupied and 3 virtual orbitals become 4 and 6 spin orbitals, so rs has 6 * 6 * 4 * 4 = 576
  // elements against 36 in r.
  const I No = 2, Nv = 3, no = 2 * No, nv = 2 * Nv;
  const SpinSystem s = closed_system(No + Nv, No, 6720);
  const Vec t1 = random_vec(Nv * No, 6721), t2 = exchange_symmetric_doubles(No, Nv, 6722);
  Vec r(t2.size(), 0.0), rs(nv * nv * no * no, 0.0);
  rci_H2T12(r.data(), t1.data(), t2.data(), s.u_fock("vo", 'a').data(), s.r_block("vooo").data(),
            s.r_block("vvvo").data(), 1.0, int(No), int(Nv));
  const Vec t1s = so_singles(t1, No, Nv), t2s = so_doubles(t2, No, Nv);
  sci_H2T12(rs.data(), t1s.data(), t2s.data(), s.so_fock("vo").data(), s.so_block("vooo").data(),
            s.so_block("vvvo").data(), 1.0, int(no), int(nv));
  // Only the alpha-beta block is compared. For a closed shell it fixes the same-spin blocks, which
  // are its antisymmetric part in a and b.
  double worst = 0;
  for (I j = 0; j < No; ++j)
    for (I i = 0; i < No; ++i)
      for (I b = 0; b < Nv; ++b)
        for (I a = 0; a < Nv; ++a)
          worst = std::max(worst, std::fabs(r[at4(a, b, i, j, Nv, Nv, No)] - rs[at4(a, Nv + b, i, No + j, nv, nv, no)]));
  ASSERT_GT(max_abs(r), 1e-1);
  EXPECT_LT(worst, 1e-12 * max_abs(r));
}

TEST(SinglesDoublesProducts, UnrestrictedBlocksAreThoseOfSpinOrbital) {
  memm(nullptr, uint64_t{1} << 24, 0);
  uint64_t free0 = 0, free1 = 0;
  memm(&free0, 0, 'm');
  struct Counts {
    I n, noa, nob;
  };
  // The last case has no beta electrons: t1b, tbb and tab are then empty and only the alpha-alpha
  // block of the result has elements. The kernel has to accept zero counts and empty arrays.
  for (const Counts c : {Counts{5, 3, 2}, Counts{6, 2, 3}, Counts{6, 3, 0}}) {
    const SpinSystem s = open_system(c.n, c.noa, c.nob, 6730 + unsigned(c.nob));
    const I oa = s.noa, ob = s.nob, va = s.nva(), vb = s.nvb(), no = s.no(), nv = s.nv();
    unsigned seed = 6740 + unsigned(10 * oa + ob);
    const Vec t1a = random_vec(va * oa, seed++), t1b = random_vec(vb * ob, seed++),
              taa = antisymmetric_doubles(oa, va, seed++), tbb = antisymmetric_doubles(ob, vb, seed++),
              tab = random_vec(va * vb * oa * ob, seed++);
    // The spin-orbital T1 is put together by hand: alpha block first, beta block shifted by va
    // rows and oa columns, zeros where the spins differ.
    Vec t1(nv * no, 0.0);
    for (I i = 0; i < oa; ++i)
      for (I a = 0; a < va; ++a) t1[a + nv * i] = t1a[a + va * i];
    for (I i = 0; i < ob; ++i)
      for (I a = 0; a < vb; ++a) t1[va + a + nv * (oa + i)] = t1b[a + vb * i];
    Vec yaa(taa.size(), 0.0), ybb(tbb.size(), 0.0), yab(tab.size(), 0.0);
    // ab and ba are passed as separate blocks. The two electrons of a vooo or vvvo integral do not
    // carry the same kinds of orbitals, so exchanging them does not turn one block into the other.
    uci_H2T12(yaa.data(), ybb.data(), yab.data(), t1a.data(), t1b.data(), taa.data(), tbb.data(), tab.data(),
              s.u_fock("vo", 'a').data(), s.u_fock("vo", 'b').data(), s.u_block("vooo", "aa").data(),
              s.u_block("vooo", "bb").data(), s.u_block("vooo", "ab").data(), s.u_block("vooo", "ba").data(),
              s.u_block("vvvo", "aa").data(), s.u_block("vvvo", "bb").data(), s.u_block("vvvo", "ab").data(),
              s.u_block("vvvo", "ba").data(), 0.9, int(oa), int(ob), int(va), int(vb));
    const Vec t2 = so_from_u_doubles(s, taa, tbb, tab);
    Vec y(t2.size(), 0.0);
    sci_H2T12(y.data(), t1.data(), t2.data(), s.so_fock("vo").data(), s.so_block("vooo").data(),
              s.so_block("vvvo").data(), 0.9, int(no), int(nv));
    Vec waa, wbb, wab;
    u_from_so_doubles(s, y, waa, wbb, wab);
    // The scale is the largest element of the whole spin-orbital result, so the bounds also hold a
    // meaning for blocks that are small or empty.
    const double scale = max_abs(y);
    ASSERT_GT(scale, 1e-1) << oa << " " << ob;
    EXPECT_LT(max_diff(yaa, waa), 1e-12 * scale) << oa << " " << ob;
    EXPECT_LT(max_diff(ybb, wbb), 1e-12 * scale) << oa << " " << ob;
    EXPECT_LT(max_diff(yab, wab), 1e-12 * scale) << oa << " " << ob;
  }
  // Read after all cases, so one figure covers every call of both kernels, the one without beta
  // electrons included.
  memm(&free1, 0, 'm');
  EXPECT_EQ(free1, free0);
}

}  // namespace
}  // namespace qv::singles_doubles_products_test
