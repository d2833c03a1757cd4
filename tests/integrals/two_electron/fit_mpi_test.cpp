// The fit-metric drivers inside a real process group (ctest runs it with 1,
// 2 and 3 processes; four atoms, so three processes need a second pass of
// VbbxDNN's row sends). References: the Obara-Saika metric times X, the
// gradient of x^T V x through D = x x^T and through X = Y = x, the
// derivative vectors contracted with Y against that gradient, the Hessian
// against central differences of the gradient. Collective calls are
// unconditional; checks on the master.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "integrals/two_electron/fit_metric.hpp"
#include "support/atomic_support.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

class FitMetricMpi : public TwoElectron {
 protected:
  BasisBlock* at(std::vector<double> xyz) {
    xyz_.push_back(std::move(xyz));
    return staged_basis({{staged_shell(0, {2.1}, {1.0}), staged_shell(1, {0.8}, {1.0}), staged_shell(2, {0.6}, {1.0})},
                         {staged_shell(0, {0.5}, {1.0}), staged_shell(1, {1.3, 0.4}, {0.6, 0.5})},
                         {staged_shell(0, {0.9}, {1.0}), staged_shell(2, {1.0}, {1.0})},
                         {staged_shell(0, {1.4}, {1.0}), staged_shell(0, {0.3}, {1.0})}},
                        xyz_.back().data());
  }
  std::vector<std::vector<double>> xyz_;
};

const std::vector<double> kXyz = {0.1, -0.2, 0.3, 1.9, 0.4, -0.5, -0.6, 1.7, 1.2, 0.8, -1.4, -0.9};

std::vector<double> vector_of(int64_t n, double phase) {
  std::vector<double> x(n);
  for (int64_t i = 0; i < n; ++i) x[i] = std::cos(0.9 * i + phase) - 0.1;
  return x;
}

TEST_F(FitMetricMpi, DriversAgreeWithTheReferenceAndEachOther) {
  const BasisBlock* b = at(kXyz);
  const int64_t N = b->nbf, n3 = 12;
  std::vector<double> V(tri(N), 0.0);
  VbbNN(V.data(), b, 0, 0.0);
  // Inputs are needed on the master only.
  std::vector<double> X = master ? vector_of(2 * N, 0.4) : std::vector<double>(2 * N, 0.0);
  std::vector<double> Y = master ? vector_of(2 * N, 1.1) : std::vector<double>(2 * N, 0.0);
  std::vector<double> VX(2 * N, 0.0);
  VbbDN(b, X.data(), VX.data(), 2);
  std::vector<double> x(X.begin(), X.begin() + N), D(tri(N));
  for (int64_t m = 0; m < N; ++m)
    for (int64_t n = 0; n <= m; ++n) D[tri(m) + n] = x[m] * x[n];
  std::vector<double> gd(n3, 0.0), gx(n3, 0.0), g(n3, 0.0), O(2 * n3 * N, 0.0), H(tri(n3), 0.0);
  VbbxDNN(gd.data(), D.data(), b, 0, 0.0);
  VbbxDDN(gx.data(), x.data(), x.data(), b, 1, 0.0);
  VbbxDDN(g.data(), X.data(), Y.data(), b, 2, 0.0);
  VbbxDN(O.data(), X.data(), b, 2, 0.0);
  VbbxyDDN(H.data(), X.data(), Y.data(), b, 2);
  const double h = 1e-4;
  std::vector<double> fd(n3 * n3);
  for (int q = 0; q < n3; ++q) {
    std::vector<double> up = kXyz, down = kXyz;
    up[q] += h;
    down[q] -= h;
    std::vector<double> gp(n3, 0.0), gm(n3, 0.0);
    VbbxDDN(gp.data(), X.data(), Y.data(), at(up), 2, 0.0);
    VbbxDDN(gm.data(), X.data(), Y.data(), at(down), 2, 0.0);
    for (int p = 0; p < n3; ++p) fd[p * n3 + q] = (gp[p] - gm[p]) / (2 * h);
  }
  if (!master) return;
  const std::vector<double> R = [&] {
    std::vector<double> r(N * N);
    for (int64_t m = 0; m < N; ++m)
      for (int64_t n = 0; n < N; ++n) r[m * N + n] = V[m >= n ? tri(m) + n : tri(n) + m];
    return r;
  }();
  for (int c = 0; c < 2; ++c)
    for (int64_t m = 0; m < N; ++m) {
      double want = 0.0;
      for (int64_t n = 0; n < N; ++n) want += R[m * N + n] * X[c * N + n];
      EXPECT_NEAR(VX[c * N + m], want, 1e-12);
    }
  for (int q = 0; q < n3; ++q) {
    EXPECT_NEAR(gd[q], gx[q], 1e-12) << q;
    double contracted = 0.0;
    for (int c = 0; c < 2; ++c)
      for (int64_t m = 0; m < N; ++m) contracted += Y[c * N + m] * O[(c * n3 + q) * N + m];
    // G_q = sum_c Y_c . (dV/dR_q X_c).
    EXPECT_NEAR(contracted, g[q], 1e-10) << q;
    for (int p = 0; p < n3; ++p) EXPECT_NEAR(H[p >= q ? tri(p) + q : tri(q) + p], fd[p * n3 + q], 1e-6) << p << " " << q;
  }
}

}  // namespace
}  // namespace qv
