// Givens-angle matrices against independent references: orthogonality and
// the closed form of one pair; angles recovered from the matrix they build
// and matrices rebuilt from recovered angles; the directional derivative,
// the gradient of the linear functional and its derivative against
// five-point differences; the zero-angle forms against the general ones at
// zero; the label selections on hand-made labels.
#include "models/qm/rotations/givens_angles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "runtime/arena.hpp"

namespace qv::givens_angles_test {
namespace {

using Vec = std::vector<double>;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

Vec random(std::mt19937& g, int len, double s) {
  std::uniform_real_distribution<double> r(-s, s);
  Vec x(len);
  for (double& y : x) y = r(g);
  return x;
}

double functional(const Vec& G, const Vec& t, int n) {
  Vec C(n * n);
  rot2Ca(C.data(), t.data(), n);
  double E = 0.0;
  for (int e = 0; e < n * n; ++e) E += G[e] * C[e];
  return E;
}

// Five-point difference of f along d (error h^4).
template <class F>
double d1(F f, double h) {
  return (8.0 * (f(h) - f(-h)) - (f(2 * h) - f(-2 * h))) / (12.0 * h);
}

TEST(QmGivensAngles, OrthogonalAndTheOnePairClosedForm) {
  arena();
  std::mt19937 g(3);
  for (int n : {1, 2, 3, 6}) {
    const int K = n * (n - 1) / 2;
    const Vec t = random(g, K, 3.0);
    Vec C(n * n);
    rot2Ca(C.data(), t.data(), n);
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) {
        double s = 0.0;
        for (int e = 0; e < n; ++e) s += C[e * n + a] * C[e * n + b];
        EXPECT_NEAR(s, a == b ? 1.0 : 0.0, 1e-14) << n;
      }
    Vec Z(K, 0.0);
    rot2Ca(C.data(), Z.data(), n);
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) EXPECT_EQ(C[a * n + b], a == b ? 1.0 : 0.0);
  }
  const double t = 0.7;
  Vec C(4);
  rot2Ca(C.data(), &t, 2);
  EXPECT_NEAR(C[0], std::cos(t), 1e-15);
  EXPECT_NEAR(C[1], std::sin(t), 1e-15);
  EXPECT_NEAR(C[2], -std::sin(t), 1e-15);
  EXPECT_NEAR(C[3], std::cos(t), 1e-15);
}

TEST(QmGivensAngles, AnglesBackFromTheMatrix) {
  arena();
  std::mt19937 g(5);
  const int n = 5, K = n * (n - 1) / 2;
  int proper = 0;
  for (int rep = 0; rep < 20; ++rep) {
    // Small angles come back as they were.
    const Vec t = random(g, K, 0.7);
    Vec C(n * n), back(K);
    rot2Ca(C.data(), t.data(), n);
    rot2aC(back.data(), C.data(), n);
    for (int k = 0; k < K; ++k) EXPECT_NEAR(back[k], t[k], 1e-13) << rep;
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) EXPECT_NEAR(C[a * n + b], a == b ? 1.0 : 0.0, 1e-13);
    // Any proper rotation (Gram-Schmidt of random rows, det + 1) is rebuilt.
    Vec R = random(g, n * n, 1.0);
    for (int k = 0; k < n; ++k) {
      for (int j = 0; j < k; ++j) {
        double d = 0.0;
        for (int e = 0; e < n; ++e) d += R[k * n + e] * R[j * n + e];
        for (int e = 0; e < n; ++e) R[k * n + e] -= d * R[j * n + e];
      }
      double r = 0.0;
      for (int e = 0; e < n; ++e) r += R[k * n + e] * R[k * n + e];
      for (int e = 0; e < n; ++e) R[k * n + e] /= std::sqrt(r);
    }
    Vec A(R), M(n * n);
    rot2aC(back.data(), A.data(), n);
    if (A[0] < 0.0) continue;  // determinant -1 (the reduction leaves it in C[0][0]): not a rotation
    rot2Ca(M.data(), back.data(), n);
    for (int e = 0; e < n * n; ++e) EXPECT_NEAR(M[e], R[e], 1e-13) << rep;
    ++proper;
  }
  EXPECT_GT(proper, 4);
}

