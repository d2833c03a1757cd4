// The masked-density energy: its value against a dense evaluation, its
// gradient and operator against the check's central differences; the
// stationary U has the wanted trace and a vanishing gradient (dense), and
// with Z = 1, Zc = 0 it solves the Lyapunov equation V X + X V = -(F - mu);
// V = A A + s through the square-root form gives the same U; the solver's
// edges: B = 0 prints one line with the counter -1, maxit = 1 one line with
// the counter 0.
#include "models/qm/density_models/masked_density_energy.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "models/qm/density_models/dense_blocks.hpp"

namespace qv {
namespace {

using dmt::Mat;

// Symmetric matrices are stored as packed lower triangles, element (i, j) with i >= j at i(i +
// 1)/2 + j, 15 elements for order 5.
constexpr int kN = 5, kC = kN * (kN + 1) / 2;

struct Masks {
  Mat Z, Zc;
};

// Unit diagonal of Z, zero diagonal of Zc, Zc = 1 - Z^2 elsewhere.
Masks masks(std::mt19937& g, double lo) {
  // The argument lo bounds the off-diagonal Z from below and so Zc from above: Z = 0.8 gives Zc =
  // 0.36, and lo = 0.5 keeps Zc at 0.75 or less. Zc stays non-negative because Z does not exceed
  // 1.
  std::uniform_real_distribution<double> u(lo, 1.0);
  Masks m{Mat(kC), Mat(kC)};
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j <= i; ++j) {
      const int p = i * (i + 1) / 2 + j;
      m.Z[p] = i == j ? 1 : u(g);
      m.Zc[p] = i == j ? 0 : 1 - m.Z[p] * m.Z[p];
    }
  return m;
}

// A positive-definite V.
Mat positive(std::mt19937& g) {
  Mat V = dmt::random_symmetric_packed(g, kN);
  for (auto& x : V) x *= 0.1;
  // Off-diagonal elements are at most 0.1 in size and the diagonal is at least 1.0, so by
  // Gershgorin's bound the eigenvalues are at least 1.0 - 4 * 0.1 = 0.6.
  for (int i = 0; i < kN; ++i) V[i * (i + 1) / 2 + i] += 1.1;
  return V;
}

std::vector<double> numbers_after(const std::string& out, const std::string& prefix) {
  std::vector<double> v;
  std::istringstream in(out);
  // A line counts when it begins with the prefix, so "max = " does not pick up the "max2 = "
  // lines; atof then reads the number and ignores the rest of the line.
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) v.push_back(std::atof(line.c_str() + prefix.size()));
  return v;
}

TEST(QmMaskedDensityEnergy, ValueAndDerivatives) {
  std::mt19937 g(17);
  const Masks m = masks(g, 0.4);
  const Mat F = dmt::random_symmetric_packed(g, kN), U = dmt::random_symmetric_packed(g, kN), V = positive(g);
  const double N = 2, mu = 0.3;
  Mat G(kC);
  double E = 0;
  qm_t_EFDU(&E, G.data(), F.data(), U.data(), V.data(), m.Z.data(), m.Zc.data(), N, mu, kN);
  Mat D(kC);
  for (int p = 0; p < kC; ++p) D[p] = m.Z[p] * U[p];
  const Mat Dd = dmt::unpack(D, kN), Vd = dmt::unpack(V, kN), Fd = dmt::unpack(F, kN);
  const Mat Ud = dmt::unpack(U, kN), Zcd = dmt::unpack(m.Zc, kN), DD = dmt::mul(Dd, Dd, kN, kN, kN);
  double ref = 0, trD = 0;
  for (int i = 0; i < kN; ++i) trD += Dd[i * kN + i];
  // The sum runs over the full matrices, so an off-diagonal pair enters twice. An energy computed
  // from packed triangles must give those elements double weight to agree.
  for (int p = 0; p < kN * kN; ++p) ref += Fd[p] * Dd[p] + Vd[p] * (DD[p] - Dd[p]) + 0.5 * Ud[p] * Zcd[p] * Ud[p];
  EXPECT_NEAR(E, ref - mu * (trD - N), 1e-12);
  testing::internal::CaptureStdout();
  qm_t_EFDU_test(F.data(), U.data(), V.data(), m.Z.data(), m.Zc.data(), kN, N, mu);
  const std::string out = testing::internal::GetCapturedStdout();
  // The pattern wants a decimal fraction right before the closing parenthesis, so a pair of
  // integer indices after "G(" cannot match.
  const std::regex paren(R"(\(\s*(-?\d+\.\d+)\))");
  int rows = 0;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::smatch s;
    if (line.rfind("G(", 0) == 0 && std::regex_search(line, s, paren)) {
      EXPECT_LT(std::fabs(std::atof(s[1].str().c_str())), 1e-8) << line;
      ++rows;
    }
  }
  // Without this count the loop above would pass when no line matched; one row per packed element
  // is required.
  EXPECT_EQ(rows, kC);
  const std::vector<double> max2 = numbers_after(out, "max2 = "), mx = numbers_after(out, "max = ");
  ASSERT_EQ(max2.size(), size_t{kC});
  for (double x : max2) EXPECT_LT(x, 1e-8);
  ASSERT_EQ(mx.size(), 1u);
  EXPECT_LT(mx[0], 1e-8);
}

