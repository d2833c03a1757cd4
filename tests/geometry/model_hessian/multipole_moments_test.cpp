// Moments, translations and local expansions against their definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/model_hessian/multipole_moments.hpp"
#include "geometry/model_hessian/multipole_tensors.hpp"
#include "integrals/shell_pairs/monomial_tables.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

class Moments : public ::testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, 8u << 20, 0);
    T.resize(3 * mm_ncomp(kP));
    nlxyz(T.data(), kP);
  }
  static constexpr int kP = 6;
  std::vector<int32_t> T;
  double fact(int k) const { return k <= 1 ? 1.0 : k * fact(k - 1); }
  double mono(const double* d, int c) const {
    return std::pow(d[0], T[3 * c]) * std::pow(d[1], T[3 * c + 1]) * std::pow(d[2], T[3 * c + 2]) /
           (fact(T[3 * c]) * fact(T[3 * c + 1]) * fact(T[3 * c + 2]));
  }
};

TEST_F(Moments, OneChargeAndItsTranslation) {
  const int nc = mm_ncomp(kP);
  const double C[3] = {0.4, -0.2, 0.9}, d[3] = {0.3, 0.5, -0.7};
  const double X[3] = {C[0] + d[0], C[1] + d[1], C[2] + d[2]}, q = 1.5;
  std::vector<double> M(nc), Mc(nc);
  mm_qnxyz(M.data(), T.data(), &q, X, C, kP, 1);
  for (int c = 0; c < nc; ++c) EXPECT_NEAR(M[c], q * mono(d, c), 1e-15);
  // A charge at X has only M_000 about X; moved to C (d = X - C) it is the set above.
  mm_qnxyz(Mc.data(), T.data(), &q, X, X, kP, 1);
  for (int c = 1; c < nc; ++c) EXPECT_EQ(Mc[c], 0.0);
  mm_qoxyz(Mc.data(), d, T.data(), kP, 1);
  for (int c = 0; c < nc; ++c) EXPECT_NEAR(Mc[c], M[c], 1e-15);
  // A zero shift changes nothing; there and back gives the set again.
  const std::vector<double> keep = M;
  const double zero[3] = {0, 0, 0}, back[3] = {-d[0], -d[1], -d[2]};
  mm_qoxyz(M.data(), zero, T.data(), kP, 1);
  EXPECT_EQ(M, keep);
  mm_qoxyz(M.data(), zero, T.data(), kP, -1);
  EXPECT_EQ(M, keep);
  mm_qoxyz(M.data(), d, T.data(), kP, 1);
  mm_qoxyz(M.data(), back, T.data(), kP, 1);
  for (int c = 0; c < nc; ++c) EXPECT_NEAR(M[c], keep[c], 1e-13);
}

// A local expansion is a polynomial of degree <= p; moved to C + d its
// coefficients are the polynomial's derivatives there, and the gradient at
// charges is the polynomial's gradient.
TEST_F(Moments, LocalExpansionIsAPolynomial) {
  const int nc = mm_ncomp(kP);
  std::vector<double> V(nc), Vd(nc);
  for (int c = 0; c < nc; ++c) V[c] = std::sin(1.1 * c + 0.3);
  const double C[3] = {0, 0, 0}, d[3] = {0.3, -0.4, 0.2};
  auto phi = [&](const double* x) {
    double s = 0;
    for (int c = 0; c < nc; ++c) s += V[c] * mono(x, c);
    return s;
  };
  Vd = V;
  mm_qoxyz(Vd.data(), d, T.data(), kP, -1);
  // phi(C + d + y) = sum Vd_c y^c / c!
  const double y[3] = {0.1, 0.2, -0.15};
  const double xy[3] = {d[0] + y[0], d[1] + y[1], d[2] + y[2]};
  double s = 0;
  for (int c = 0; c < nc; ++c) s += Vd[c] * mono(y, c);
  EXPECT_NEAR(s, phi(xy), 1e-13);
  // Gradient at two charges.
  const double X[6] = {0.2, 0.1, -0.3, -0.5, 0.4, 0.25}, q[2] = {2.0, -0.5};
  double G[6] = {};
  mm_q1nxyz(G, V.data(), T.data(), q, X, C, kP, 2);
  const double h = 1e-5;
  for (int k = 0; k < 2; ++k)
    for (int s2 = 0; s2 < 3; ++s2) {
      double p[3] = {X[3 * k], X[3 * k + 1], X[3 * k + 2]}, m[3] = {p[0], p[1], p[2]};
      p[s2] += h;
      m[s2] -= h;
      EXPECT_NEAR(G[3 * k + s2], q[k] * (phi(p) - phi(m)) / (2 * h), 1e-8);
    }
  // Order 0: nothing.
  double G0[6] = {};
  mm_q1nxyz(G0, V.data(), T.data(), q, X, C, 0, 2);
  for (double g : G0) EXPECT_EQ(g, 0.0);
}

TEST_F(Moments, ParitiesAndPairedSets) {
  const int n = 4, nc = mm_ncomp(n);
  std::vector<double> A(nc), B(nc), A2(nc, 0.0), B2(nc, 0.0), Z(2 * nc);
  for (int c = 0; c < nc; ++c) A[c] = 1 + c, B[c] = -2.0 * c;
  std::vector<double> Q = A;
  mm_xyzneg(Q.data(), n);
  for (int c = 0; c < nc; ++c) {
    const int deg = T[3 * c] + T[3 * c + 1] + T[3 * c + 2];
    EXPECT_EQ(Q[c], deg % 2 ? -A[c] : A[c]);
  }
  mm_xyzneg(Q.data(), n);
  EXPECT_EQ(Q, A);
  mm_d2xyz(Z.data(), A.data(), B.data(), n);
  mm_v2xyz(Z.data(), A2.data(), B2.data(), n);
  for (int c = 0; c < nc; ++c) {
    const int deg = T[3 * c] + T[3 * c + 1] + T[3 * c + 2];
    EXPECT_EQ(A2[c], deg % 2 ? -A[c] : A[c]);
    EXPECT_EQ(B2[c], deg % 2 ? -B[c] : B[c]);
  }
}

}  // namespace
}  // namespace qv