TEST(QmGivensAngles, DerivativesAreDifferences) {
  arena();
  std::mt19937 g(7);
  const int n = 5, K = n * (n - 1) / 2;
  const Vec t = random(g, K, 2.0), d = random(g, K, 1.0), G = random(g, n * n, 1.0);
  const double h = 1e-3;
  // D of rot2Cax along d.
  Vec C(n * n), D(n * n);
  rot2Cax(C.data(), D.data(), t.data(), d.data(), n);
  for (int e = 0; e < n * n; ++e) {
    const double want = d1(
        [&](double s) {
          Vec u(t), M(n * n);
          for (int k = 0; k < K; ++k) u[k] += s * d[k];
          rot2Ca(M.data(), u.data(), n);
          return M[e];
        },
        h);
    EXPECT_NEAR(D[e], want, 1e-10) << e;
  }
  // The gradient of E = G . C, and its derivative along d.
  Vec gr(K), gx(K);
  rot2Cag(gr.data(), G.data(), t.data(), n);
  for (int k = 0; k < K; ++k) {
    const double want = d1(
        [&](double s) {
          Vec u(t);
          u[k] += s;
          return functional(G, u, n);
        },
        h);
    EXPECT_NEAR(gr[k], want, 1e-10) << k;
  }
  rot2Cagx(gx.data(), G.data(), t.data(), d.data(), n);
  for (int k = 0; k < K; ++k) {
    const double want = d1(
        [&](double s) {
          Vec u(t), q(K);
          for (int l = 0; l < K; ++l) u[l] += s * d[l];
          rot2Cag(q.data(), G.data(), u.data(), n);
          return q[k];
        },
        h);
    EXPECT_NEAR(gx[k], want, 1e-9) << k;
  }
  // The printed check agrees.
  testing::internal::CaptureStdout();
  rot2Cagx_test1(G.data(), t.data(), d.data(), n);
  const std::string out = testing::internal::GetCapturedStdout();
  double big = 1.0;
  ASSERT_EQ(std::sscanf(out.c_str(), "gx(max)=%lf", &big), 1) << out;
  EXPECT_LT(big, 1e-8);
}

TEST(QmGivensAngles, ZeroAngleForms) {
  arena();
  std::mt19937 g(9);
  const int n = 4, K = n * (n - 1) / 2;
  const Vec zero(K, 0.0), d = random(g, K, 1.0), G = random(g, n * n, 1.0);
  Vec C(n * n), D(n * n), K0(n * n), g1(K), g0(K, 0.0), h1(K), h0(K);
  rot2Cax(C.data(), D.data(), zero.data(), d.data(), n);
  rot2Cax0(K0.data(), d.data(), n);
  for (int e = 0; e < n * n; ++e) EXPECT_NEAR(D[e], K0[e], 1e-15);
  rot2Cag(g1.data(), G.data(), zero.data(), n);
  rot2Cag0(g0.data(), G.data(), n);
  for (int k = 0; k < K; ++k) EXPECT_NEAR(g1[k], g0[k], 1e-14);
  rot2Cagx(h1.data(), G.data(), zero.data(), d.data(), n);
  rot2Cagx0(h0.data(), G.data(), d.data(), n);
  for (int k = 0; k < K; ++k) EXPECT_NEAR(h1[k], h0[k], 1e-13) << k;
}

TEST(QmGivensAngles, LabelSelections) {
  // Four items; labels A (second of each pair): 1 1 2 2; labels B: 0 0 0 5.
  const int32_t A[8] = {9, 1, 9, 1, 9, 2, 9, 2}, B[8] = {0, 0, 0, 0, 0, 0, 0, 5};
  const int n = 4, K = 6;
  // Alike pairs (i, j): (1, 0) only ((3, 2) differs in B): index 0.
  Vec t(K, 1.0);
  EXPECT_EQ(rot2a0(t.data(), A, B, n, 0), 1);
  EXPECT_EQ(t[0], 0.0);
  for (int k = 1; k < K; ++k) EXPECT_EQ(t[k], 1.0);
  int32_t list[6];
  EXPECT_EQ(rot2a0i(list, A, B, 10, n, 1), 5);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(list[k], 11 + k);
  // One label array for both: (1, 0) and (3, 2) alike.
  EXPECT_EQ(rot2a0i(list, A, A, 0, n, 0), 2);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], 5);
  // All alike: every angle.
  const int32_t same[8] = {};
  std::fill(t.begin(), t.end(), 1.0);
  EXPECT_EQ(rot2a0(t.data(), same, same, n, 0), K);
  for (double x : t) EXPECT_EQ(x, 0.0);
}

}  // namespace
}  // namespace qv::givens_angles_test
