// Packed Hermite arrays. References: the offsets written out by hand; plain
// loops written here (Wmul must reproduce the bits of the sequential sum);
// long-double sums for wdot and for the whole contraction
// (A|B) = sum_k,i E^A_k (-1)^deg(i) E^B_i R_(k+i) over a cube from Wint; bit
// patterns for wneg. Arrays are sized exactly, so the sanitizer build
// catches any read past them.
#include "integrals/auxiliary/hermite_packed.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/boys.hpp"
#include "integrals/auxiliary/hermite_coulomb.hpp"
#include "support/test_numbers.hpp"

namespace {

using qv::cartoff;

using qv_test::bits;

// Values in [-1, 1) from a linear congruential sequence.
std::vector<double> fill(int n, uint64_t seed) {
  std::vector<double> v(n);
  for (auto& x : v) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    x = static_cast<double>(seed >> 11) * 0x1.0p-52 - 1.0;
  }
  return v;
}

int degree_of(int position) {
  int l = 0;
  while (cartoff(l + 1) <= position) ++l;
  return l;
}

TEST(HermitePacked, OffsetTables) {
  std::vector<int32_t> idx(cartoff(23));
  qv::hermite_offsets(idx.data(), 22, 41);
  const int32_t first[10] = {0, 1, 41, 1681, 2, 82, 3362, 42, 1682, 1722};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(idx[i], first[i]);
  const int32_t* cube = qv::cube_offsets();
  for (int l = 0; l <= 22; ++l) {
    const int8_t* e = qv::cartlist(l);
    for (int k = 0; k < qv::ncart(l); ++k) {
      const int i = cartoff(l) + k;
      ASSERT_EQ(idx[i], e[3 * k] + 41 * e[3 * k + 1] + 1681 * e[3 * k + 2]);
      ASSERT_EQ(cube[i], idx[i]);
    }
  }
  // Another stride, as the multipole kernels use: s = L + 1.
  std::vector<int32_t> small(cartoff(4));
  qv::hermite_offsets(small.data(), 3, 4);
  EXPECT_EQ(small[9], 4 + 16);                   // yz, last of degree 2
  EXPECT_EQ(small[cartoff(4) - 1], 1 + 4 + 16);  // xyz, last of degree 3
}

TEST(HermitePacked, WnegFlipsOddBlocksOnly) {
  struct Case {
    int L;
    int negated;  // elements flipped: every odd block l <= min(L, 21)
  };
  const Case cases[] = {{-3, 0}, {0, 0}, {1, 3}, {2, 3}, {3, 13}, {4, 13}, {21, 1078}, {22, 1078}, {40, 1078}};
  const std::vector<double> orig = fill(cartoff(23), 7);
  for (const Case& c : cases) {
    std::vector<double> w = orig;
    qv::wneg(w.data(), c.L);
    int flipped = 0;
    for (int i = 0; i < cartoff(23); ++i) {
      const int l = degree_of(i);
      const bool odd = l % 2 == 1 && l <= c.L;
      ASSERT_EQ(bits(w[i]), odd ? bits(-orig[i]) : bits(orig[i])) << "L = " << c.L << ", i = " << i;
      flipped += odd;
    }
    EXPECT_EQ(flipped, c.negated) << "L = " << c.L;
  }
}

TEST(HermitePacked, WnegTwiceRestoresEveryBit) {
  std::vector<double> w = fill(cartoff(23), 11);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  w[1] = 0.0;
  w[2] = -0.0;
  w[3] = std::bit_cast<double>(bits(nan) | 0x1234);  // a NaN with a payload
  w[10] = inf;
  w[11] = std::numeric_limits<double>::denorm_min();
  const std::vector<double> orig = w;
  qv::wneg(w.data(), 22);
  EXPECT_EQ(bits(w[1]), bits(-0.0));  // +0 becomes -0
  EXPECT_EQ(bits(w[2]), bits(0.0));
  EXPECT_EQ(bits(w[3]), bits(orig[3]) ^ (uint64_t{1} << 63));
  EXPECT_EQ(w[10], -inf);
  qv::wneg(w.data(), 22);
  for (int i = 0; i < cartoff(23); ++i) ASSERT_EQ(bits(w[i]), bits(orig[i])) << i;
}

