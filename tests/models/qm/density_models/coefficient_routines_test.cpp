// Routines of the orbital-coefficient tests: shell offsets of blocks of 1,
// 4 and 9 functions and the refusal of a block of 2; group offsets with an
// empty group; submatrices by atom lists (identity list: a copy; reversed:
// the blocks reversed, their inner order kept) and by a function list; the diagonal blocks'
// eigenpairs rebuild the blocks; and the diagnostic step with one function
// per atom reports, with its sign, the largest element of F coupling an
// occupied and a virtual function (occupations by the diagonal of F).
#include "models/qm/density_models/coefficient_routines.hpp"

#include <gtest/gtest.h>

#include <cmath>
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

double at(const Mat& F, int i, int j) { return i >= j ? F[i * (i + 1) / 2 + j] : F[j * (j + 1) / 2 + i]; }

TEST(QmCoefficientRoutines, ShellOffsets) {
  const std::vector<int32_t> off = {0, 1, 5, 14};
  std::vector<int32_t> sh(16, -7);
  ASSERT_EQ(qm_t_mn(sh.data(), off.data(), 3), 6);
  EXPECT_EQ(std::vector<int32_t>(sh.begin(), sh.begin() + 7), (std::vector<int32_t>{0, 1, 2, 5, 6, 9, 14}));
  const std::vector<int32_t> two = {0, 1, 3};
  EXPECT_EQ(qm_t_mn(sh.data(), two.data(), 2), -1);
}

TEST(QmCoefficientRoutines, GroupOffsetsAndSubmatrices) {
  const std::vector<int32_t> off = {0, 2, 3, 6}, la = {2, 0, 1}, ga = {0, 1, 1, 3};
  std::vector<int32_t> go(4);
  qm_t_nm(go.data(), off.data(), la.data(), ga.data(), 3);
  EXPECT_EQ(go, (std::vector<int32_t>{0, 3, 3, 6}));
  std::mt19937 g(3);
  const Mat F = dmt::random_symmetric_packed(g, 6);
  Mat S(21);
  const std::vector<int32_t> all = {0, 1, 2}, rev = {2, 1, 0};
  qm_t_Fmm(S.data(), F.data(), off.data(), all.data(), 3);
  EXPECT_EQ(S, F);
  qm_t_Fmm(S.data(), F.data(), off.data(), rev.data(), 3);
  const int order[6] = {3, 4, 5, 2, 0, 1};
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j <= i; ++j) EXPECT_EQ(at(S, i, j), at(F, order[i], order[j]));
  // By a function list, in either order, read from whichever triangle holds it.
  const std::vector<int32_t> idx = {4, 1, 5, 0};
  Mat T(10);
  qm_t_Fii(T.data(), F.data(), idx.data(), 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j <= i; ++j) EXPECT_EQ(at(T, i, j), at(F, idx[i], idx[j])) << i << " " << j;
}

TEST(QmCoefficientRoutines, DiagonalBlocksRebuildFromTheirEigenpairs) {
  const std::vector<int32_t> g = {0, 3, 4, 6};
  std::mt19937 r(5);
  const Mat F = dmt::random_symmetric_packed(r, 6), F0 = F;
  Mat e(6), C(9 + 1 + 4);
  qm_t_Fmm_diag0(F.data(), e.data(), C.data(), g.data(), 3);
  EXPECT_EQ(F, F0);
  size_t c = 0;
  for (int b = 0; b < 3; ++b) {
    const int o = g[b], k = g[b + 1] - g[b];
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j) {
        double s = 0;
        for (int l = 0; l < k; ++l) s += C[c + l * k + i] * e[o + l] * C[c + l * k + j];
        EXPECT_NEAR(s, at(F, o + i, o + j), 1e-12);
      }
    for (int l = 1; l < k; ++l) EXPECT_LE(e[o + l - 1], e[o + l]);
    c += k * k;
  }
}

TEST(QmCoefficientRoutines, DiagnosticStepFindsTheLargestCoupling) {
  // One function per atom: diagonal (-1.0, 0.5, -0.3, 0.8, -0.6); with No = 3
  // functions 0, 4, 2 are occupied and the largest occupied-virtual element
  // is F(3, 2) = -0.45 (function 3 virtual, 2 occupied).
  arena();
  const int n = 5, No = 3;
  Mat F(15, 0.0);
  const double diag[n] = {-1.0, 0.5, -0.3, 0.8, -0.6};
  for (int k = 0; k < n; ++k) F[k * (k + 3) / 2] = diag[k];
  F[1 * 2 / 2 + 0] = 0.2;   // (1, 0)
  F[3 * 4 / 2 + 2] = -0.45;  // (3, 2)
  F[4 * 5 / 2 + 2] = 0.7;   // (4, 2): both occupied
  F[3 * 4 / 2 + 1] = 0.6;   // (3, 1): both virtual
  F[4 * 5 / 2 + 1] = 0.3;   // (4, 1)
  std::vector<int32_t> off = {0, 1, 2, 3, 4, 5}, la = {0, 1, 2, 3, 4}, ga = off, lc = la, mc = off;
  Mat Cg(n * n), Cm(n * n, 0.0), e(n);
  for (int k = 0; k < n; ++k) Cm[k * (n + 1)] = 1;
  testing::internal::CaptureStdout();
  qm_t_Cm_e(F.data(), Cg.data(), Cm.data(), e.data(), off.data(), la.data(), ga.data(), lc.data(), mc.data(), n, n, n,
            No, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  const size_t at_max = out.find("Fvo: max = ");
  ASSERT_NE(at_max, std::string::npos);
  EXPECT_NEAR(std::atof(out.c_str() + at_max + 11), -0.45, 1e-8);
  EXPECT_NE(out.find("io = 3, iv = 4\n"), std::string::npos);
  EXPECT_NE(out.find("eo:  -0.30000000 ev:   0.50000000\n"), std::string::npos);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(e[k], diag[k], 1e-14);
}

}  // namespace
}  // namespace qv
