// The singles projection of H T1 T2: the spin-orbital kernel on an open
// shell and the restricted one on a closed shell against <S| H T1 T2 |0>
// applied determinant by determinant, the unrestricted kernel against the
// spin blocks of the spin-orbital one on arrays assembled from random blocks;
// the transposed kernels as derivatives of the projected scalar and across
// the spin forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/determinant_oracle.hpp"
#include "correlation/amplitude_terms/singles_doubles_singles.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "runtime/arena.hpp"

namespace qv::singles_doubles_singles_test {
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

TEST_F(SinglesFromSinglesDoubles, TransposesAreTheDerivativesOfTheProjectedScalar) {
  const I no = 4, nv = 5;
  const Vec t1 = random_vec(nv * no, 7131), t2 = antisymmetric_doubles(no, nv, 7132), z1 = random_vec(nv * no, 7133),
            v2 = antisymmetric_doubles(no, nv, 7134);
  // W(T1, T2) = sum Z1 <S| H T1 T2 |0> is linear in each, so its derivatives are W on unit vectors.
  auto w = [&](const Vec& a1, const Vec& a2) {
    Vec y(nv * no, 0.0);
    sci_H1T12(y.data(), a1.data(), a2.data(), v2.data(), 1.0, int(no), int(nv));
    double s = 0;
    for (std::size_t k = 0; k < y.size(); ++k) s += z1[k] * y[k];
    return s;
  };
  Vec y1(nv * no, 0.0), y2(t2.size(), 0.0);
  sci_H12T1(y1.data(), y2.data(), t1.data(), t2.data(), z1.data(), v2.data(), 1.0, int(no), int(nv));
  Vec g1(y1.size()), g2(y2.size(), 0.0);
  for (std::size_t k = 0; k < g1.size(); ++k) {
    Vec u(g1.size(), 0.0);
    u[k] = 1;
    g1[k] = w(u, t2);
  }
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a) {
          if (a == b || i == j) continue;
          Vec u(t2.size(), 0.0);
          u[at4(a, b, i, j, nv, nv, no)] = u[at4(b, a, j, i, nv, nv, no)] = 1;
          u[at4(b, a, i, j, nv, nv, no)] = u[at4(a, b, j, i, nv, nv, no)] = -1;
          g2[at4(a, b, i, j, nv, nv, no)] = w(t1, u);
        }
  ASSERT_GT(max_abs(g1), 1e-1);
  ASSERT_GT(max_abs(g2), 1e-1);
  EXPECT_LT(max_diff(y1, g1), 1e-12 * max_abs(g1));
  EXPECT_LT(max_diff(y2, g2), 1e-12 * max_abs(g2));
}

TEST_F(SinglesFromSinglesDoubles, RestrictedTransposesAreTheClosedShellBlocks) {
  const I No = 3, Nv = 4, no = 2 * No, nv = 2 * Nv;
  const Vec t1 = random_vec(Nv * No, 7141), z1 = random_vec(Nv * No, 7142),
            t2 = exchange_symmetric_doubles(No, Nv, 7143), v2 = exchange_symmetric_doubles(No, Nv, 7144);
  Vec y1(t1.size(), 0.0), y2(t2.size(), 0.0);
  rci_H12T1(y1.data(), y2.data(), t1.data(), t2.data(), z1.data(), v2.data(), 0.9, int(No), int(Nv));
  const Vec t1s = so_singles(t1, No, Nv), z1s = so_singles(z1, No, Nv), t2s = so_doubles(t2, No, Nv),
            v2s = so_doubles(v2, No, Nv);
  Vec y1s(t1s.size(), 0.0), y2s(t2s.size(), 0.0);
  sci_H12T1(y1s.data(), y2s.data(), t1s.data(), t2s.data(), z1s.data(), v2s.data(), 0.9, int(no), int(nv));
  double d1 = 0, d2 = 0;
  for (I i = 0; i < No; ++i)
    for (I a = 0; a < Nv; ++a) d1 = std::max(d1, std::fabs(y1[a + Nv * i] - y1s[a + nv * i]));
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

}  // namespace
}  // namespace qv::singles_doubles_singles_test
