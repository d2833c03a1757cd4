// The string space and the reference terms against the closed forms and
// small cases worked by hand: binomial rows, the block table of 4 orbitals
// with 2 + 2 electrons, the vector length of a full space as C(n,Na) C(n,Nb),
// one- and two-orbital reference densities and energies.
#include <gtest/gtest.h>

#include <vector>

#include "correlation/determinant_ci/determinant_ci.hpp"
#include "correlation/determinant_ci/string_lists.hpp"
#include "runtime/arena.hpp"

namespace qv::string_space_test {
namespace {

class StringSpace : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
};

TEST_F(StringSpace, BinomialTableAndCounts) {
  int32_t t[15];
  binom(t, 5, 3);
  const int32_t want[15] = {0, 1, 2, 3, 4, 0, 0, 1, 3, 6, 0, 0, 0, 1, 4};
  for (int k = 0; k < 15; ++k) EXPECT_EQ(t[k], want[k]) << k;
  EXPECT_EQ(ncomb(5, 2), 10);
  EXPECT_EQ(ncomb(3, 4), 0);
  EXPECT_EQ(ncomb(7, 0), 1);
  EXPECT_EQ(ncomb(7, -1), 0);
}

TEST_F(StringSpace, BlockTableOfFourOrbitals) {
  const CiBlockTable t = ciNT(2, 2, 4, 2);
  EXPECT_EQ(t.NK, 27);
  EXPECT_EQ(t.MT, 16);
  const int nt[3] = {1, 8, 18}, nta[3] = {1, 4, 1};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(t.NT[k], nt[k]);
    EXPECT_EQ(t.NTa[k], nta[k]);
    EXPECT_EQ(t.NTb[k], nta[k]);
  }
  for (int k : {-2, -1, 3, 4}) {
    EXPECT_EQ(t.NTa[k], 0) << k;
    EXPECT_EQ(t.NTb[k], 0) << k;
  }
  EXPECT_EQ(t.at(0, 0), 0);
  EXPECT_EQ(t.at(1, 0), 1);
  EXPECT_EQ(t.at(0, 1), 5);
  EXPECT_EQ(t.at(2, 0), 9);
  EXPECT_EQ(t.at(1, 1), 10);
  EXPECT_EQ(t.at(0, 2), 26);
  arena_free(t.base);
  // Alpha strings of level 1: holes {0},{1} outer, particles inner.
  const ci::StringLevel s = ci::string_level(2, 4, 1);
  const int occ[4][2] = {{1, 2}, {1, 3}, {0, 2}, {0, 3}};
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 2; ++j) EXPECT_EQ(s.occ[k * 2 + j], occ[k][j]);
}

TEST_F(StringSpace, FullSpaceLength) {
  // Levels beyond the largest possible add nothing: NK = C(n,Na) C(n,Nb).
  const int cases[][4] = {{3, 2, 6, 9}, {2, 2, 5, 4}, {4, 4, 8, 8}, {0, 3, 5, 5}, {3, 0, 4, 3}};
  for (const auto& c : cases) {
    const CiBlockTable t = ciNT(c[0], c[1], c[2], c[3]);
    EXPECT_EQ(t.NK, int64_t{ncomb(c[2], c[0])} * ncomb(c[2], c[1])) << c[0] << c[1] << c[2];
    arena_free(t.base);
  }
  int64_t nk = 0;
  int32_t mt = 0;
  ciNT_size(8, 8, 64, 16, &nk, &mt);  // C(64, 8)^2 does not fit 32 bits
  EXPECT_EQ(nk, -1);
  ciNT_size(1, 1, 4, 0, &nk, &mt);
  EXPECT_EQ(nk, 1);
  EXPECT_EQ(mt, 1);
}

TEST_F(StringSpace, ReferenceTermsOfOneAndTwoOrbitals) {
  // One orbital, Na = Nb = 1: Da = Db = D2 = 1 and E0 = 2 h00 + (00|00).
  double Fa[1], Fb[1], E0 = 0, h[1] = {-1.25}, V[1] = {0.5};
  ciF0(Fa, Fb, &E0, h, V, 1, 1, 1);
  EXPECT_DOUBLE_EQ(E0, 2 * -1.25 + 0.5);
  double Da[1] = {0}, Db[1] = {0}, D2[1] = {0};
  ciD0(Da, Db, D2, 1, 1, 1, 1);
  EXPECT_EQ(Da[0], 1.0);
  EXPECT_EQ(Db[0], 1.0);
  EXPECT_EQ(D2[0], 1.0);
  // Two orbitals, Na = 2, Nb = 0.
  std::vector<double> a(3, 0.0), b(3, 0.0), p(6, 0.0);
  ciD0(a.data(), b.data(), p.data(), 2, 0, 2, 1);
  EXPECT_EQ(a[0], 1.0);
  EXPECT_EQ(a[2], 1.0);
  EXPECT_EQ(a[1], 0.0);
  EXPECT_EQ(p[3], 0.5);    // (11|00): pairs 2 and 0
  EXPECT_EQ(p[2], -0.25);  // (10|10): pairs 1 and 1
  EXPECT_EQ(p[0], 0.0);
  EXPECT_EQ(p[5], 0.0);
  // The energy formula equals E0 = h00 + h11 + (00|11) - (01|01).
  const double hh[3] = {-1.0, 0.1, -0.4}, VV[6] = {0.7, 0.02, 0.15, 0.5, 0.03, 0.6};
  double fa[3], fb[3], e0 = 0;
  ciF0(fa, fb, &e0, hh, VV, 2, 0, 2);
  EXPECT_NEAR(e0, -1.0 - 0.4 + 0.5 - 0.15, 1e-15);
  double e = hh[0] * a[0] + hh[2] * a[2] + 2 * hh[1] * a[1];
  const int mult[6] = {1, 4, 4, 2, 4, 1};  // orderings per slot of two orbitals
  for (int k = 0; k < 6; ++k) e += mult[k] * VV[k] * p[k];
  EXPECT_NEAR(e, e0, 1e-15);
  // Nothing to add for an empty space: only the rescaling, and Fa = Fb = h.
  ciF0(fa, fb, &e0, hh, VV, 0, 0, 2);
  EXPECT_EQ(e0, 0.0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(fa[k], hh[k]);
}

}  // namespace
}  // namespace qv::string_space_test
