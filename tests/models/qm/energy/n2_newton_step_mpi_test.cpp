// The QM_N2 Newton step over 1, 2 and 3 processes: the model operator and
// the preconditioned conjugate gradients equal the same steps on dense
// matrices kept on the d list (switching zone included); one step is the
// preconditioned steepest-descent step of exact model length; a tolerance
// above the first residual ends the solve after one step; enough steps
// solve the model equation; truncated at a negative model curvature, the
// solve stays a descent direction.
#include "models/qm/energy/n2/n2_newton_step.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "n2_dense.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using test::dvec;

class QmN2NewtonStepMpi : public test::QmN2Dense {
 protected:
  dvec P, A1, A2, Z, G;
  void make_model() {
    build(11, 6.7, 1.0);
    P = random_on(s.d, 3, 0.2);
    A1 = random_on(s.d, 5, 0.2);
    A2 = random_on(s.dd, 7, 0.1, 1.5);  // a positive model
    Z = random_on(s.d, 9, 0.2, 0.0);
    for (double& z : Z) z = z != 0.0 ? 0.8 + z : 0.0;
    G = random_on(s.d, 13, 1.0);
  }
  // The dense model operator.
  dvec H(const dvec& Y, double b) const {
    const int N = s.N;
    dvec Yt = Y, R(Y.size());
    for (int p = 0; p < N; ++p)
      for (int q = 0; q < N; ++q) {
        double k, m;
        cut(p, q, &k, &m);
        Yt[p * N + q] *= k;
      }
    const dvec a = mul(mul(A1, Yt), P), c = mul(mul(P, Yt), A1), d = mul(A2, Yt), e = mul(Yt, A2);
    for (size_t x = 0; x < R.size(); ++x) R[x] = a[x] + c[x] + d[x] + e[x];
    R = mask(s.d, R);
    for (int p = 0; p < N; ++p)
      for (int q = 0; q < N; ++q) {
        double k, m;
        cut(p, q, &k, &m);
        R[p * N + q] = k * R[p * N + q] + b * m * Y[p * N + q];
      }
    return R;
  }
  static double dot(const dvec& a, const dvec& b) {
    double t = 0;
    for (size_t x = 0; x < a.size(); ++x) t += a[x] * b[x];
    return t;
  }
};

TEST_F(QmN2NewtonStepMpi, StepsEqualTheDenseConjugateGradients) {
  make_model();
  const double b = 0.9;
  for (int steps : {1, 4}) {
    SparseBlockMatrix* mX = lay(s.d_lower, nullptr);
    SparseBlockMatrix* mG = lay(s.d_lower, &G);
    SparseBlockMatrix* mP = lay(s.d_lower, &P);
    SparseBlockMatrix* mA1 = lay(s.d_lower, &A1);
    SparseBlockMatrix* mA2 = lay(s.dd_lower, &A2);
    SparseBlockMatrix* mZ = lay(s.d_lower, &Z);
    if (master) testing::internal::CaptureStdout();
    qm_n2_X(mX, mG, mP, mA1, mA2, mZ, xyz.data(), s, b, 0.0, steps);
    const std::string out = master ? testing::internal::GetCapturedStdout() : std::string();
    dvec X(G.size(), 0.0), r = G, d, dp, Hd;
    double s2 = 0;
    for (int k = 0; k < steps; ++k) {
      dvec z(r.size());
      for (size_t x = 0; x < r.size(); ++x) z[x] = Z[x] * r[x];
      d = z;
      if (k > 0) {
        const double c = -dot(z, Hd) / s2;
        for (size_t x = 0; x < r.size(); ++x) d[x] += c * dp[x];
      }
      Hd = H(d, b);
      s2 = dot(d, Hd);
      const double a = -dot(d, r) / s2;
      for (size_t x = 0; x < r.size(); ++x) X[x] += a * d[x], r[x] += a * Hd[x];
      dp = d;
    }
    EXPECT_LT(diff(mX, X), 1e-12) << steps;
    if (master) {
      int lines = 0;
      for (size_t at = out.find("cx="); at != std::string::npos; at = out.find("cx=", at + 1)) ++lines;
      EXPECT_EQ(lines, steps) << out;
    }
    arena_free(mX);
  }
}

