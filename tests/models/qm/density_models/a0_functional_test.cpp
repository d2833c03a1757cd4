// The closed-form a0 functional: gradient and Hessian against central
// differences; the model density built here from its definition has the
// wanted trace and the gradient sums to tr(D - D^2); the reductions' group
// counts and means; the optimiser, coarsest reduction first, ends with an
// idempotent diagonal (the gradient at the optimum), from a and from x^2 + s.
#include "models/qm/density_models/a0_functional.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using dmt::Mat;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

int64_t tri(int k, int l) { return k >= l ? int64_t{k} * (k + 1) / 2 + l : int64_t{l} * (l + 1) / 2 + k; }

struct Masks {
  Mat Z, Zc;
};

Masks random_masks(std::mt19937& g, int n) {
  std::uniform_real_distribution<double> u(0.3, 1.0), w(0.0, 0.5);
  Masks m{Mat(tri(n, 0)), Mat(tri(n, 0))};
  for (auto& x : m.Z) x = u(g);
  for (auto& x : m.Zc) x = w(g);
  return m;
}

TEST(QmA0Functional, GradientAndHessianAgainstDifferences) {
  arena();
  constexpr int n = 6;
  const double N = 2.6;
  std::mt19937 g(3);
  const Mat a = dmt::random_matrix(g, n, 1, 0.5, 1.5), F = dmt::random_symmetric_packed(g, n);
  const Masks z = random_masks(g, n);
  Mat G(n), Gp(n), Gm(n), H(tri(n, 0));
  double f = 0, fp = 0, fm = 0;
  qm_t_fDDa0(&f, G.data(), a.data(), F.data(), z.Z.data(), z.Zc.data(), N, n);
  qm_t_f2DDa0(H.data(), a.data(), F.data(), z.Z.data(), z.Zc.data(), n, N);
  const double h = 1e-5;
  double worst_g = 0, worst_h = 0;
  for (int k = 0; k < n; ++k) {
    Mat b = a;
    b[k] += h;
    qm_t_fDDa0(&fp, Gp.data(), b.data(), F.data(), z.Z.data(), z.Zc.data(), N, n);
    b[k] -= 2 * h;
    qm_t_fDDa0(&fm, Gm.data(), b.data(), F.data(), z.Z.data(), z.Zc.data(), N, n);
    worst_g = std::fmax(worst_g, std::fabs(G[k] - (fp - fm) / (2 * h)));
    for (int j = 0; j < n; ++j) worst_h = std::fmax(worst_h, std::fabs(H[tri(j, k)] - (Gp[j] - Gm[j]) / (2 * h)));
  }
  EXPECT_LT(worst_g, 1e-8);
  EXPECT_LT(worst_h, 1e-8);
  // The density of the definition: trace N, and sum G = tr(D - D^2).
  double sb = 0, sbF = 0;
  for (int k = 0; k < n; ++k) sb += -0.5 / a[k], sbF += -0.5 / a[k] * F[tri(k, k)];
  const double mu = (0.5 * n + sbF - N) / sb;
  Mat D(n * n);
  for (int k = 0; k < n; ++k)
    for (int l = 0; l < n; ++l) {
      const double z2 = z.Z[tri(k, l)] * z.Z[tri(k, l)];
      D[k * n + l] = k == l ? 0.5 - (F[tri(k, k)] - mu) / (2 * a[k])
                            : -F[tri(k, l)] * z2 / ((a[k] + a[l]) * z2 + z.Zc[tri(k, l)]);
    }
  double trace = 0, defect = 0, sumG = 0;
  for (int k = 0; k < n; ++k) {
    trace += D[k * n + k];
    double d2 = 0;
    for (int l = 0; l < n; ++l) d2 += D[k * n + l] * D[l * n + k];
    defect += D[k * n + k] - d2;
    sumG += G[k];
  }
  EXPECT_NEAR(trace, N, 1e-13);
  EXPECT_NEAR(sumG, defect, 1e-13);
  EXPECT_GT(std::fabs(defect), 1e-2);
}

