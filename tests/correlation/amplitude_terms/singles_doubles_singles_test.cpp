// The singles projection of H T1 T2: the spin-orbital kernel on an open
// shell and the restricted one on a closed shell against <S| H T1 T2 |0>
// applied determinant by determinant, the unrestricted kernel against the
// spin blocks of the spin-orbital one on arrays assembled from random blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/determinant_oracle.hpp"
#include "correlation/amplitude_terms/singles_doubles_singles.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"

namespace qv {
namespace {

using namespace qv::test;

double max_abs(const Vec& x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::fabs(v));
  return m;
}

class SinglesFromSinglesDoubles : public testing::Test {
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

// <Phi(i->a)| H - E0 |y> for every (a,i) of an no x nv singles range.
Vec singles_projection(const DeterminantOracle& oracle, const State& y, I no, I nv) {
  const State hy = oracle.hamiltonian(y);
  Vec want(nv * no);
  for (I i = 0; i < no; ++i)
    for (I a = 0; a < nv; ++a) want[a + nv * i] = oracle.element(oracle.excitation({int(a)}, {int(i)}), y, hy);
  return want;
}

TEST_F(SinglesFromSinglesDoubles, SpinOrbitalIsTheSinglesProjectionOfHTimesT1T2) {
  const SpinSystem s = open_system(6, 3, 2, 7100);
  const DeterminantOracle oracle(s);
  const I no = s.no(), nv = s.nv();
  const Vec t1 = random_vec(nv * no, 7101), t2 = antisymmetric_doubles(no, nv, 7102), vvoo = s.so_block("vvoo");
  const Vec r0 = random_vec(nv * no, 7103);
  Vec r = r0;
  sci_H1T12(r.data(), t1.data(), t2.data(), vvoo.data(), 0.7, int(no), int(nv));
  const Vec want = singles_projection(oracle, oracle.singles(t1, oracle.doubles(t2, {{oracle.reference(), 1.0}})), no, nv);
  Vec got(r.size());
  for (std::size_t k = 0; k < r.size(); ++k) got[k] = (r[k] - r0[k]) / 0.7;
  ASSERT_GT(max_abs(want), 1e-1);
  EXPECT_LT(max_diff(got, want), 1e-12 * max_abs(want));
}

TEST_F(SinglesFromSinglesDoubles, RestrictedIsTheClosedShellProjection) {
  const I No = 2, Nv = 3;
  const SpinSystem s = closed_system(No + Nv, No, 7110);
  const DeterminantOracle oracle(s);
  const Vec t1 = random_vec(Nv * No, 7111), t2 = exchange_symmetric_doubles(No, Nv, 7112), vvoo = s.r_block("vvoo");
  Vec r(Nv * No, 0.0);
  rci_H1T12(r.data(), t1.data(), t2.data(), vvoo.data(), 1.0, int(No), int(Nv));
  const Vec t1s = so_singles(t1, No, Nv), t2s = so_doubles(t2, No, Nv);
  const Vec all =
      singles_projection(oracle, oracle.singles(t1s, oracle.doubles(t2s, {{oracle.reference(), 1.0}})), 2 * No, 2 * Nv);
  Vec want(r.size());
  for (I i = 0; i < No; ++i)
    for (I a = 0; a < Nv; ++a) want[a + Nv * i] = all[a + 2 * Nv * i];
  ASSERT_GT(max_abs(want), 1e-1);
  EXPECT_LT(max_diff(r, want), 1e-12 * max_abs(want));
}

TEST_F(SinglesFromSinglesDoubles, UnrestrictedBlocksAreThoseOfSpinOrbital) {
  struct Counts {
    I n, noa, nob;
  };
  // Beta-free with room for a triple excitation of the alpha electrons (with
  // fewer than three the projection vanishes identically).
  for (const Counts c : {Counts{5, 3, 2}, Counts{5, 1, 3}, Counts{6, 3, 0}}) {
    SpinSystem s{};
    s.n = c.n;
    s.noa = c.noa;
    s.nob = c.nob;
    const I oa = s.noa, ob = s.nob, va = s.nva(), vb = s.nvb(), no = s.no(), nv = s.nv();
    unsigned seed = 7120 + unsigned(10 * oa + ob);
    const Vec t1a = random_vec(va * oa, seed++), t1b = random_vec(vb * ob, seed++),
              taa = antisymmetric_doubles(oa, va, seed++), tbb = antisymmetric_doubles(ob, vb, seed++),
              tab = random_vec(va * vb * oa * ob, seed++), vaa = antisymmetric_doubles(oa, va, seed++),
              vbb = antisymmetric_doubles(ob, vb, seed++), vab = random_vec(va * vb * oa * ob, seed++);
    Vec t1(nv * no, 0.0);
    for (I i = 0; i < oa; ++i)
      for (I a = 0; a < va; ++a) t1[a + nv * i] = t1a[a + va * i];
    for (I i = 0; i < ob; ++i)
      for (I a = 0; a < vb; ++a) t1[va + a + nv * (oa + i)] = t1b[a + vb * i];
    Vec ya(va * oa, 0.0), yb(vb * ob, 0.0);
    uci_H1T12(ya.data(), yb.data(), t1a.data(), t1b.data(), taa.data(), tbb.data(), tab.data(), vaa.data(),
              vbb.data(), vab.data(), -0.8, int(oa), int(ob), int(va), int(vb));
    const Vec t2 = so_from_u_doubles(s, taa, tbb, tab), v2 = so_from_u_doubles(s, vaa, vbb, vab);
    Vec y(nv * no, 0.0);
    sci_H1T12(y.data(), t1.data(), t2.data(), v2.data(), -0.8, int(no), int(nv));
    double worst = 0, mixed = 0;
    for (I i = 0; i < no; ++i)
      for (I a = 0; a < nv; ++a) {
        const bool ai = a >= va, ii = i >= oa;
        const double g = y[a + nv * i];
        if (ai != ii)
          mixed = std::max(mixed, std::fabs(g));
        else if (!ai)
          worst = std::max(worst, std::fabs(g - ya[a + va * i]));
        else
          worst = std::max(worst, std::fabs(g - yb[(a - va) + vb * (i - oa)]));
      }
    const double scale = max_abs(y);
    ASSERT_GT(scale, 1e-1) << oa << " " << ob;
    EXPECT_LT(worst, 1e-12 * scale) << oa << " " << ob;
    EXPECT_EQ(mixed, 0.0) << oa << " " << ob;
  }
}

}  // namespace
}  // namespace qv