TEST(HermitePacked, WdotMembersAreDotProductsOfTheirLength) {
  for (int L = 0; L <= qv::kPackedMaxDegree; ++L) {
    const int n = cartoff(L + 1);
    const std::vector<double> a = fill(n, 100 + L), b = fill(n, 200 + L);
    long double exact = 0.0L, size = 0.0L;
    for (int i = 0; i < n; ++i) {
      exact += static_cast<long double>(a[i]) * b[i];
      size += std::fabs(static_cast<long double>(a[i]) * b[i]);
    }
    const double d = qv::wdot[L](a.data(), b.data());
    EXPECT_LE(std::fabs(d - exact), 4 * n * std::numeric_limits<double>::epsilon() * size) << "L = " << L;
  }
  const double a[4] = {1.5, -2.0, 0.25, 3.0}, b[4] = {2.0, 0.5, 4.0, -1.0};
  EXPECT_EQ(qv::wdot[0](a, b), 3.0);
  EXPECT_EQ(qv::wdot[1](a, b), 3.0 - 1.0 + 1.0 - 3.0);
}

// Element i into partial sum i mod 8, the sums added pairwise: the bits of
// every length are those of this order.
TEST(HermitePacked, WdotAddsInEightPartialSums) {
  for (int L = 1; L <= qv::kPackedMaxDegree; ++L) {
    const int n = cartoff(L + 1);
    const std::vector<double> a = fill(n, 300 + L), b = fill(n, 400 + L);
    double s[8] = {};
    for (int i = 0; i < n; ++i) s[i % 8] += a[i] * b[i];
    const double order = n == 4 ? (s[0] + s[1]) + (s[2] + s[3])
                                : ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
    EXPECT_EQ(bits(qv::wdot[L](a.data(), b.data())), bits(order)) << "L = " << L;
  }
}

// p[i] + (coef[0] W[idx[i] + idx[0]] + coef[1] W[...] + ...), in that order.
std::vector<double> wmul_reference(std::vector<double> p, const double* W, const std::vector<double>& coef,
                                   const int32_t* idx, int count, int nterm) {
  for (int i = 0; i < count; ++i) {
    double s = coef[0] * W[idx[i] + idx[0]];
    for (int k = 1; k < nterm; ++k) s = s + coef[k] * W[idx[i] + idx[k]];
    p[i] = p[i] + s;
  }
  return p;
}

TEST(HermitePacked, WmulIsTheSequentialSumOnEveryPath) {
  const std::vector<double> W = fill(qv::kCubeSize, 3);
  const int32_t* idx = qv::cube_offsets();
  const int nterms[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20, 35, 56, 84, 120, 165, 455, 1771};
  const int counts[] = {0, 1, 2, 3, 4, 7, 10, 20, 35};
  for (const int nterm : nterms)
    for (const int count : counts) {
      // Degrees of both sides stay within the cube: 20 + 4 < 41.
      const std::vector<double> coef = fill(nterm, nterm);
      const std::vector<double> p0 = fill(count, 1000 + count);
      std::vector<double> p = p0;
      qv::Wmul(p.data(), W.data(), coef.data(), idx, count, nterm);
      const std::vector<double> ref = wmul_reference(p0, W.data(), coef, idx, count, nterm);
      for (int i = 0; i < count; ++i)
        ASSERT_EQ(bits(p[i]), bits(ref[i])) << "nterm = " << nterm << ", count = " << count << ", i = " << i;
    }
}

TEST(HermitePacked, WmulSmallCases) {
  const std::vector<double> W = fill(qv::kCubeSize, 5);
  const int32_t* idx = qv::cube_offsets();
  const double coef[4] = {0.5, -1.25, 2.0, 0.75};
  double p[3] = {1.0, 2.0, 3.0};
  qv::Wmul(p, W.data(), coef, idx, 0, 4);  // count 0: nothing changes
  EXPECT_EQ(p[0], 1.0);
  qv::Wmul(p, W.data(), coef, idx, 3, 1);  // nterm 1: coef[0] W[idx[i]]
  EXPECT_EQ(p[0], 1.0 + 0.5 * W[0]);
  EXPECT_EQ(p[1], 2.0 + 0.5 * W[1]);
  EXPECT_EQ(p[2], 3.0 + 0.5 * W[41]);
  double q[1] = {0.0};
  qv::Wmul(q, W.data(), coef, idx, 1, 4);
  EXPECT_EQ(q[0], ((0.5 * W[0] + -1.25 * W[1]) + 2.0 * W[41]) + 0.75 * W[1681]);
  // The cube advanced by a derivative triple's offset: (1, 0, 0) shifts by 1.
  double r[1] = {0.0};
  qv::Wmul(r, W.data() + 1, coef, idx, 1, 1);
  EXPECT_EQ(r[0], 0.5 * W[1]);
}

struct PairHermitePacked {
  int La, Lb;
};

