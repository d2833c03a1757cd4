// Rotation matrices of Cartesian monomials. References: the monomials of the
// mapped point p(R x) evaluated directly; the composition rule
// M(R1 R2) = M(R1) M(R2); closed forms for identity, -identity, diagonal and
// permutation maps; central finite differences of the value blocks for a map
// quadratic in three parameters (its derivative blocks exact by hand).
#include "integrals/auxiliary/cartesian_rotation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "integrals/auxiliary/angular_index.hpp"
#include "support/random_frames.hpp"
#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace {

using qv::cartlist;
using qv::ncart;
using qv::xyzrot;

constexpr int kL = 6;
using qv_test::kNaN;
using qv_test::random_matrix;
using qv_test::random_rotation;

// Storage for degrees 0..L, nb blocks each, filled with fill.
struct Stack {
  std::vector<std::vector<double>> data;
  std::vector<double*> ptr;
  Stack(int L, int nb, double fill) {
    for (int l = 0; l <= L; ++l) data.emplace_back(nb * ncart(l) * ncart(l), fill);
    for (auto& d : data) ptr.push_back(d.data());
  }
};

double monomial(int l, int k, const double* x) {
  const int8_t* e = cartlist(l) + 3 * k;
  return std::pow(x[0], e[0]) * std::pow(x[1], e[1]) * std::pow(x[2], e[2]);
}

TEST(Xyzrot, MonomialsOfTheMappedPoint) {
  std::mt19937 g(11);
  std::uniform_real_distribution<double> u(-1.5, 1.5);
  for (int trial = 0; trial < 6; ++trial) {
    const std::vector<double> R = trial % 2 ? random_matrix(g) : random_rotation(g);
    Stack M(kL, 1, kNaN);
    xyzrot(M.ptr.data(), R.data(), kL, 0);
    for (int pt = 0; pt < 3; ++pt) {
      const double x[3] = {u(g), u(g), u(g)};
      double y[3];
      for (int i = 0; i < 3; ++i) y[i] = R[3 * i] * x[0] + R[3 * i + 1] * x[1] + R[3 * i + 2] * x[2];
      for (int l = 0; l <= kL; ++l) {
        const int n = ncart(l);
        for (int p = 0; p < n; ++p) {
          double s = 0;
          for (int q = 0; q < n; ++q) s += M.ptr[l][p * n + q] * monomial(l, q, x);
          EXPECT_NEAR(s, monomial(l, p, y), 1e-12 * std::pow(5.0, l)) << "l=" << l << " p=" << p;
        }
      }
    }
  }
}

TEST(Xyzrot, CompositionIsTheMatrixProduct) {
  std::mt19937 g(5);
  const std::vector<double> A = random_matrix(g), B = random_rotation(g);
  std::vector<double> AB(9, 0.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) AB[3 * i + j] += A[3 * i + k] * B[3 * k + j];
  Stack MA(kL, 1, 0), MB(kL, 1, 0), MAB(kL, 1, 0);
  xyzrot(MA.ptr.data(), A.data(), kL, 0);
  xyzrot(MB.ptr.data(), B.data(), kL, 0);
  xyzrot(MAB.ptr.data(), AB.data(), kL, 0);
  for (int l = 0; l <= kL; ++l) {
    const int n = ncart(l);
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q) {
        double s = 0;
        for (int k = 0; k < n; ++k) s += MA.ptr[l][p * n + k] * MB.ptr[l][k * n + q];
        EXPECT_NEAR(MAB.ptr[l][p * n + q], s, 1e-12 * std::pow(4.0, l));
      }
  }
}

// Maps with closed-form monomial matrices: entry (p, q) of M_l.
struct SpecialCase {
  const char* name;
  double R[9];
};

