// Overlap-type products of a singles-doubles vector with T1 T2: the
// spin-orbital kernel against <S| X2^+ T1 T2 |0> and <D| X1^+ T1 T2 |0>
// as determinant overlaps; the unrestricted kernel against its spin blocks
// on arrays assembled from random blocks; the restricted kernel against the
// closed-shell blocks and its scalar identity; null outputs skip a half.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/determinant_oracle.hpp"
#include "correlation/amplitude_terms/singles_doubles_overlaps.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv::test;

double max_abs(const Vec& x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::fabs(v));
  return m;
}

// The count comes first because at throws on a missing key. Determinants found in one state only
// add nothing to the sum.
double dot(const State& x, const State& y) {
  double s = 0;
  for (const auto& [d, c] : x)
    if (y.count(d)) s += c * y.at(d);
  return s;
}

// The arena figure read in SetUp must come back in TearDown, so each test also checks that the
// kernels return their work space, including the calls with null outputs.
class Overlaps : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    memm(&free_at_start, 0, 'm');
  }
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start);
  }
  uint64_t free_at_start = 0;
};

TEST_F(Overlaps, SpinOrbitalIsTheDeexcitedOverlapWithT1T2) {
  const SpinSystem s = open_system(6, 3, 2, 7900);
  const DeterminantOracle oracle(s);
  const I no = s.no(), nv = s.nv();
  const Vec x1 = random_vec(nv * no, 7901), x2 = antisymmetric_doubles(no, nv, 7902), t1 = random_vec(nv * no, 7903),
            t2 = antisymmetric_doubles(no, nv, 7904);
  Vec y1(x1.size(), 0.0), y2(x2.size(), 0.0);
  sci_S12T12(y1.data(), y2.data(), x1.data(), x2.data(), t1.data(), t2.data(), int(no), int(nv));
  // T1 T2 |0> holds triple excitations only and is formed once. Both halves are overlaps with this
  // one state.
  const State p = oracle.singles(t1, oracle.doubles(t2, {{oracle.reference(), 1.0}}));
  Vec w1(y1.size()), w2(y2.size());
  // X2^+ is moved to the left side, where it acts as X2 on the singly excited determinant. That
  // gives triples again, the only determinants that can meet those of p.
  for (I i = 0; i < no; ++i)
    for (I a = 0; a < nv; ++a) w1[a + nv * i] = dot(oracle.doubles(x2, oracle.excitation({int(a)}, {int(i)})), p);
  // The same with X1 on a doubly excited determinant. The loops also visit a == b and i == j, so
  // the kernel has to match on repeated pairs.
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          w2[at4(a, b, i, j, nv, nv, no)] =
              dot(oracle.singles(x1, oracle.excitation({int(a), int(b)}, {int(i), int(j)})), p);
  ASSERT_GT(max_abs(w1), 1e-1);
  ASSERT_GT(max_abs(w2), 1e-1);
  EXPECT_LT(max_diff(y1, w1), 1e-12 * max_abs(w1));
  EXPECT_LT(max_diff(y2, w2), 1e-12 * max_abs(w2));
  // Null outputs skip their half and leave the other unchanged.
  Vec z1(y1.size(), 0.0), z2(y2.size(), 0.0);
  sci_S12T12(z1.data(), nullptr, x1.data(), x2.data(), t1.data(), t2.data(), int(no), int(nv));
  sci_S12T12(nullptr, z2.data(), x1.data(), x2.data(), t1.data(), t2.data(), int(no), int(nv));
  // The comparison is exact: a half must give the same bits whether or not the other one is asked
  // for.
  EXPECT_EQ(z1, y1);
  EXPECT_EQ(z2, y2);
}

