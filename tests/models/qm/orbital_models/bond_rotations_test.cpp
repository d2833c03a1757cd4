// The rotation functional of a bond-orbital set against independent
// references: the angle gradient by central differences of the value at
// rotated sets, the Hessian's quadratic form by second differences of
// E(C exp(tK)) (the exponential by its series), symmetry of the product,
// invariance under permutation and sign of the orbitals, the trace of F
// with every orbital counted; the optimisers reach stationary points, the
// Newton one prints its extra evaluation under -1, both say so at their limit;
// a line search whose bracket ends meet stops there instead of dividing by zero.
#include "models/qm/orbital_models/bond_rotations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "functional_fixture.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/rotation_diag.hpp"

namespace qv::bond_rotations_test {
namespace {

using namespace functional_test;

// Four orbitals give kLen = 6 angles, one per pair j < i, stored at i (i - 1) / 2 + j: the pair
// (1, 0) is element 0 and the pair (3, 2) is 3 + 2 = 5, the last.
constexpr int kM = 4, kLen = kM * (kM - 1) / 2;
constexpr BondPenalty kSmooth = {0.3, 0.8, 1.1, 0.05}, kNorm = {0.3, 0.8, 0.0, 0.0};

// F and the orbitals come from two differently built matrices, so C is orthonormal without being
// taken from F's own eigenvectors. Orbital i is the column starting at kN * i.
struct Set {
  std::vector<double> F = model_fock(kN, 7), C;
  Set() {
    std::vector<double> A = model_fock(kN, 8), V(kN * kN), e(kN);
    diagm(A.data(), V.data(), e.data(), kN);
    C.assign(V.begin(), V.begin() + kN * kM);
  }
};

// The gradient is computed and dropped. Its buffer holds kLen angles, so C must have exactly kM
// columns; the complete set further down needs its own call.
double value(const Set& s, const std::vector<double>& C, const BondPenalty& p, int k, bool withF) {
  double E = 0;
  std::vector<double> g(kLen);
  qm_t_fCboo(&E, g.data(), withF ? s.F.data() : nullptr, C.data(), kOffsets, kAtoms, kM, k, p);
  return E;
}

// C exp(t K(X)) by the exponential series.
std::vector<double> rotated(const std::vector<double>& C, const std::vector<double>& X, double t) {
  // K is antisymmetric, so its exponential is orthogonal and the turned set stays orthonormal. For
  // example X[3], the pair i = 3, j = 0, goes to row 0, column 3 as t X[3] and to row 3, column 0
  // as -t X[3].
  std::vector<double> K(kM * kM, 0.0), E(kM * kM, 0.0), term(kM * kM, 0.0), next(kM * kM);
  for (int i = 1; i < kM; ++i)
    for (int j = 0; j < i; ++j) K[j + kM * i] = t * X[i * (i - 1) / 2 + j], K[i + kM * j] = -t * X[i * (i - 1) / 2 + j];
  for (int i = 0; i < kM; ++i) E[i + kM * i] = term[i + kM * i] = 1;
  // Each pass turns term from K^(n-1) / (n-1)! into K^n / n!. The product needs the old term until
  // its last element, hence the separate next.
  for (int order = 1; order < 30; ++order) {
    for (int a = 0; a < kM; ++a)
      for (int b = 0; b < kM; ++b) {
        double x = 0;
        for (int l = 0; l < kM; ++l) x += term[a + kM * l] * K[l + kM * b];
        next[a + kM * b] = x / order;
      }
    term = next;
    for (int x = 0; x < kM * kM; ++x) E[x] += term[x];
  }
  std::vector<double> out(C.size(), 0.0);
  for (int b = 0; b < kM; ++b)
    for (int a = 0; a < kM; ++a)
      for (int mu = 0; mu < kN; ++mu) out[mu + kN * b] += C[mu + kN * a] * E[a + kM * b];
  return out;
}

TEST(QmBondRotations, GradientAndHessianByDifferences) {
  arena();
  const Set s;
  for (const BondPenalty& p : {kSmooth, kNorm})
    for (int withF = 0; withF < 2; ++withF) {
      // The run without F passes a null pointer and k = 0; the run with F uses k = 2.
      const int k = withF ? 2 : 0;
      double E;
      std::vector<double> g(kLen);
      qm_t_fCboo(&E, g.data(), withF ? s.F.data() : nullptr, s.C.data(), kOffsets, kAtoms, kM, k, p);
      const double h = 1e-5;
      for (int i = 0; i < kLen; ++i) {
        // Fresh copies for each angle keep the turns from adding up, and only x[i] is nonzero, so
        // the difference belongs to that one angle.
        std::vector<double> Cp = s.C, Cm = s.C, x(kLen, 0.0);
        x[i] = h;
        rotate(Cp.data(), Cp.data(), x.data(), kN, kM, kM);
        x[i] = -h;
        rotate(Cm.data(), Cm.data(), x.data(), kN, kM, kM);
        const double fd = (value(s, Cp, p, k, withF) - value(s, Cm, p, k, withF)) / (2 * h);
        EXPECT_NEAR(g[i], fd, 1e-7 * std::max(1.0, std::fabs(fd))) << i << " F " << withF << " s " << p.s;
      }
      const std::vector<double> X = sequence(kLen, 61), Y = sequence(kLen, 62);
      std::vector<double> HX(kLen), HY(kLen);
      qm_t_fxCboo(HX.data(), withF ? s.F.data() : nullptr, s.C.data(), X.data(), kOffsets, kAtoms, kM, k, p);
      qm_t_fxCboo(HY.data(), withF ? s.F.data() : nullptr, s.C.data(), Y.data(), kOffsets, kAtoms, kM, k, p);
      double xHx = 0, xHy = 0, yHx = 0;
      for (int i = 0; i < kLen; ++i) xHx += X[i] * HX[i], xHy += X[i] * HY[i], yHx += Y[i] * HX[i];
      // The step is larger than h because a second difference divides by t^2 = 1e-8: rounding of
      // 1e-16 in the values already becomes 1e-8 here, and would become 1e-6 with t = 1e-5. The
      // path must be the true exponential, since a product of pair rotations agrees with it only
      // to first order and bends differently where the gradient is not zero.
      const double t = 1e-4;
      const double d2 = (value(s, rotated(s.C, X, t), p, k, withF) + value(s, rotated(s.C, X, -t), p, k, withF) -
                         2 * value(s, s.C, p, k, withF)) /
                        (t * t);
      EXPECT_NEAR(xHx, d2, 1e-4 * std::max(1.0, std::fabs(d2))) << "F " << withF << " s " << p.s;
      // The quadratic form cannot see an antisymmetric error in the product, as it cancels in X^T
      // H X; two different directions expose it.
      EXPECT_NEAR(xHy, yHx, 1e-10 * std::max(1.0, std::fabs(xHy)));
    }
}

TEST(QmBondRotations, InvariancesAndTrace) {
  arena();
  const Set s;
  const double E = value(s, s.C, kSmooth, 0, true);
  std::vector<double> C = s.C;
  // Orbital 1 changes sign, then orbitals 0 and 3 trade places.
  for (int mu = 0; mu < kN; ++mu) C[kN + mu] = -C[kN + mu];
  std::swap_ranges(C.begin(), C.begin() + kN, C.begin() + 3 * kN);
  EXPECT_NEAR(value(s, C, kSmooth, 0, true), E, 1e-13);
  // Every orbital of a complete set counted, no other term: the trace of F, and no gradient.
  std::vector<double> A = model_fock(kN, 8), V(kN * kN), e(kN);
  diagm(A.data(), V.data(), e.data(), kN);
  double T = 0, Ef;
  // Diagonal elements of the packed triangle sit at i (i + 1) / 2 + i: 0, 2, 5 and so on.
  for (int i = 0; i < kN; ++i) T += s.F[i * (i + 1) / 2 + i];
  std::vector<double> g(kN * (kN - 1) / 2);
  // V is square and orthogonal, so the trace of V^T F V equals that of F for any rotation of its
  // columns. The gradient therefore vanishes although V does not diagonalise F.
  qm_t_fCboo(&Ef, g.data(), s.F.data(), V.data(), kOffsets, kAtoms, kN, kN, {0, 0, 1, 1});
  EXPECT_NEAR(Ef, T, 1e-13);
  for (double x : g) EXPECT_NEAR(x, 0.0, 1e-13);
}

TEST(QmBondRotations, OptimisersReachStationaryPoints) {
  arena();
  for (int method = 1; method <= 2; ++method) {
    // The optimisers overwrite C, so each method starts from a new set.
    Set s;
    testing::internal::CaptureStdout();
    const int status = method == 1
                           ? qm_t_fCboo_opt1(s.F.data(), s.C.data(), kOffsets, kAtoms, kM, 2, kSmooth, 1e-8, 400)
                           : qm_t_fCboo_opt2(s.F.data(), s.C.data(), kOffsets, kAtoms, kM, 2, kSmooth, 1e-8, 100);
    const std::string out = testing::internal::GetCapturedStdout();
    // Only the tail of a long log is shown. The size test matters because size() is unsigned: 1500
    // - 2000 would wrap to a huge offset and substr would throw.
    ASSERT_EQ(status, 0) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
    double E;
    std::vector<double> g(kLen);
    qm_t_fCboo(&E, g.data(), s.F.data(), s.C.data(), kOffsets, kAtoms, kM, 2, kSmooth);
    // The gradient is evaluated afresh instead of trusting the returned status; the Newton result
    // must fall ten times below the tolerance it was given.
    for (double x : g) EXPECT_LT(std::fabs(x), method == 1 ? 1e-8 : 1e-9);
    if (method == 2) {
      EXPECT_NE(out.find("It= -1: E="), std::string::npos);
    }
    // Still orthonormal.
    for (int a = 0; a < kM; ++a)
      for (int b = 0; b < kM; ++b) {
        double x = 0;
        for (int mu = 0; mu < kN; ++mu) x += s.C[mu + kN * a] * s.C[mu + kN * b];
        EXPECT_NEAR(x, a == b ? 1.0 : 0.0, 1e-12);
      }
  }
  Set s;
  testing::internal::CaptureStdout();
  // One iteration cannot meet 1e-12 here, so both return 1. The second run continues from the
  // orbitals the first one left, and a single capture collects both messages.
  EXPECT_EQ(qm_t_fCboo_opt1(s.F.data(), s.C.data(), kOffsets, kAtoms, kM, 2, kSmooth, 1e-12, 1), 1);
  EXPECT_EQ(qm_t_fCboo_opt2(s.F.data(), s.C.data(), kOffsets, kAtoms, kM, 2, kSmooth, 1e-12, 1), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" Bond-orbital optimiser stopped at its limit of 1 iterations"), std::string::npos) << out;
  EXPECT_NE(out.find(" Bond-orbital Newton optimiser stopped at its limit of 1 iterations"), std::string::npos);
}

// On the ring the line search's first block halves a rising trial back onto
// the lower end of its bracket; it ends there and the run converges.
TEST(QmBondRotations, LineSearchEndsWhereItsEndsMeet) {
  arena();
  // The ring has 6 functions: 21 packed elements, 36 eigenvector coefficients, and 18 for the
  // first three orbitals, which have 3 angles.
  std::vector<double> A(kRingF, kRingF + 21), V(36), e(6);
  diagm(A.data(), V.data(), e.data(), 6);
  std::vector<double> C(V.begin(), V.begin() + 18);
  const BondPenalty p = {1.0, 1.0, 1.0, 0.1};
  testing::internal::CaptureStdout();
  const int status = qm_t_fCboo_opt1(nullptr, C.data(), kRingOffsets, kRingAtoms, 3, 0, p, 1e-8, 200);
  const std::string out = testing::internal::GetCapturedStdout();
  // A step formed as 0 / 0 would show in the printed log as nan, even if later iterations hid it.
  EXPECT_EQ(out.find("nan"), std::string::npos);
  ASSERT_EQ(status, 0) << out.substr(0, 3000);
  double E;
  std::vector<double> g(3);
  qm_t_fCboo(&E, g.data(), nullptr, C.data(), kRingOffsets, kRingAtoms, 3, 0, p);
  for (double x : g) EXPECT_LT(std::fabs(x), 1e-8);
}

TEST(QmBondRotations, PrintedCheckAgrees) {
  arena();
  const Set s;
  testing::internal::CaptureStdout();
  qm_t_fCboo_test(s.F.data(), s.C.data(), kOffsets, kAtoms, kM, 2, kSmooth);
  const std::string out = testing::internal::GetCapturedStdout();
  // The groups are the kind of line, the value and the number in parentheses, which is held to be
  // a small difference. A nan does not match the digits, so it shows up as a missing line in the
  // count.
  const std::regex line(R"((g|h)\( *\d+\) = +(-?\d+\.\d+) \( *(-?\d+\.\d+)\))");
  int count = 0;
  for (auto m = std::sregex_iterator(out.begin(), out.end(), line); m != std::sregex_iterator(); ++m, ++count) {
    const double v = std::fabs(std::stod((*m)[2])), d = std::fabs(std::stod((*m)[3]));
    // The bound is relative above 1 and absolute below: a g line with value 5 may differ by 5e-7,
    // one with value 0.01 by 1e-7.
    EXPECT_LT(d, ((*m)[1] == "g" ? 1e-7 : 1e-4) * std::max(1.0, v)) << (*m)[0];
  }
  // Six g and six h lines are expected; without this count a changed print format would match
  // nothing and the loop would pass unchecked.
  EXPECT_EQ(count, 2 * kLen);
}

}  // namespace
}  // namespace qv::bond_rotations_test