TEST_F(QmN2NewtonStepMpi, ToleranceAndConvergence) {
  make_model();
  const double b = 0.9;
  double gmax = 0;
  for (double g : G) gmax = std::fmax(gmax, std::fabs(g));
  struct Case {
    double t;
    int steps;
  };
  for (const Case& c : {Case{gmax, 16}, Case{1e-11, 200}}) {
    SparseBlockMatrix* mX = lay(s.d_lower, nullptr);
    SparseBlockMatrix* mG = lay(s.d_lower, &G);
    SparseBlockMatrix* mP = lay(s.d_lower, &P);
    SparseBlockMatrix* mA1 = lay(s.d_lower, &A1);
    SparseBlockMatrix* mA2 = lay(s.dd_lower, &A2);
    SparseBlockMatrix* mZ = lay(s.d_lower, &Z);
    if (master) testing::internal::CaptureStdout();
    qm_n2_X(mX, mG, mP, mA1, mA2, mZ, xyz.data(), s, b, c.t, c.steps);
    const std::string out = master ? testing::internal::GetCapturedStdout() : std::string();
    if (c.steps == 16) {
      if (master) {
        EXPECT_EQ(out.find("cx=", out.find("cx=") + 1), std::string::npos) << out;
      }
    } else {
      // H(X) = -G on the d list, X gathered here from every process.
      const int N = s.N;
      dvec X(G.size(), 0.0);
      for (int i = 0; i < s.n; ++i)
        for (int e = mX->row_start[i]; e < mX->row_start[i + 1]; ++e) {
          const int k = mX->col_list[e], w = s.off0[k + 1] - s.off0[k];
          for (int p = s.off0[i]; p < s.off0[i + 1]; ++p)
            for (int q = s.off0[k]; q < s.off0[k + 1]; ++q)
              X[p * N + q] = X[q * N + p] = mX->table[e][(p - s.off0[i]) * w + q - s.off0[k]];
        }
      mpi_message(X.data(), static_cast<int64_t>(X.size()), kMsgDouble, 0, '+');
      mpi_message(X.data(), static_cast<int64_t>(X.size()), kMsgDouble, 0, 'b');
      const dvec HX = H(X, b);
      double worst = 0;
      for (size_t x = 0; x < G.size(); ++x) worst = std::fmax(worst, std::fabs(HX[x] + G[x]));
      EXPECT_LT(worst, 1e-9);
    }
    arena_free(mX);
  }
}

// Truncated at the first direction of no positive model curvature: the
// same steps as the dense conjugate gradients that stop there, and a
// descent direction, tr(X G) < 0; on a positive model the full solve; on a
// negative one the first direction, X = -Z G. Rows: the shift of A2's
// diagonal (1.5 positive, 0 indefinite, -3 negative).
TEST_F(QmN2NewtonStepMpi, TruncatedAtNegativeCurvatureStaysDownhill) {
  const double b = 0.9;
  for (double shift : {1.5, 0.0, -3.0}) {
    make_model();
    A2 = random_on(s.dd, 7, 0.1, shift);
    SparseBlockMatrix* mX = lay(s.d_lower, nullptr);
    SparseBlockMatrix* mG = lay(s.d_lower, &G);
    SparseBlockMatrix* mP = lay(s.d_lower, &P);
    SparseBlockMatrix* mA1 = lay(s.d_lower, &A1);
    SparseBlockMatrix* mA2 = lay(s.dd_lower, &A2);
    SparseBlockMatrix* mZ = lay(s.d_lower, &Z);
    const int steps = 12;
    if (master) testing::internal::CaptureStdout();
    qm_n2_X(mX, mG, mP, mA1, mA2, mZ, xyz.data(), s, b, 0.0, steps, nullptr, true);
    if (master) testing::internal::GetCapturedStdout();
    dvec X(G.size(), 0.0), r = G, d, dp, Hd;
    double s2 = 0;
    int taken = 0;
    for (int k = 0; k < steps; ++k) {
      dvec z(r.size());
      for (size_t x = 0; x < r.size(); ++x) z[x] = Z[x] * r[x];
      d = z;
      if (k > 0) {
        const double c = -dot(z, Hd) / s2;
        for (size_t x = 0; x < r.size(); ++x) d[x] += c * dp[x];
      }
      Hd = H(d, b);
      if (!(dot(d, Hd) > 0.0)) {
        if (k == 0)
          for (size_t x = 0; x < r.size(); ++x) X[x] = -d[x];
        break;
      }
      s2 = dot(d, Hd);
      const double a = -dot(d, r) / s2;
      for (size_t x = 0; x < r.size(); ++x) X[x] += a * d[x], r[x] += a * Hd[x];
      dp = d;
      ++taken;
    }
    const int expected = shift > 0 ? steps : shift < 0 ? 0 : -1;
    if (expected >= 0) {
      EXPECT_EQ(taken, expected) << shift;
    } else {
      EXPECT_TRUE(taken > 0 && taken < steps) << taken;
    }
    double xmax = 0;
    for (double x : X) xmax = std::fmax(xmax, std::fabs(x));
    EXPECT_LT(diff(mX, X), 1e-12 * xmax) << shift;
    EXPECT_LT(dot(X, G), -1e-3 * std::sqrt(dot(X, X) * dot(G, G))) << shift;
    arena_free(mX);
  }
}

}  // namespace
}  // namespace qv