TEST_F(Overlaps, UnrestrictedBlocksAreThoseOfSpinOrbital) {
  struct Counts {
    I n, noa, nob;
  };
  // One case has more alpha than beta electrons and the other fewer, so a kernel that exchanged
  // the counts of the two spins would be caught.
  for (const Counts c : {Counts{5, 3, 2}, Counts{6, 2, 4}}) {
    // Only the orbital counts are set. The overlaps contain no integrals, so no Hamiltonian has to
    // be built.
    SpinSystem s{};
    s.n = c.n;
    s.noa = c.noa;
    s.nob = c.nob;
    const I oa = s.noa, ob = s.nob, va = s.nva(), vb = s.nvb(), no = s.no(), nv = s.nv();
    unsigned seed = 7910 + unsigned(10 * oa + ob);
    // Fills the two spin blocks and returns the spin-orbital vector made of them, alpha orbitals
    // before beta. With va = 2 and oa = 3, the beta element (1, 0) goes to row 3, column 3. The
    // elements that would change the spin stay 0.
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
    // The same-spin blocks must be antisymmetric. The alpha-beta block has no such symmetry, since
    // its two electrons are distinguishable, and is plain random.
    auto doubles = [&](Vec& aa, Vec& bb, Vec& ab) {
      aa = antisymmetric_doubles(oa, va, seed++);
      bb = antisymmetric_doubles(ob, vb, seed++);
      ab = random_vec(va * vb * oa * ob, seed++);
      return so_from_u_doubles(s, aa, bb, ab);
    };
    Vec x1a, x1b, t1a, t1b, xaa, xbb, xab, taa, tbb, tab;
    // The lambdas fill the blocks as a side effect, so this line has to run before the sizes and
    // pointers of the blocks are used below.
    const Vec x1 = singles(x1a, x1b), t1 = singles(t1a, t1b), x2 = doubles(xaa, xbb, xab), t2 = doubles(taa, tbb, tab);
    Vec y1a(x1a.size(), 0.0), y1b(x1b.size(), 0.0), yaa(xaa.size(), 0.0), ybb(xbb.size(), 0.0), yab(xab.size(), 0.0);
    uci_S12T12(y1a.data(), y1b.data(), yaa.data(), ybb.data(), yab.data(), x1a.data(), x1b.data(), xaa.data(),
               xbb.data(), xab.data(), t1a.data(), t1b.data(), taa.data(), tbb.data(), tab.data(), int(oa), int(ob),
               int(va), int(vb));
    Vec y1(x1.size(), 0.0), y2(x2.size(), 0.0);
    sci_S12T12(y1.data(), y2.data(), x1.data(), x2.data(), t1.data(), t2.data(), int(no), int(nv));
    double d1 = 0;
    for (I i = 0; i < no; ++i)
      for (I a = 0; a < nv; ++a) {
        // True for beta, for the virtual and the occupied index. Elements with one alpha and one
        // beta index have no unrestricted counterpart and are skipped.
        const bool sa = a >= va, si = i >= oa;
        if (sa != si) continue;
        const double u = sa ? y1b[(a - va) + vb * (i - oa)] : y1a[a + va * i];
        d1 = std::max(d1, std::fabs(y1[a + nv * i] - u));
      }
    Vec waa, wbb, wab;
    u_from_so_doubles(s, y2, waa, wbb, wab);
    // One scale for all blocks, taken from the full spin-orbital result, so a block that happens
    // to be small is not held to a bound below its rounding.
    const double scale = std::max(max_abs(y1), max_abs(y2));
    ASSERT_GT(scale, 1e-1);
    EXPECT_LT(d1, 1e-12 * scale);
    EXPECT_LT(max_diff(yaa, waa), 1e-12 * scale);
    EXPECT_LT(max_diff(ybb, wbb), 1e-12 * scale);
    EXPECT_LT(max_diff(yab, wab), 1e-12 * scale);
  }
}

TEST_F(Overlaps, RestrictedIsTheClosedShellBlockAndItsHalvesAgree) {
  const I No = 3, Nv = 4, no = 2 * No, nv = 2 * Nv;
  const Vec x1 = random_vec(Nv * No, 7921), t1 = random_vec(Nv * No, 7922),
            x2 = exchange_symmetric_doubles(No, Nv, 7923), t2 = exchange_symmetric_doubles(No, Nv, 7924);
  Vec y1(x1.size(), 0.0), y2(x2.size(), 0.0);
  rci_S12T12(y1.data(), y2.data(), x1.data(), x2.data(), t1.data(), t2.data(), int(No), int(Nv));
  const Vec x1s = so_singles(x1, No, Nv), t1s = so_singles(t1, No, Nv), x2s = so_doubles(x2, No, Nv),
            t2s = so_doubles(t2, No, Nv);
  Vec y1s(x1s.size(), 0.0), y2s(x2s.size(), 0.0);
  sci_S12T12(y1s.data(), y2s.data(), x1s.data(), x2s.data(), t1s.data(), t2s.data(), int(no), int(nv));
  double d1 = 0, d2 = 0, s1 = 0, s2 = 0;
  for (I i = 0; i < No; ++i)
    for (I a = 0; a < Nv; ++a) {
      d1 = std::max(d1, std::fabs(y1[a + Nv * i] - y1s[a + nv * i]));
      // Summed over spin, hence the 2: the alpha and the beta block of a closed shell are equal.
      s1 += 2 * x1[a + Nv * i] * y1[a + Nv * i];
    }
  for (I j = 0; j < No; ++j)
    for (I i = 0; i < No; ++i)
      for (I b = 0; b < Nv; ++b)
        for (I a = 0; a < Nv; ++a) {
          const I k = at4(a, b, i, j, Nv, Nv, No);
          d2 = std::max(d2, std::fabs(y2[k] - y2s[at4(a, Nv + b, i, No + j, nv, nv, no)]));
          // The spin-summed doubles product written with alpha-beta elements only: twice the
          // direct one less the one with a and b exchanged.
          s2 += (2 * x2[k] - x2[at4(b, a, i, j, Nv, Nv, No)]) * y2[k];
        }
  ASSERT_GT(max_abs(y1), 1e-1);
  ASSERT_GT(max_abs(y2), 1e-1);
  EXPECT_LT(d1, 1e-12 * max_abs(y1));
  EXPECT_LT(d2, 1e-12 * max_abs(y2));
  ASSERT_GT(std::fabs(s1), 1e-1);
  // X1 and X2 commute, so x1 times y1 and x2 times y2 are both <0| X1^+ X2^+ T1 T2 |0>. The check
  // ties the two halves together without the spin-orbital kernel.
  EXPECT_LT(std::fabs(s1 - s2), 1e-12 * std::fabs(s1));
}

}  // namespace
}  // namespace qv
