// The dual function of the multipliers: minus the masked-density energy at
// its stationary matrix, with the idempotency defect D - D^2 as gradient
// (dense), the same through the identity response; the checks' central
// differences for V, for A (s >= 0, with a symmetric numerical Hessian)
// and for the free trace multiplier; the optimiser stops at once where the
// density is already idempotent and otherwise reaches the exact projector.
#include "models/qm/density_models/multiplier_dual.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "models/qm/density_models/dense_blocks.hpp"
#include "models/qm/density_models/masked_density_energy.hpp"
#include "runtime/arena.hpp"

namespace qv::multiplier_dual_test {
namespace {

using dmt::Mat;

// Symmetric matrices are packed by rows of the lower triangle: element (i, j), j <= i, sits at i
// (i + 1) / 2 + j, so kN = 4 gives kC = 10 and (3, 3) is the last, at 9.
constexpr int kN = 4, kC = kN * (kN + 1) / 2;

void arena() {
  static bool made = false;
  // The static flag limits this function to one memm call per process, however many tests ask for
  // the arena.
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

struct Problem {
  Mat F, V, Z, Zc;
};

Problem problem(unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(0.5, 1.0);
  // The braces evaluate left to right, so F is drawn before V, and the weights of Z follow from
  // the same generator. Reordering the draws changes the data of every seed.
  Problem p{dmt::random_symmetric_packed(g, kN), dmt::random_symmetric_packed(g, kN), Mat(kC), Mat(kC)};
  for (auto& x : p.V) x *= 0.1;
  // Added after the scaling by 0.1, the shift makes the diagonal of V outweigh its couplings.
  for (int i = 0; i < kN; ++i) p.V[i * (i + 1) / 2 + i] += 1.2;
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j <= i; ++j) {
      const int q = i * (i + 1) / 2 + j;
      p.Z[q] = i == j ? 1 : u(g);
      // Zc follows from Z and must change with it: a weight of 0.5 gives 0.75, and the diagonal
      // gives 0.
      p.Zc[q] = i == j ? 0 : 1 - p.Z[q] * p.Z[q];
    }
  return p;
}

// The prefix must open the line. atof stops at the first character outside a number, so "IT=
// 0,0: E=" yields 0; text without a number also yields 0, not an error.
std::vector<double> numbers_after(const std::string& out, const std::string& prefix) {
  std::vector<double> v;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) v.push_back(std::atof(line.c_str() + prefix.size()));
  return v;
}

// Largest |x| in the "(x)" of the "G(" rows, and their count.
double paren_worst(const std::string& out, int* rows) {
  // The decimal point is required, so the index pair in "G( 1, 5)" does not match.
  const std::regex paren(R"(\(\s*(-?\d+\.\d+)\))");
  double worst = 0;
  *rows = 0;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::smatch s;
    // A row whose value prints as nan is not counted, so the callers' row counts catch what the
    // maximum would miss.
    if (line.rfind("G(", 0) == 0 && std::regex_search(line, s, paren)) {
      worst = std::fmax(worst, std::fabs(std::atof(s[1].str().c_str())));
      ++*rows;
    }
  }
  return worst;
}

TEST(QmMultiplierDual, ValueIsMinusTheStationaryEnergy) {
  const Problem p = problem(31);
  const double N = 2, tol = 1e-14;
  Mat G(kC), G2(kC), X(kC), GE(kC);
  double f = 0, f2 = 0, mu = 0, E = 0;
  testing::internal::CaptureStdout();
  qm_t_fDFU(&f, G.data(), p.F.data(), p.V.data(), p.Z.data(), p.Zc.data(), N, tol, kN, 256);
  qm_t_fDFU_2(&f2, G2.data(), p.F.data(), p.V.data(), p.Z.data(), p.Zc.data(), N, tol, kN, 256);
  qm_t_DFU_1(X.data(), &mu, p.F.data(), p.V.data(), p.Z.data(), p.Zc.data(), N, tol, kN, 256);
  testing::internal::GetCapturedStdout();
  // E is taken at the X and mu just solved for; with another mu the comparison with -f would not
  // test the same stationary point.
  qm_t_EFDU(&E, GE.data(), p.F.data(), X.data(), p.V.data(), p.Z.data(), p.Zc.data(), N, mu, kN);
  EXPECT_NEAR(f, -E, 1e-12);
  EXPECT_NEAR(f2, f, 1e-12);
  Mat D(kC);
  // The solver returns X before masking; the defect is formed from Z o X.
  for (int q = 0; q < kC; ++q) D[q] = p.Z[q] * X[q];
  const Mat Dd = dmt::unpack(D, kN), DD = dmt::mul(Dd, Dd, kN, kN, kN);
  const Mat ref = dmt::pack([&] {
    Mat R(kN * kN);
    for (int q = 0; q < kN * kN; ++q) R[q] = Dd[q] - DD[q];
    return R;
  }(), kN);
  EXPECT_LT(dmt::max_diff(G, ref), 1e-12);
  EXPECT_LT(dmt::max_diff(G2, ref), 1e-12);
}

