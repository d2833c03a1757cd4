// Rotation-space kernels of the one-matrix models against the rotation
// space's building blocks and identities: the pair gradient is the
// projection, the coefficient-gradient part is the derivative along the
// coefficient changes DCx gives, whose densities are the response pair;
// the first-order rotation of a closed shell is the uncoupled mixing; the
// gradient change without W is the mode-0 Fock-block term, and with every
// input the mixed second derivative of its functional under exp rotations.
#include "models/qm/single_process/fock_diagonal_rotations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "models/qm/single_process/response_solver.hpp"
#include "models/qm/single_process/rotation_space.hpp"
#include "runtime/arena.hpp"

namespace qv::fock_diagonal_rotations_test {
namespace {

using Vec = std::vector<double>;
constexpr int kN = 6;
constexpr int kP = kN * (kN + 1) / 2;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

Vec orbitals(std::mt19937& g) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec C(kN * kN);
  for (double& x : C) x = u(g);
  for (int k = 0; k < kN; ++k) {
    for (int j = 0; j < k; ++j) {
      double d = 0.0;
      for (int i = 0; i < kN; ++i) d += C[i + kN * k] * C[i + kN * j];
      for (int i = 0; i < kN; ++i) C[i + kN * k] -= d * C[i + kN * j];
    }
    double r = 0.0;
    for (int i = 0; i < kN; ++i) r += C[i + kN * k] * C[i + kN * k];
    for (int i = 0; i < kN; ++i) C[i + kN * k] /= std::sqrt(r);
  }
  return C;
}

Vec random(std::mt19937& g, int64_t m) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec v(m);
  for (double& x : v) x = u(g);
  return v;
}

struct Case {
  int na, nb;
};
const Case kCases[] = {{3, 3}, {4, 2}, {6, 3}, {2, 0}};

TEST(QmFockDiagonalRotations, GradientsAndDensitiesAgainstTheBuildingBlocks) {
  arena();
  std::mt19937 g(41);
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.na << "," << c.nb);
    const VoSpace s = qm_vo_space(kN, c.na, c.nb, 1);
    const Vec C = orbitals(g), A = random(g, kP), B = random(g, kP), W = random(g, kN * kN), x = random(g, s.nrot);
    Vec y(s.nrot, 0.0), q(s.nrot, 0.0);
    qm_FYx_1p(y.data(), A.data(), B.data(), nullptr, C.data(), c.na, c.nb, kN, 1);
    qm_vo_project(q.data(), A.data(), c.na != c.nb ? B.data() : nullptr, C.data(), s);
    for (int64_t i = 0; i < s.nrot; ++i) EXPECT_NEAR(y[i], q[i], 1e-13) << i;
    // W: the gradient along x is sum_p W_p . c_p'(x).
    Vec yw(s.nrot, 0.0), Cx(kN * kN), Px(kP, 0.0), Psx(kP, 0.0), dP(kP), dDs(kP);
    qm_FYx_1p(yw.data(), nullptr, nullptr, W.data(), C.data(), c.na, c.nb, kN, 1);
    qm_DCx_1p(Px.data(), Psx.data(), Cx.data(), x.data(), C.data(), c.na, c.nb, kN, 1);
    double lhs = 0, rhs = 0;
    for (int64_t i = 0; i < s.nrot; ++i) lhs += yw[i] * x[i];
    for (int i = 0; i < kN * kN; ++i) rhs += W[i] * Cx[i];
    EXPECT_NEAR(lhs, rhs, 1e-12);
    qm_vo_density(dP.data(), dDs.data(), x.data(), C.data(), s);
    for (int p = 0; p < kP; ++p) {
      EXPECT_NEAR(Px[p], dP[p], 1e-13);
      EXPECT_NEAR(Psx[p], dDs[p], 1e-13);
    }
    // Without W the gradient change is the mode-0 Fock-block term.
    Vec h(s.nrot, 0.0), f(s.nrot, 0.0), Fmo(2 * kN * kN);
    qm_FYxx_1p(h.data(), x.data(), A.data(), B.data(), nullptr, C.data(), c.na, c.nb, kN, 1, 1);
    qm_vo_fock_mo(Fmo.data(), A.data(), B.data(), C.data(), s);
    qm_vo_fock_terms(f.data(), x.data(), Fmo.data(), nullptr, s, 0);
    for (int64_t i = 0; i < s.nrot; ++i) EXPECT_NEAR(h[i], f[i], 1e-12) << i;
    // Nothing for K = 0.
    Vec z(s.nrot + 1, 3.0);
    qm_FYx_1p(z.data(), A.data(), B.data(), W.data(), C.data(), c.na, c.nb, kN, 0);
    qm_FYxx_1p(z.data(), x.data(), A.data(), B.data(), W.data(), C.data(), c.na, c.nb, kN, 1, 0);
    qm_FYxx_1p(z.data(), x.data(), A.data(), B.data(), W.data(), C.data(), c.na, c.nb, kN, 0, 1);
    for (double v : z) EXPECT_EQ(v, 3.0);
  }
}

