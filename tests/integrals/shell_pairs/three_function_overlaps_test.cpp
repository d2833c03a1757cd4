// Three-function overlaps: with the third function a constant (an s of
// exponent 0, coefficient 1) they are the two-function overlaps of Sbbij;
// the two orders of the flag; exchanging the two functions on the second
// centre; the s-s-s closed form (pi/P)^(3/2) exp(-a1 b R^2/P). The overlap
// fit check: a fit set holding every product of s primitives leaves no
// residual charge; a singular metric (a repeated fit shell) gives finite
// coefficients and one line.
#include "integrals/shell_pairs/three_function_overlaps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "integrals/shell_pairs/overlap_kinetic.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_library.hpp"
#include "runtime/arena.hpp"
#include "support/atomic_support.hpp"

namespace qv {
namespace {

AtomicBasisBlock* block(std::vector<StagedShell> shells, bool normalise = true) {
  AtomicBasisBlock* b = atbset(shells.data(), static_cast<int>(shells.size()), 0);
  if (normalise) atbnorm(b, 0);
  return b;
}

class ThreeFunctionOverlaps : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
  const double R1[3] = {0.1, 0.4, -0.3}, R2[3] = {-0.5, 0.9, 0.6};
};

TEST_F(ThreeFunctionOverlaps, ConstantThirdFunctionAndOrders) {
  AtomicBasisBlock* A =
      block({staged_shell(0, {3.0, 0.6}, {0.4, 0.7}), staged_shell(1, {1.1}, {1.0}), staged_shell(2, {0.8}, {1.0})});
  AtomicBasisBlock* B =
      block({staged_shell(0, {1.5}, {1.0}), staged_shell(1, {2.0, 0.5}, {0.5, 0.6}), staged_shell(3, {0.9}, {1.0})});
  AtomicBasisBlock* one = block({staged_shell(0, {0.0}, {1.0})}, false);
  const int nA = A->nf, nB = B->nf;
  std::vector<double> S(nA * nB), T(nA * nB), T2(nA * nB);
  Sbbij(S.data(), A, B, R1, R2, 0.0);
  Sbbbij(R1, R2, A, B, one, T.data(), 0.0, 1);
  Sbbbij(R1, R2, A, B, one, T2.data(), 0.0, -1);
  for (int b = 0; b < nB; ++b)
    for (int a = 0; a < nA; ++a) {
      EXPECT_NEAR(T[b * nA + a], S[b * nA + a], 1e-13) << a << " " << b;
      EXPECT_NEAR(T2[a * nB + b], S[b * nA + a], 1e-13) << a << " " << b;
    }
  // Exchanging the two functions on R2 exchanges the last two indices.
  std::vector<double> X(nA * nB * nB), Y(nA * nB * nB);
  AtomicBasisBlock* C = block({staged_shell(1, {0.7}, {1.0}), staged_shell(2, {1.3}, {1.0})});
  const int nC = C->nf;
  X.resize(nA * nB * nC);
  Y.resize(nA * nB * nC);
  Sbbbij(R1, R2, A, B, C, X.data(), 0.0, -1);
  Sbbbij(R1, R2, A, C, B, Y.data(), 0.0, -1);
  for (int a = 0; a < nA; ++a)
    for (int b = 0; b < nB; ++b)
      for (int c = 0; c < nC; ++c)
        EXPECT_NEAR(X[(int64_t{a} * nB + b) * nC + c], Y[(int64_t{a} * nC + c) * nB + b], 1e-13);
}

TEST_F(ThreeFunctionOverlaps, ProductOfSPrimitives) {
  AtomicBasisBlock* A = block({staged_shell(0, {0.9}, {1.0})}, false);
  AtomicBasisBlock* B = block({staged_shell(0, {0.4}, {1.0})}, false);
  AtomicBasisBlock* C = block({staged_shell(0, {1.7}, {1.0})}, false);
  double v = 0.0;
  Sbbbij(R1, R2, A, B, C, &v, 0.0, 1);
  const double b = 0.4 + 1.7, P = 0.9 + b, R2sum = 0.36 + 0.25 + 0.81;
  EXPECT_NEAR(v, std::pow(M_PI / P, 1.5) * std::exp(-0.9 * b * R2sum / P), 1e-15);
}

// Orbital s primitives of exponents 0.5 and 1.3: their products are s
// primitives of 1.0, 1.8 and 2.6, which the fit set holds.
TEST_F(ThreeFunctionOverlaps, CompleteFitLeavesNoCharge) {
  AtomicBasisBlock* orb = block({staged_shell(0, {0.5}, {1.0}), staged_shell(0, {1.3}, {1.0})});
  AtomicBasisBlock* fit =
      block({staged_shell(0, {1.0}, {1.0}), staged_shell(0, {1.8}, {1.0}), staged_shell(0, {2.6}, {1.0})});
  std::vector<double> C(3 * 4);
  testing::internal::CaptureStdout();
  Cabbii(R1, orb, fit, C.data(), 1e-12);
  const std::string out = testing::internal::GetCapturedStdout();
  // Residual charges from the coefficients: charge of each product minus
  // that of its fit, the charges in closed form.
  auto charge = [](double a) { return std::pow(M_PI / a, 1.5); };
  const double e[2] = {0.5, 1.3}, f[3] = {1.0, 1.8, 2.6};
  for (int p = 0; p < 2; ++p)
    for (int q = 0; q < 2; ++q) {
      const double prod = orb->c1[p * orb->ns + p] * orb->c1[q * orb->ns + q] * charge(e[p] + e[q]);
      double fitted = 0.0;
      for (int k = 0; k < 3; ++k) fitted += C[(q * 2 + p) * 3 + k] * fit->c1[k * fit->ns + k] * charge(f[k]);
      EXPECT_NEAR(fitted, prod, 1e-10) << p << q;
    }
  EXPECT_EQ(out.rfind("Q:\n", 0), 0u);
  EXPECT_EQ(out.find("dropped"), std::string::npos);
}

TEST_F(ThreeFunctionOverlaps, SingularMetricIsGuarded) {
  AtomicBasisBlock* orb = block({staged_shell(0, {0.5}, {1.0}), staged_shell(1, {0.9}, {1.0})});
  AtomicBasisBlock* fit =
      block({staged_shell(0, {1.0}, {1.0}), staged_shell(0, {1.0}, {1.0}), staged_shell(2, {1.4}, {1.0})});
  const int nA = orb->nf, nF = fit->nf;
  std::vector<double> C(nF * nA * nA);
  testing::internal::CaptureStdout();
  Cabbii(R1, orb, fit, C.data(), 1e-12);
  AtomicBasisBlock* other = block({staged_shell(0, {0.7}, {1.0}), staged_shell(2, {1.1}, {1.0})});
  std::vector<double> D(2 * nF * nA * other->nf);
  Cabbij(R1, R2, orb, other, fit, fit, D.data(), 1e-12);
  const std::string out = testing::internal::GetCapturedStdout();
  for (double c : C) EXPECT_TRUE(std::isfinite(c));
  for (double d : D) EXPECT_TRUE(std::isfinite(d));
  EXPECT_NE(out.find(" Cabbii: 1 of 7 fit metric eigenvalues below 1e-12 of the largest dropped\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find(" Cabbij: 2 of 14 fit metric eigenvalues"), std::string::npos);
  EXPECT_EQ(out.find("nan"), std::string::npos);
  EXPECT_EQ(out.find("inf"), std::string::npos);
}

}  // namespace
}  // namespace qv