TEST(QmMultiplierDual, GradientChecks) {
  arena();
  const Problem p = problem(7);
  for (double s : {-1.0, 0.25}) {
    testing::internal::CaptureStdout();
    // The last argument is true for s = 0.25 alone, the case whose H and h lines are read below.
    qm_t_fDFU_test(p.F.data(), p.V.data(), p.Z.data(), p.Zc.data(), kN, 256, 2, s, 1e-15, s > 0);
    const std::string out = testing::internal::GetCapturedStdout();
    int rows = 0;
    EXPECT_LT(paren_worst(out, &rows), 1e-8) << s;
    EXPECT_EQ(rows, kC);
    const std::vector<double> mx = numbers_after(out, "max = ");
    ASSERT_EQ(mx.size(), 1u);
    EXPECT_LT(mx[0], 1e-8);
    if (s > 0) {
      const std::vector<double> asym = numbers_after(out, "H: (");
      ASSERT_EQ(asym.size(), 1u);
      EXPECT_LT(asym[0], 1e-6);
      EXPECT_NE(out.find("h: "), std::string::npos);
    }
  }
  testing::internal::CaptureStdout();
  qm_t_fDFUu_test(p.F.data(), p.V.data(), p.Z.data(), p.Zc.data(), kN, 256, 0.2, 2, 1e-15);
  const std::string out = testing::internal::GetCapturedStdout();
  int rows = 0;
  EXPECT_LT(paren_worst(out, &rows), 1e-8);
  // Ten rows for the packed elements and one for the trace multiplier, labelled with column 5,
  // outside the 4 x 4 matrix.
  EXPECT_EQ(rows, kC + 1);
  EXPECT_NE(out.find("G( 1, 5) = "), std::string::npos);
  const std::vector<double> mx = numbers_after(out, "max = ");
  ASSERT_EQ(mx.size(), 1u);
  EXPECT_LT(mx[0], 1e-8);
}

TEST(QmMultiplierDual, Optimiser) {
  // Diagonal F with a gap at N = 2, no masks: V = |F| gives the projector.
  const Mat F = {-1.0, 0, -0.5, 0, 0, 0.5, 0, 0, 0, 1.0}, one(kC, 1.0), zero(kC, 0.0);
  // With the energy tr FD + tr A(D^2 - D), a diagonal element is d = (mu + a - f) / 2a. At mu = 0,
  // f = -0.5 and a = 0.5 give 1, f = 0.5 and a = 0.5 give 0, and the trace is 2.
  Mat A = {1.0, 0, 0.5, 0, 0, 0.5, 0, 0, 0, 1.0};
  const Mat A0 = A;
  testing::internal::CaptureStdout();
  qm_t_fDFU_opt1(F.data(), A.data(), one.data(), zero.data(), kN, 256, 2, -1, 1e-14, 1e-10, 64, 16);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\nIT=   0,0: E="), std::string::npos);
  EXPECT_EQ(numbers_after(out, "IT=").size(), 1u);
  EXPECT_NE(out.find(" *\n"), std::string::npos);
  // Exact equality: a stop at entry must not even round A.
  EXPECT_EQ(A, A0);
  // A coupled F from the scalar start: the dual optimum is the projector.
  std::mt19937 g(3);
  const Mat U = dmt::random_orthogonal(g, kN);
  // The gap lies between the second and third levels, so N = 2 fills the lowest two.
  const double ev[kN] = {-1.1, -0.7, 0.4, 0.8};
  Mat Fd(kN * kN, 0.0);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kN; ++j)
      for (int k = 0; k < kN; ++k) Fd[i * kN + j] += U[i + k * kN] * ev[k] * U[j + k * kN];
  const Mat Fc = dmt::pack(Fd, kN);
  Mat B(kC, 0.0), X(kC);
  for (int i = 0; i < kN; ++i) B[i * (i + 1) / 2 + i] = 0.8;
  double mu = 0;
  testing::internal::CaptureStdout();
  qm_t_fDFU_opt1(Fc.data(), B.data(), one.data(), zero.data(), kN, 256, 2, -1, 1e-14, 1e-9, 256, 16);
  // The output is fetched before the next capture starts, as gtest allows one stdout capture at a
  // time.
  out = testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  // The density is solved anew from the optimised B with the optimiser's own settings; with unit
  // weights X needs no masking.
  qm_t_DFV_1(X.data(), &mu, Fc.data(), B.data(), one.data(), zero.data(), 2, -1, 1e-14, kN, 256);
  testing::internal::GetCapturedStdout();
  // The size test keeps the unsigned subtraction from wrapping when the output is shorter than
  // 3000 characters.
  ASSERT_NE(out.find(" *\n"), std::string::npos) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  double E = 0;
  const Mat Xd = dmt::unpack(X, kN);
  // The sum over the full square counts both triangles, which makes it tr FX; the projector gives
  // -1.1 - 0.7 = -1.8.
  for (int q = 0; q < kN * kN; ++q) E += Fd[q] * Xd[q];
  EXPECT_NEAR(E, ev[0] + ev[1], 1e-7);
}

}  // namespace
}  // namespace qv::multiplier_dual_test