TEST(QmFockDiagonalRotations, ClosedShellRotationIsTheUncoupledMixing) {
  arena();
  std::mt19937 g(42);
  const Vec C = orbitals(g), A = random(g, kP);
  const double e[kN] = {-1.0, -0.7, -0.3, 0.4, 0.9, 1.6};
  const VoSpace s = qm_vo_space(kN, 3, 3, 1);
  Vec y(s.nrot, 0.0), x(s.nrot);
  qm_FYx_1p(y.data(), A.data(), nullptr, nullptr, C.data(), 3, 3, kN, 1);
  qm_XF_1p(x.data(), y.data(), e, 3, 3, kN, 1);
  for (int i = 0; i < 3; ++i)
    for (int a = 3; a < kN; ++a) {
      double Aai = 0;
      for (int p = 0; p < kN; ++p)
        for (int q = 0; q < kN; ++q)
          Aai += C[a * kN + p] * A[p >= q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p] * C[i * kN + q];
      EXPECT_NEAR(x[i * 3 + (a - 3)], -Aai / (e[a] - e[i]), 1e-13);
    }
}

// Equal orbital energies across a block boundary (the degenerate open and
// virtual orbitals of a radical) leave that rotation at zero and are
// counted in one line; every other rotation is the quotient.
TEST(QmFockDiagonalRotations, EqualEnergiesAreSkipped) {
  // 2 closed, 1 open, 3 virtual; the open orbital and the first virtual
  // share their energy.
  const double e[kN] = {-1.0, -0.5, 0.25, 0.25, 0.75, 1.0};
  const VoSpace s = qm_vo_space(kN, 3, 2, 1);
  Vec Y(s.nrot, 1.0), X(s.nrot, 7.0);
  testing::internal::CaptureStdout();
  qm_XF_1p(X.data(), Y.data(), e, 3, 2, kN, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, " qm_XF_1p: 1 rotations between orbitals of equal energies skipped\n");
  // vs block (open to virtual) after sc (2 x 1) and vc (2 x 3).
  const int64_t vs = 2 * 1 + 2 * 3;
  EXPECT_EQ(X[vs], 0.0);
  EXPECT_DOUBLE_EQ(X[vs + 1], -1.0 / 0.5);
  EXPECT_DOUBLE_EQ(X[0], -1.0 / 1.25);          // closed 0 to open
  EXPECT_DOUBLE_EQ(X[2], -0.5 / (0.25 + 1.0));  // closed 0 to the first virtual
  for (double x : X) EXPECT_TRUE(std::isfinite(x));
}

// The orbitals C exp(K(X)) by the series of the generator DCx applies.
Vec rotated(const Vec& C, const Vec& X, int na, int nb) {
  Vec R(C), T(C), U(kN * kN);
  for (int k = 1; k <= 30; ++k) {
    qm_DCx_1p(nullptr, nullptr, U.data(), X.data(), T.data(), na, nb, kN, 1);
    for (int i = 0; i < kN * kN; ++i) T[i] = U[i] / k, R[i] += T[i];
  }
  return R;
}

// Half of tr(A P) + tr(B Ds) + 2 W . C at the orbitals C of the restricted
// open-shell filling.
double functional(const Vec& C, const Vec& A, const Vec& B, const Vec& W, int na, int nb) {
  const int nc = std::min(na, nb), no = std::max(na, nb);
  double t = 0.0;
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kN; ++j) {
      double p = 0.0, d = 0.0;
      for (int o = 0; o < no; ++o) {
        const double cc = C[i + kN * o] * C[j + kN * o];
        p += o < nc ? 2.0 * cc : cc;
        if (o >= nc) d += cc;
      }
      const int hi = std::max(i, j), lo = std::min(i, j);
      const int64_t q = hi * (hi + 1) / 2 + lo;
      t += 0.5 * (A[q] * p + B[q] * d);
    }
  for (int i = 0; i < kN * kN; ++i) t += W[i] * C[i];
  return t;
}

TEST(QmFockDiagonalRotations, GradientChangeIsTheMixedSecondDerivativeUnderExpRotations) {
  arena();
  std::mt19937 g(43);
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.na << "," << c.nb);
    const VoSpace s = qm_vo_space(kN, c.na, c.nb, 1);
    const Vec C = orbitals(g), A = random(g, kP), B = random(g, kP), W = random(g, kN * kN);
    const Vec x = random(g, s.nrot), y = random(g, s.nrot);
    Vec h(s.nrot, 0.0);
    qm_FYxx_1p(h.data(), x.data(), A.data(), c.na != c.nb ? B.data() : nullptr, W.data(), C.data(), c.na, c.nb, kN, 1,
               1);
    double lhs = 0.0;
    for (int64_t i = 0; i < s.nrot; ++i) lhs += h[i] * y[i];
    const Vec Bz(kP, 0.0);
    const Vec& Bu = c.na != c.nb ? B : Bz;
    auto f = [&](double a, double b) {
      Vec X(s.nrot);
      for (int64_t i = 0; i < s.nrot; ++i) X[i] = a * x[i] + b * y[i];
      return functional(rotated(C, X, c.na, c.nb), A, Bu, W, c.na, c.nb);
    };
    // Mixed central differences, the step error taken out (Richardson).
    auto mixed = [&f](double e) { return (f(e, e) - f(e, -e) - f(-e, e) + f(-e, -e)) / (4 * e * e); };
    const double num = (4.0 * mixed(5e-4) - mixed(1e-3)) / 3.0;
    EXPECT_NEAR(lhs, num, 1e-8 * (1.0 + std::abs(num)));
  }
}

}  // namespace
}  // namespace qv::fock_diagonal_rotations_test