TEST(QmMaskedDensityEnergy, StationaryMatrix) {
  std::mt19937 g(2);
  const Masks m = masks(g, 0.5);
  const Mat F = dmt::random_symmetric_packed(g, kN), V = positive(g);
  const double N = 2;
  Mat X(kC), G(kC);
  double mu = 0, E = 0;
  testing::internal::CaptureStdout();
  qm_t_DFU_1(X.data(), &mu, F.data(), V.data(), m.Z.data(), m.Zc.data(), N, 1e-14, kN, 256);
  testing::internal::GetCapturedStdout();
  double t = 0;
  // Z has a unit diagonal, so the trace of U equals that of the masked density Z * U and can be
  // summed directly from X.
  for (int i = 0; i < kN; ++i) t += X[i * (i + 1) / 2 + i];
  EXPECT_NEAR(t, N, 1e-12);
  qm_t_EFDU(&E, G.data(), F.data(), X.data(), V.data(), m.Z.data(), m.Zc.data(), N, mu, kN);
  for (double v : G) EXPECT_NEAR(v, 0, 1e-12);
  // No masks: V X' + X' V = -(F - mu) with X = 1/2 + X'.
  const Mat one(kC, 1.0), zero(kC, 0.0);
  // With D = X, stationarity reads F + V X + X V - V - mu = 0. Putting X = 1/2 + X' cancels the
  // lone V and leaves the Lyapunov equation, which is why 0.5 is taken off the diagonal below.
  testing::internal::CaptureStdout();
  qm_t_DFU_1(X.data(), &mu, F.data(), V.data(), one.data(), zero.data(), N, 1e-14, kN, 256);
  testing::internal::GetCapturedStdout();
  Mat Xd = dmt::unpack(X, kN);
  for (int i = 0; i < kN; ++i) Xd[i * kN + i] -= 0.5;
  const Mat Vd = dmt::unpack(V, kN), Fd = dmt::unpack(F, kN);
  const Mat L = dmt::mul(Vd, Xd, kN, kN, kN), R = dmt::mul(Xd, Vd, kN, kN, kN);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kN; ++j)
      EXPECT_NEAR(L[i * kN + j] + R[i * kN + j], -(Fd[i * kN + j] - (i == j ? mu : 0)), 1e-12);
  // V = A A + s from A.
  Mat A = positive(g), Vs(kC, 0.0), X1(kC), X2(kC);
  // The product of a symmetric matrix with itself is symmetric, so packing by averaging both
  // triangles loses nothing.
  const Mat AA = dmt::pack(dmt::mul(dmt::unpack(A, kN), dmt::unpack(A, kN), kN, kN, kN), kN);
  for (int p = 0; p < kC; ++p) Vs[p] = AA[p];
  for (int i = 0; i < kN; ++i) Vs[i * (i + 1) / 2 + i] += 0.25;
  testing::internal::CaptureStdout();
  // The first call passes the factor A with the shift s = 0.25, the second the assembled V with s
  // = -1. Both describe the same V, so the solutions must agree; mu is not needed and null is
  // passed for it.
  qm_t_DFV_1(X1.data(), nullptr, F.data(), A.data(), m.Z.data(), m.Zc.data(), N, 0.25, 1e-14, kN, 256);
  qm_t_DFV_1(X2.data(), nullptr, F.data(), Vs.data(), m.Z.data(), m.Zc.data(), N, -1, 1e-14, kN, 256);
  testing::internal::GetCapturedStdout();
  EXPECT_LT(dmt::max_diff(X1, X2), 1e-12);
}

TEST(QmMaskedDensityEnergy, SolverEdges) {
  std::mt19937 g(6);
  const Masks m = masks(g, 0.5);
  const Mat V = positive(g), B0(kC, 0.0), B = dmt::random_symmetric_packed(g, kN);
  // The fill of 7 shows that the solver writes zeros itself for B = 0 instead of leaving X as it
  // came.
  Mat X(kC, 7.0);
  testing::internal::CaptureStdout();
  qm_t_DFU_it(X.data(), B0.data(), V.data(), m.Z.data(), m.Zc.data(), kN, 0, 16, 1e-10);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "it=  -1: gn= 0.0000000000000 gm= 0.0000000000000\n");
  for (double v : X) EXPECT_EQ(v, 0);
  testing::internal::CaptureStdout();
  qm_t_DFU_it(X.data(), B.data(), V.data(), m.Z.data(), m.Zc.data(), kN, 1, 1, 1e-10);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("it=   0: gn=", 0), 0u);
  // The first newline is also the last character, so exactly one line was printed.
  EXPECT_EQ(out.find('\n'), out.size() - 1);
  double t = 0, moved = 0;
  for (int i = 0; i < kN; ++i) t += X[i * (i + 1) / 2 + i];
  for (double v : X) moved = std::fmax(moved, std::fabs(v));
  EXPECT_NEAR(t, 0, 1e-14);  // trace-free correction
  // X still holds zeros from the first solve, so the trace check alone would pass if nothing were
  // written; this one requires that the single step has moved X.
  EXPECT_GT(moved, 1e-3);
}

}  // namespace
}  // namespace qv