TEST(QmA0Functional, ReductionsCountAndAverage) {
  const std::vector<int32_t> off = {0, 9, 10, 12};  // blocks of 9, 1 and 2 functions
  struct Case {
    int type, m;
  } cases[] = {{0, 1}, {1, 3}, {2, 3 + 1 + 2}, {3, 12}, {7, 12}};
  for (const Case& k : cases) {
    Mat a(12);
    for (int i = 0; i < 12; ++i) a[i] = 1.0 + i;
    EXPECT_EQ(qm_t_Da0_B(nullptr, a.data(), off.data(), 3, k.type), k.m) << k.type;
    Mat B(12 * k.m, 5.0);
    ASSERT_EQ(qm_t_Da0_B(B.data(), a.data(), off.data(), 3, k.type), k.m);
    for (int i = 0; i < 12; ++i) {
      double ones = 0;
      for (int j = 0; j < k.m; ++j) ones += B[j * 12 + i];
      EXPECT_EQ(ones, 1.0) << k.type << " " << i;  // each function in exactly one group
    }
    if (k.type == 0) {
      for (int i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(a[i], 6.5);
    }
    if (k.type == 2) {
      EXPECT_DOUBLE_EQ(a[0], 1.0);          // the s shell of the 9-function atom
      EXPECT_DOUBLE_EQ(a[2], 3.0);          // its p shell: 2, 3, 4
      EXPECT_DOUBLE_EQ(a[8], 7.0);          // its d shell: 5 .. 9
      EXPECT_DOUBLE_EQ(a[10], 11.0);        // the 2-function atom: its last shell closed at one function
      EXPECT_DOUBLE_EQ(a[11], 12.0);
    }
  }
}

TEST(QmA0Functional, OptimiserReachesAnIdempotentDiagonal) {
  arena();
  const std::vector<int32_t> off = {0, 4, 5, 6};
  constexpr int n = 6;
  const double N = 3;
  // Levels -1 and +1 with couplings of 0.2 at most between all functions.
  std::mt19937 g(11);
  Mat F = dmt::random_symmetric_packed(g, n);
  for (int k = 0; k < n; ++k)
    for (int l = 0; l <= k; ++l) F[tri(k, l)] = k == l ? (k % 2 == 0 ? -1.0 : 1.0) : 0.2 * F[tri(k, l)];
  Masks z = random_masks(g, n);
  for (auto& x : z.Zc) x *= 0.2;
  for (double s : {-1.0, 0x1p-5}) {
    Mat a(n, 1.0);
    testing::internal::CaptureStdout();
    int status = 0;
    for (int type = 0; type <= 3; ++type)
      status = qm_t_fDDa0_opt2(a.data(), F.data(), z.Z.data(), z.Zc.data(), off.data(), 3, N, s, 0x1p-32, type, 1024,
                               0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << s;
    EXPECT_NE(out.find("N=6 L=1\n"), std::string::npos);
    EXPECT_NE(out.find("N=6 L=6\n"), std::string::npos);
    Mat y(n), G(n);
    for (int k = 0; k < n; ++k) y[k] = s >= 0 ? a[k] * a[k] + s : a[k];
    double f = 0;
    qm_t_fDDa0(&f, G.data(), y.data(), F.data(), z.Z.data(), z.Zc.data(), N, n);
    for (int k = 0; k < n; ++k) EXPECT_NEAR(G[k], 0.0, 1e-9) << s << " " << k;
    for (int k = 0; k < n; ++k) EXPECT_GT(y[k], s) << s;
  }
}

// At the iteration limit the optimiser reports it; a zero limit does nothing.
TEST(QmA0Functional, OptimiserAtItsLimit) {
  arena();
  const std::vector<int32_t> off = {0, 2, 3};
  Mat F = {-1.0, -0.3, 0.5, -0.2, -0.1, 0.2}, Z(6, 1.0), Zc(6, 0.0), a(3, 1.0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(qm_t_fDDa0_opt2(a.data(), F.data(), Z.data(), Zc.data(), off.data(), 2, 1.5, -1, 0x1p-32, 3, 1, 0), 1);
  const Mat a1 = a;
  EXPECT_EQ(qm_t_fDDa0_opt2(a.data(), F.data(), Z.data(), Zc.data(), off.data(), 2, 1.5, -1, 0x1p-32, 3, 0, -1), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(a, a1);
}

// The check's own comparison: "max=" of the Hessian against differences
// of the gradient (step 2^-12), at a and at x^2 + s.
TEST(QmA0Functional, CheckPrintsSmallDifferences) {
  arena();
  std::mt19937 g(3);
  const Mat a = dmt::random_matrix(g, 6, 1, 0.5, 1.5), F = dmt::random_symmetric_packed(g, 6);
  const Masks z = random_masks(g, 6);
  for (double s : {-1.0, 0.25}) {
    testing::internal::CaptureStdout();
    qm_t_fDDa0_test(a.data(), F.data(), z.Z.data(), z.Zc.data(), 6, 2.6, s);
    const std::string out = testing::internal::GetCapturedStdout();
    const size_t at = out.find("max=");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(std::atof(out.c_str() + at + 4), 1e-5) << s;
    EXPECT_NE(out.find("g( 6) ="), std::string::npos);
  }
}

}  // namespace
}  // namespace qv