// Direct (A|B) in long double and the sum of the moduli of its terms.
void direct(const std::vector<double>& R, const std::vector<double>& EA, const std::vector<double>& EB, int La, int Lb,
            long double& value, long double& size) {
  const int32_t* idx = qv::cube_offsets();
  value = size = 0.0L;
  for (int k = 0; k < cartoff(La + 1); ++k)
    for (int i = 0; i < cartoff(Lb + 1); ++i) {
      const long double t = static_cast<long double>(EA[k]) * EB[i] * R[idx[k] + idx[i]] * (degree_of(i) % 2 ? -1 : 1);
      value += t;
      size += std::fabs(t);
    }
}

TEST(HermitePacked, BothContractionOrdersGiveTheCoulombSum) {
  const PairHermitePacked pairs[] = {{0, 0}, {0, 3}, {3, 0},  {1, 2},   {3, 3},  {2, 6},
                        {5, 5}, {8, 8}, {4, 12}, {12, 10}, {22, 2}, {18, 18}};
  const int32_t* idx = qv::cube_offsets();
  for (const PairHermitePacked& pr : pairs) {
    const int L = pr.La + pr.Lb, nA = cartoff(pr.La + 1), nB = cartoff(pr.Lb + 1);
    // The cube of two charge distributions with reduced exponent 0.8 at
    // distance (0.3, -0.7, 1.1) (centre of A minus centre of B).
    double G[41];
    const double PQ[3] = {0.3, -0.7, 1.1};
    qv::Fint(G, L, PQ[0] * PQ[0] + PQ[1] * PQ[1] + PQ[2] * PQ[2], 0.8, 1.0);
    std::vector<double> R(qv::kCubeSize, 0.0);
    qv::Wint(R.data(), G, PQ, L);
    std::vector<double> EA = fill(nA, 17 + L), EB = fill(nB, 29 + L);
    const std::vector<double> EB0 = EB;
    long double exact, size;
    direct(R, EA, EB, pr.La, pr.Lb, exact, size);
    // (a): negate B, contract into a vector over A, restore B, dot with A.
    std::vector<double> pa(nA, 0.0);
    qv::wneg(EB.data(), pr.Lb);
    qv::Wmul(pa.data(), R.data(), EB.data(), idx, nA, nB);
    qv::wneg(EB.data(), pr.Lb);
    for (int i = 0; i < nB; ++i) ASSERT_EQ(bits(EB[i]), bits(EB0[i]));
    const double a = qv::wdot[pr.La](pa.data(), EA.data());
    // (b): contract with A into a vector over B, negate it, dot with B.
    std::vector<double> pb(nB, 0.0);
    qv::Wmul(pb.data(), R.data(), EA.data(), idx, nB, nA);
    qv::wneg(pb.data(), pr.Lb);
    const double b = qv::wdot[pr.Lb](pb.data(), EB.data());
    const double tol = 8 * (nA + nB) * std::numeric_limits<double>::epsilon() * static_cast<double>(size);
    EXPECT_LE(std::fabs(a - exact), tol) << "La = " << pr.La << ", Lb = " << pr.Lb;
    EXPECT_LE(std::fabs(b - exact), tol) << "La = " << pr.La << ", Lb = " << pr.Lb;
    EXPECT_LE(std::fabs(a - b), tol) << "La = " << pr.La << ", Lb = " << pr.Lb;
  }
}

TEST(HermitePacked, TwoSFunctionsGiveTheProductWithR000) {
  double G[1];
  qv::Fint(G, 0, 2.0, 1.5, 1.0);
  const double PQ[3] = {1.0, 1.0, 0.0};
  std::vector<double> R(qv::kCubeSize, 0.0);
  qv::Wint(R.data(), G, PQ, 0);
  double EA[1] = {0.75}, EB[1] = {-1.5}, p[1] = {0.0};
  qv::wneg(EB, 0);
  qv::Wmul(p, R.data(), EB, qv::cube_offsets(), 1, 1);
  qv::wneg(EB, 0);
  EXPECT_EQ(qv::wdot[0](p, EA), 0.75 * (-1.5 * G[0]));
}

#ifndef NDEBUG
TEST(HermitePackedDeathTest, DegreeBeyondTheTablesIsCaught) {
  EXPECT_DEATH(qv::wdot[23], "Assertion");
  EXPECT_DEATH(qv::wdot[-1], "Assertion");
  std::vector<int32_t> idx(cartoff(25));
  EXPECT_DEATH(qv::hermite_offsets(idx.data(), 23, 41), "Assertion");
}
#endif

}  // namespace