TEST(Xyzrot, ClosedFormsForSpecialMaps) {
  const SpecialCase cases[] = {
      {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"minus identity", {-1, 0, 0, 0, -1, 0, 0, 0, -1}},
      {"diagonal", {0.5, 0, 0, 0, -2, 0, 0, 0, 3}},
      {"permutation x'=z y'=x z'=y", {0, 0, 1, 1, 0, 0, 0, 1, 0}},
  };
  for (const SpecialCase& c : cases) {
    Stack M(kL, 1, kNaN);
    xyzrot(M.ptr.data(), c.R, kL, 0);
    for (int l = 0; l <= kL; ++l) {
      const int n = ncart(l);
      for (int p = 0; p < n; ++p) {
        const int8_t* ep = cartlist(l) + 3 * p;
        // Monomial p of x' = R x: for a permutation or diagonal map it is a
        // single monomial of x times a factor.
        int e[3] = {0, 0, 0};
        double f = 1;
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j)
            if (c.R[3 * i + j] != 0) e[j] += ep[i], f *= std::pow(c.R[3 * i + j], ep[i]);
        const int target = qv::cartpos(e[0], e[1], e[2]);
        for (int q = 0; q < n; ++q)
          EXPECT_EQ(M.ptr[l][p * n + q], q == target ? f : 0.0) << c.name << " l=" << l << " p=" << p;
      }
    }
  }
}

// R(t) = R0 + sum_k t_k A_k + sum_{j>=k} t_j t_k B_jk: at t = 0 the first
// derivatives are A_k, the second B_jk (j > k) and 2 B_kk.
struct QuadraticMap {
  std::vector<double> R0, A[3], B[6];
  explicit QuadraticMap(std::mt19937& g) {
    R0 = random_rotation(g);
    for (auto& a : A) a = random_matrix(g);
    for (auto& b : B) b = random_matrix(g);
  }
  std::vector<double> at(const double* t) const {
    std::vector<double> r = R0;
    for (int i = 0; i < 9; ++i) {
      for (int k = 0; k < 3; ++k) r[i] += t[k] * A[k][i];
      for (int j = 0, o = 0; j < 3; ++j)
        for (int k = 0; k <= j; ++k, ++o) r[i] += t[j] * t[k] * B[o][i];
    }
    return r;
  }
  std::vector<double> blocks() const {
    std::vector<double> r(90);
    for (int i = 0; i < 9; ++i) {
      r[i] = R0[i];
      for (int k = 0; k < 3; ++k) r[9 * (1 + k) + i] = A[k][i];
      for (int j = 0, o = 0; j < 3; ++j)
        for (int k = 0; k <= j; ++k, ++o) r[9 * (4 + o) + i] = (j == k ? 2 : 1) * B[o][i];
    }
    return r;
  }
};

TEST(Xyzrot, DerivativeBlocksMatchFiniteDifferences) {
  std::mt19937 g(3);
  const QuadraticMap map(g);
  const std::vector<double> R = map.blocks();
  Stack M(kL, 10, kNaN);
  xyzrot(M.ptr.data(), R.data(), kL, 2);
  const double h = 1e-4;
  for (int c = 0; c < 3; ++c) {
    double tp[3] = {0, 0, 0}, tm[3] = {0, 0, 0};
    tp[c] = h, tm[c] = -h;
    // First derivatives of the parameter map at t = +-h, for the differences
    // of the first-derivative blocks.
    std::vector<double> Rp = map.blocks(), Rm = map.blocks();
    const std::vector<double> vp = map.at(tp), vm = map.at(tm);
    for (int i = 0; i < 9; ++i) {
      Rp[i] = vp[i], Rm[i] = vm[i];
      for (int k = 0; k < 3; ++k) {
        const int j = c, hi = std::max(j, k), lo = std::min(j, k);
        const double d2 = R[9 * (4 + hi * (hi + 1) / 2 + lo) + i];
        Rp[9 * (1 + k) + i] = R[9 * (1 + k) + i] + h * d2;
        Rm[9 * (1 + k) + i] = R[9 * (1 + k) + i] - h * d2;
      }
    }
    Stack P(kL, 4, 0), N(kL, 4, 0);
    xyzrot(P.ptr.data(), Rp.data(), kL, 1);
    xyzrot(N.ptr.data(), Rm.data(), kL, 1);
    for (int l = 0; l <= kL; ++l) {
      const int s = ncart(l) * ncart(l);
      const double tol = 1e-7 * std::pow(4.0, l);
      for (int e = 0; e < s; ++e) {
        EXPECT_NEAR(M.ptr[l][(1 + c) * s + e], (P.ptr[l][e] - N.ptr[l][e]) / (2 * h), tol) << l;
        for (int k = 0; k < 3; ++k) {
          const int hi = std::max(c, k), lo = std::min(c, k);
          const int o = 4 + hi * (hi + 1) / 2 + lo;
          EXPECT_NEAR(M.ptr[l][o * s + e], (P.ptr[l][(1 + k) * s + e] - N.ptr[l][(1 + k) * s + e]) / (2 * h), tol)
              << "l=" << l << " c=" << c << " k=" << k;
        }
      }
    }
  }
}

