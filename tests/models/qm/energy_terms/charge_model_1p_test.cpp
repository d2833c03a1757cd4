// The charge model on methane: the bonded atoms at the "rb" distances, the
// depth-1 signatures and their "k" values, the populations summing to the
// environment values, the weights W against differences of X^T q along
// pair perturbations of A (which keep its rows summing to zero), and the
// contracted gradient against differences of sum W A.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "models/qm/energy_terms/charge_model_1p.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/qm_parameter_fixture.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

class QmChargeModel : public test::QmParameters {
 protected:
  char* read(const std::string& text) {
    const std::string path = write("c.qm", text);
    FILE* f = std::fopen(path.c_str(), "r");
    char* b = nullptr;
    testing::internal::CaptureStdout();
    qm_input(&b, f, "qmdata", 0);
    testing::internal::GetCapturedStdout();
    std::fclose(f);
    return b;
  }
};

constexpr const char* kSet = R"($qmdata
m 1 0 0 0
n 1 0 0 1
n 6 1 1 2 2
l 1 2 7
r0 1 3.0
r0 6 3.0
ra 1 1.7
ra 6 2.6
rb 1 1 0.0
una 1 -0.3 0.8
una 6 0.2 1.1
asdb 1 0.9 1.2
asdb 6 1.1 0.8
sdb 1 1 a** 0.5 0 0 1.0
sdb 1 6 a* 0.6 0 0 0.9
sdb 6 6 0.7 0 0 1.1
k 1 0.3 1  6 1 1 0 0
k 6 -0.4 4  1 1 1 0 0  1 1 1 0 0  1 1 1 0 0  1 1 1 0 0
$end
)";

const int32_t kZ[5] = {6, 1, 1, 1, 1};
const double kX[15] = {0, 0, 0, 1.2, 1.2, 1.2, -1.2, -1.2, 1.2, -1.2, 1.2, -1.2, 1.25, -1.2, -1.2};

TEST_F(QmChargeModel, SignaturesValuesAndPopulations) {
  char* b = read(kSet);
  int32_t B[25];
  qm_kbnn_1p(B, kX, kZ, b, 5);
  for (int h = 1; h < 5; ++h) {
    EXPECT_EQ(B[h], 1);  // C-H at 2.08 bohr, below (1.7 + 2.6) / 2
    for (int h2 = 1; h2 < 5; ++h2) EXPECT_EQ(B[5 * h + h2], 0);  // "rb" 0 for H-H
  }
  int32_t rows[30];
  EXPECT_EQ(qm_ckbnn(rows, kZ, B, 0, 5, 1), 5);
  const int32_t own[5] = {0, 6, 0, 0, 4}, h[5] = {1, 1, 1, 0, 0};
  EXPECT_EQ(qm_ckb_cmp(rows, own), 0);
  EXPECT_EQ(qm_ckb_cmp(rows + 5, h), 0);
  EXPECT_EQ(rows[25], -1);
  EXPECT_EQ(qm_ckb_cmpn(rows, rows), 0);
  double k[5];
  testing::internal::CaptureStdout();
  qm_qkbnn_1p(k, kZ, B, b, 5);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(k[0], -0.4);
  for (int a = 1; a < 5; ++a) EXPECT_EQ(k[a], 0.3);
  double u[5], d[5], A[15], q[5];
  qm_u0d_1p(u, d, kZ, b, 5);
  qm_An_1p(A, kX, kZ, b, 5);
  qm_qA_1p(q, k, u, d, A, 5, 0.4);
  double sq = 0, sk = 0;
  for (int a = 0; a < 5; ++a) {
    sq += q[a];
    sk += k[a];
  }
  EXPECT_NEAR(sq, sk, 1e-12);
  EXPECT_GT(std::fabs(q[0] - k[0]), 1e-4);
  // One atom: q = k.
  double a1 = 0, q1;
  qm_qA_1p(&q1, k, u, d, &a1, 1, 0.4);
  EXPECT_EQ(q1, k[0]);
  arena_free(b);
}

TEST_F(QmChargeModel, WeightsAndGradient) {
  char* b = read(kSet);
  int32_t B[25];
  qm_kbnn_1p(B, kX, kZ, b, 5);
  double k[5], u[5], d[5], A[15], W[15];
  testing::internal::CaptureStdout();
  qm_qkbnn_1p(k, kZ, B, b, 5);
  testing::internal::GetCapturedStdout();
  qm_u0d_1p(u, d, kZ, b, 5);
  qm_An_1p(A, kX, kZ, b, 5);
  const double X[5] = {0.7, -0.2, 0.4, 0.1, -0.5};
  // sd 0: M = A D A is positive on the range of A, where M+ is its inverse and
  // W the exact derivative (with negative eigenvalues M+ takes |lambda|).
  qm_uA_1p(W, X, k, u, d, A, 0.0, 5);
  auto P = [](int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; };
  auto f = [&](const double* Am) {
    double q[5], s = 0;
    qm_qA_1p(q, k, u, d, Am, 5, 0.0);
    for (int a = 0; a < 5; ++a) s += X[a] * q[a];
    return s;
  };
  for (int i = 1; i < 5; ++i)
    for (int j = 0; j < i; ++j) {
      double Ap[15], Am[15];
      for (int e = 0; e < 15; ++e) Ap[e] = Am[e] = A[e];
      for (int s = -1; s <= 1; s += 2) {
        double* M = s > 0 ? Ap : Am;
        M[P(i, j)] += s * 1e-5;
        M[P(i, i)] -= s * 1e-5;
        M[P(j, j)] -= s * 1e-5;
      }
      const double w = 2 * W[P(i, j)] - W[P(i, i)] - W[P(j, j)];
      EXPECT_NEAR(w, (f(Ap) - f(Am)) / 2e-5, 1e-6) << i << j;
    }
  std::vector<double> g(15, 0.0);
  qm_AxWn_1p(g.data(), W, kX, kZ, b, 5);
  for (int p = 0; p < 15; ++p) {
    double xp[15], xm[15];
    for (int q = 0; q < 15; ++q) xp[q] = xm[q] = kX[q];
    xp[p] += 1e-4;
    xm[p] -= 1e-4;
    double Ap[15], Am[15];
    qm_An_1p(Ap, xp, kZ, b, 5);
    qm_An_1p(Am, xm, kZ, b, 5);
    double e = 0;
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 5; ++c) e += W[P(r, c)] * (Ap[P(r, c)] - Am[P(r, c)]) / 2e-4;
    EXPECT_NEAR(g[p], e, 1e-8) << p;
  }
  arena_free(b);
}

}  // namespace
}  // namespace qv
