// The two determinant layouts against each other through the Hamiltonian:
// the explicit Hamiltonian over ascending products in the complete layout,
// applied to a level-layout vector carried over by level_to_full, equals the
// carried-over sigma vector of the determinant CI plus E0 times the vector
// (the level layout works relative to the reference energy); the level
// layout's own spin operator (ciLNNT, ciLNNTT) equals the complete one
// (ciLMMT, whose eigenvalues are S(S+1): full_space_ci_test.cpp) carried
// over and back, at truncated levels and unequal spins too, where some spin
// exchanges leave the layout; the level layout's own spin flip (level_flip)
// is the complete layout's transpose carried over, with sign +1.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "correlation/casscf/casscf.hpp"
#include "correlation/fci/fci.hpp"
#include "correlation/determinant_ci/determinant_ci.hpp"
#include "correlation/determinant_ci/explicit_ci.hpp"

namespace qv::determinant_layouts_test {
namespace {

using Vec = std::vector<double>;

class Layouts : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

TEST_F(Layouts, HamiltoniansAgreeUnderTheMap) {
  const int cases[][3] = {{2, 2, 4}, {3, 1, 5}, {0, 2, 4}, {3, 3, 3}, {2, 3, 5}};
  for (const auto& c : cases) {
    const int Na = c[0], Nb = c[1], n = c[2], K = Na + Nb;
    const FullDetSpace f = full_det_space(Na, Nb, n);
    EXPECT_EQ(f.NE, int64_t{ncomb(n, Na)} * ncomb(n, Nb));
    const CiBlockTable t = ciNT(Na, Nb, n, K);
    const int64_t NK = t.NK;
    arena_free(t.base);
    ASSERT_EQ(NK, f.NE);
    std::vector<int64_t> index(NK);
    Vec sign(NK);
    level_to_full(index.data(), sign.data(), Na, Nb, n, K);
    std::vector<char> seen(NK, 0);
    for (int64_t i = 0; i < NK; ++i) seen[index[i]] += 1;
    for (int64_t i = 0; i < NK; ++i) EXPECT_EQ(seen[i], 1) << i;  // a permutation
    Vec h, V;
    test::model_integrals(n, 9u + n, &h, &V);
    disk_write("h", 0, h.data(), 8 * static_cast<int64_t>(h.size()));
    disk_write("V", 0, V.data(), 8 * static_cast<int64_t>(V.size()));
    std::mt19937_64 g(2);
    std::uniform_real_distribution<double> u(-1, 1);
    Vec x(NK);
    for (auto& v : x) v = u(g);
    disk_write("c", 0, x.data(), 8 * NK);
    disk_alloc("s", 8 * NK);
    double E0 = 0;
    HCInI("s", "c", "h", "V", &E0, 0, Na, Nb, n, K);
    Vec s(NK);
    disk_read("s", 0, s.data(), 8 * NK);
    const test::ExplicitCi e = test::full_space(Na, Nb, n);
    const Vec H = test::hamiltonian(e, h, V);
    Vec xf(NK), sf(NK);
    for (int64_t i = 0; i < NK; ++i) {
      xf[index[i]] = sign[i] * x[i];
      sf[index[i]] = sign[i] * (s[i] + E0 * x[i]);
    }
    for (int64_t I = 0; I < NK; ++I) {
      double want = 0;
      for (int64_t J = 0; J < NK; ++J) want += H[I * NK + J] * xf[J];
      EXPECT_NEAR(sf[I], want, 1e-12) << Na << Nb << n << " det " << I;
    }
    disk_free("s");
    disk_free("c");
    disk_free("V");
    disk_free("h");
  }
}

TEST_F(Layouts, SpinSquaredAgreesUnderTheMap) {
  // Na, Nb, n, K: whole layouts, truncated ones, unequal and empty spins.
  const int cases[][4] = {{2, 2, 4, 4}, {3, 3, 3, 6}, {2, 2, 4, 1}, {2, 2, 5, 2}, {3, 3, 6, 2},
                          {3, 1, 5, 2}, {2, 3, 5, 1}, {0, 2, 4, 1}, {3, 2, 6, 3}};
  for (const auto& c : cases) {
    const int Na = c[0], Nb = c[1], n = c[2], K = c[3];
    SCOPED_TRACE(testing::Message() << Na << "," << Nb << " in " << n << ", K = " << K);
    const FullDetSpace f = full_det_space(Na, Nb, n);
    const CiBlockTable t = ciNT(Na, Nb, n, K);
    const int64_t NK = t.NK;
    arena_free(t.base);
    std::vector<int64_t> index(NK);
    Vec sign(NK);
    level_to_full(index.data(), sign.data(), Na, Nb, n, K);
    std::mt19937_64 g(3);
    std::uniform_real_distribution<double> u(-1, 1);
    Vec x(2 * NK);
    for (auto& v : x) v = u(g);
    const double factor = 1.5, shift = 0.75;
    Vec y(NK, 0.25), want(NK, 0.25);
    ciLNNT(y.data(), x.data(), factor, shift, level_spin(Na, Nb, n, K));
    for (int r = 0; r < 2; ++r) {
      Vec xf(f.NE, 0.0), out(f.NE, 0.0);
      for (int64_t i = 0; i < NK; ++i) xf[index[i]] = sign[i] * x[r * NK + i];
      double S2f = 0.0, S2l = 0.0;
      ciLMMTT(&S2f, xf.data(), Na, Nb, n, 1);
      ciLNNTT(&S2l, x.data() + r * NK, Na, Nb, n, K, 1);
      EXPECT_NEAR(S2l, S2f, 1e-11) << " vector " << r;
      if (r > 0) continue;
      ciLMMT(out.data(), xf.data(), factor, shift, Na, Nb, n);
      for (int64_t i = 0; i < NK; ++i) want[i] += sign[i] * out[index[i]];
    }
    for (int64_t i = 0; i < NK; ++i) EXPECT_NEAR(y[i], want[i], 1e-12) << " det " << i;
    Vec two(2);
    ciLNNTT(two.data(), x.data(), Na, Nb, n, K, 2);
    double second = 0.0;
    ciLNNTT(&second, x.data() + NK, Na, Nb, n, K, 1);
    EXPECT_EQ(two[1], second);
  }
}

// The transpose of the complete layout (I = rank(beta) NA + rank(alpha)),
// carried over by level_to_full with its signs: the partner of each level
// determinant and the sign sign_i sign_j, against level_flip.
TEST_F(Layouts, FlipAgreesUnderTheMap) {
  // Ne, n, K: whole layouts, truncated ones, one level, an empty spin, a level above Ne.
  const int cases[][3] = {{1, 2, 2}, {2, 4, 4}, {2, 4, 1}, {3, 6, 2}, {3, 6, 3}, {3, 7, 6}, {4, 8, 2}, {0, 3, 1},
                          {2, 5, 9}};
  for (const auto& c : cases) {
    const int Ne = c[0], n = c[1], K = c[2];
    SCOPED_TRACE(testing::Message() << Ne << " in " << n << ", K = " << K);
    const FullDetSpace f = full_det_space(Ne, Ne, n);
    const CiBlockTable t = ciNT(Ne, Ne, n, K);
    const int64_t NK = t.NK;
    arena_free(t.base);
    std::vector<int64_t> index(NK), at(f.NE, -1), partner(NK, -1);
    Vec sign(NK);
    level_to_full(index.data(), sign.data(), Ne, Ne, n, K);
    for (int64_t i = 0; i < NK; ++i) at[index[i]] = i;
    level_flip(partner.data(), Ne, n, K);
    for (int64_t i = 0; i < NK; ++i) {
      const int64_t j = at[(index[i] % f.NA) * f.NA + index[i] / f.NA];
      ASSERT_GE(j, 0);
      EXPECT_EQ(partner[i], j) << " det " << i;
      EXPECT_EQ(sign[i] * sign[j], 1.0) << " det " << i;
    }
  }
}

}  // namespace
}  // namespace qv::determinant_layouts_test