TEST(Xyzrot, ZeroDerivativesOfTheMapGiveZeroBlocks) {
  std::mt19937 g(8);
  std::vector<double> R(90, 0.0);
  const std::vector<double> R0 = random_matrix(g);
  std::copy(R0.begin(), R0.end(), R.begin());
  Stack M(kL, 10, kNaN);
  xyzrot(M.ptr.data(), R.data(), kL, 3);  // nd above 2 acts as 2
  for (int l = 0; l <= kL; ++l) {
    const int s = ncart(l) * ncart(l);
    for (int e = s; e < 10 * s; ++e) EXPECT_EQ(M.ptr[l][e], 0.0);
  }
}

TEST(Xyzrot, LowDegreesAndPriorContents) {
  // L = 0 writes exactly nb elements and never reads R.
  std::vector<double> m0(12, kNaN);
  double* t0[1] = {m0.data()};
  xyzrot(t0, nullptr, 0, 2);
  EXPECT_EQ(m0[0], 1.0);
  for (int e = 1; e < 10; ++e) EXPECT_EQ(m0[e], 0.0);
  EXPECT_TRUE(std::isnan(m0[10]));
  // L = 1 with nd = 0 copies the 9 elements of R (a heap array of exactly 9).
  std::mt19937 g(2);
  const std::vector<double> R = random_matrix(g);
  Stack M(1, 1, kNaN);
  xyzrot(M.ptr.data(), R.data(), 1, 0);
  for (int e = 0; e < 9; ++e) EXPECT_EQ(M.ptr[1][e], R[e]);
  // L < 0 touches nothing.
  Stack Z(kL, 1, kNaN);
  xyzrot(Z.ptr.data(), R.data(), -1, 0);
  for (auto& d : Z.data)
    for (double v : d) EXPECT_TRUE(std::isnan(v));
  // Garbage in the output gives the same result as zeros.
  std::vector<double> R4(36);
  for (double& v : R4) v = std::uniform_real_distribution<double>(-1, 1)(g);
  Stack A(kL, 4, 1e300), B(kL, 4, 0.0);
  xyzrot(A.ptr.data(), R4.data(), kL, 1);
  xyzrot(B.ptr.data(), R4.data(), kL, 1);
  EXPECT_EQ(A.data, B.data);
}

TEST(Xyzrot, StepTableAddsIntoItsOutput) {
  EXPECT_EQ(qv::xyzrotl[0], &qv::xyzrot00);
  EXPECT_EQ(qv::xyzrotl[6], &qv::xyzrot06);
  std::mt19937 g(4);
  const std::vector<double> R = random_matrix(g);
  Stack M(kL, 1, 0);
  xyzrot(M.ptr.data(), R.data(), kL, 0);
  for (int l = 2; l <= kL; ++l) {
    std::vector<double> out(M.data[l]);
    qv::xyzrotl[l](out.data(), M.ptr[l - 1], R.data());
    for (size_t e = 0; e < out.size(); ++e) EXPECT_NEAR(out[e], 2 * M.data[l][e], 1e-14 * std::abs(out[e]));
  }
  double one = 7;
  qv::xyzrot00(&one, nullptr, nullptr);
  EXPECT_EQ(one, 7.0);
}

TEST(XyzrotDeathTest, DegreeAboveSixStops) {
  Stack M(7, 1, 0);
  const double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  QV_EXPECT_STOP(xyzrot(M.ptr.data(), R, 7, 0), "xyzrot: degree 7 above 6");
}

}  // namespace
