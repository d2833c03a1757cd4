// General axial four-index blocks and the four-index containers.
// References: the closed cases of the form ((1,0|1,0) and the sum waves of
// (1,1|1,1)); its value counts; invariance under common turns about the
// axis and under the reflection that changes the sign of every sin
// component; round trips u(v(values)); the containers' images filling the
// whole array of a symmetric array, rebuilt from its projection.
#include "models/am/local_frame/four_index_blocks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "models/am/local_frame/coupled_blocks.hpp"
#include "models/am/local_frame/local_frame_support.hpp"

namespace qv::test {
namespace {

using FourIndexBlocks = LocalFrame;

int nh(int l) { return 2 * l + 1; }
int size4(int a, int b, int c, int d) { return nh(a) * nh(b) * nh(c) * nh(d); }

TEST_F(FourIndexBlocks, ClosedCasesAndCounts) {
  const double v[2] = {0.25, -0.5};
  std::vector<double> B(size4(1, 0, 1, 0));
  ASSERT_EQ(am_vmmmmij(B.data(), v, 1, 0, 1, 0), 2);
  EXPECT_EQ(B[0], 4 * 0.25);
  EXPECT_EQ(B[1 + 3 * 1], 4 * -0.5);
  EXPECT_EQ(B[2 + 3 * 2], 4 * -0.5);
  for (int i : {1, 2, 3, 5, 6, 7}) EXPECT_EQ(B[i], 0.0) << i;
  // (1,1|1,1) with only the sum waves of (1,1,1,1).
  std::vector<double> e(9, 0.0);
  e[7] = 1.0;
  B.assign(size4(1, 1, 1, 1), 0.0);
  ASSERT_EQ(am_vmmmmij(B.data(), e.data(), 1, 1, 1, 1), 9);
  const auto at = [&](int p, int q, int r, int s) { return B[p + 3 * (q + 3 * (r + 3 * s))]; };
  const int P = 1, M = 2;  // the +1 and -1 components
  EXPECT_EQ(at(P, P, P, P), 1.0);
  EXPECT_EQ(at(M, M, M, M), 1.0);
  EXPECT_EQ(at(M, M, P, P), -1.0);
  EXPECT_EQ(at(P, P, M, M), -1.0);
  EXPECT_EQ(at(P, M, P, M), 1.0);
  EXPECT_EQ(at(P, M, M, P), 1.0);
  EXPECT_EQ(at(M, P, P, M), 1.0);
  EXPECT_EQ(at(M, P, M, P), 1.0);
  double sum = 0;
  for (double x : B) sum += std::abs(x);
  EXPECT_EQ(sum, 8.0);
  std::vector<double> W(size4(2, 2, 2, 2));
  EXPECT_EQ(am_vmmmmij(W.data(), W.data(), 0, 0, 0, 0), 1);
  EXPECT_EQ(am_vmmmmij(W.data(), W.data(), 2, 1, 1, 2), 18);
  EXPECT_EQ(am_vmmmmij(W.data(), W.data(), 2, 2, 2, 2), 39);
}

TEST_F(FourIndexBlocks, AxialSymmetriesAndRoundTrips) {
  std::mt19937 g(21);
  for (int a = 0; a <= 2; ++a)
    for (int b = 0; b <= 2; ++b)
      for (int c = 0; c <= 2; ++c)
        for (int d = 0; d <= 2; ++d) {
          const std::vector<double> v = random_values(g, 100);
          std::vector<double> B(size4(a, b, c, d)), u(100);
          const int n = am_vmmmmij(B.data(), v.data(), a, b, c, d);
          ASSERT_EQ(am_ummmmij(u.data(), B.data(), a, b, c, d), n);
          for (int i = 0; i < n; ++i) EXPECT_NEAR(u[i], v[i], 1e-14) << a << b << c << d;
          const auto Ra = turn(a, 0.8), Rb = turn(b, 0.8), Rc = turn(c, 0.8), Rd = turn(d, 0.8);
          EXPECT_LT(max_abs_diff(transform(B, {a, b, c, d}, {&Ra, &Rb, &Rc, &Rd}), B), 1e-14) << a << b << c << d;
          // Reflection y -> -y: every -m component changes sign.
          std::vector<std::vector<double>> F(4);
          for (int k = 0; k < 4; ++k) {
            const int l = std::vector<int>{a, b, c, d}[k];
            F[k].assign(nh(l) * nh(l), 0.0);
            for (int p = 0; p < nh(l); ++p) F[k][p + nh(l) * p] = (p > 0 && p % 2 == 0) ? -1.0 : 1.0;
          }
          EXPECT_LT(max_abs_diff(transform(B, {a, b, c, d}, {&F[0], &F[1], &F[2], &F[3]}), B), 1e-15);
        }
}

TEST_F(FourIndexBlocks, OneCentreContainerVisitsAndFillsEverything) {
  std::mt19937 g(3);
  const std::vector<double> v = random_values(g, 100);
  std::vector<double> A(256, std::numeric_limits<double>::quiet_NaN());
  const int n = am_vlllli(A.data(), v.data(), 1, 1, 1, 1, 0, 0, 0);
  // (0,0,0,0), (0,0,0,1), (0,1,0,1), (0,0,1,1), (0,1,1,1), (1,1,1,1): 1 + 0 + 1 + 1 + 0 + 2 values.
  EXPECT_EQ(n, 5);
  for (double x : A) EXPECT_FALSE(std::isnan(x));
  std::vector<double> u(100);
  testing::internal::CaptureStdout();  // am_ummmmi prints each value
  const int m = am_ulllli(u.data(), A.data(), 1, 1, 1, 1, 0, 0, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(m, n);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(u[i], v[i], 1e-13) << i;
  // The eight-fold symmetry of the filled array.
  const auto at = [&](int p, int q, int r, int s) { return A[p + 4 * (q + 4 * (r + 4 * s))]; };
  for (int s = 0; s < 4; ++s)
    for (int r = 0; r < 4; ++r)
      for (int q = 0; q < 4; ++q)
        for (int p = 0; p < 4; ++p) {
          EXPECT_NEAR(at(p, q, r, s), at(q, p, r, s), 1e-15);
          EXPECT_NEAR(at(p, q, r, s), at(p, q, s, r), 1e-15);
          EXPECT_NEAR(at(p, q, r, s), at(r, s, p, q), 1e-15);
        }
}

// An array with all the symmetries: the containers' full build (no symmetry
// used) averaged over the eight index permutations. Projected with the
// symmetries and rebuilt into an array of NaN, it comes back whole.
TEST_F(FourIndexBlocks, SymmetricArraysComeBackFromTheirProjections) {
  std::mt19937 g(44);
  const int L = 2, N = (L + 1) * (L + 1), n = N * N * N * N;
  struct Run {
    int Lmax;  // -2: one centre; -1: general axial; >= 0 multipole
    int f12, f34, fp;
  };
  for (const Run& run :
       {Run{-2, 0, 0, 0}, Run{-2, 1, 0, 1}, Run{-1, 0, 0, 1}, Run{-1, 1, 1, 1}, Run{4, 0, 0, 1}, Run{8, 1, 0, 1}}) {
    const std::vector<double> v = random_values(g, 20000);
    std::vector<double> A0(n, 0.0), A(n, 0.0), B(n, std::numeric_limits<double>::quiet_NaN()), u(20000);
    testing::internal::CaptureStdout();
    if (run.Lmax == -2)
      am_vlllli(A0.data(), v.data(), L, L, L, L, 1, 1, 1);
    else
      am_vllllij(A0.data(), v.data(), L, L, L, L, run.Lmax, 1, 1, 1);
    const auto idx = [&](int p, int q, int r, int s) { return p + N * (q + N * (r + N * s)); };
    // Average over the symmetries the run uses.
    for (int s = 0; s < N; ++s)
      for (int r = 0; r < N; ++r)
        for (int q = 0; q < N; ++q)
          for (int p = 0; p < N; ++p) {
            double sum = 0;
            int count = 0;
            for (int sw12 = 0; sw12 <= (run.f12 == 0 ? 1 : 0); ++sw12)
              for (int sw34 = 0; sw34 <= (run.f34 == 0 ? 1 : 0); ++sw34)
                for (int swp = 0; swp <= (run.fp == 0 ? 1 : 0); ++swp) {
                  int i[4] = {sw12 ? q : p, sw12 ? p : q, sw34 ? s : r, sw34 ? r : s};
                  if (swp) std::swap(i[0], i[2]), std::swap(i[1], i[3]);
                  sum += A0[idx(i[0], i[1], i[2], i[3])];
                  ++count;
                }
            A[idx(p, q, r, s)] = sum / count;
          }
    int nu;
    if (run.Lmax == -2) {
      nu = am_ulllli(u.data(), A.data(), L, L, L, L, run.f12, run.f34, run.fp);
      am_vlllli(B.data(), u.data(), L, L, L, L, run.f12, run.f34, run.fp);
      am_ulllli_test(A.data(), L, L, L, L, run.f12, run.f34, run.fp);
    } else {
      nu = am_ullllij(u.data(), A.data(), L, L, L, L, run.Lmax, run.f12, run.f34, run.fp);
      am_vllllij(B.data(), u.data(), L, L, L, L, run.Lmax, run.f12, run.f34, run.fp);
      am_ullllij_test(A.data(), L, L, L, L, run.Lmax, run.f12, run.f34, run.fp);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_GT(nu, 0);
    EXPECT_LT(max_abs_diff(A, B), 1e-12 * std::max(1.0, std::abs(*std::max_element(A.begin(), A.end()))))
        << "Lmax " << run.Lmax << " flags " << run.f12 << run.f34 << run.fp;
    const size_t at = out.find("L=2,2,2,2 nu=" + std::to_string(nu) + " rmax=");
    ASSERT_NE(at, std::string::npos) << out.substr(out.size() > 200 ? out.size() - 200 : 0);
  }
}

}  // namespace
}  // namespace qv::test
