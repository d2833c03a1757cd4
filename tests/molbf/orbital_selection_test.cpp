// Projection norms against the dense projector B (B^T S B)^-1 B^T built with
// the Jacobi inverse here, orbitals that lie in the span (norm 1) or are
// S-orthogonal to it (0), a dependent set, and the stable reordering.
#include "molbf/orbital_selection.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "molbf/function_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv::orbital_selection_test {
namespace {

using namespace qv_test;

constexpr int N = 6;

TEST(OrbitalSelection, ProjectionNormsOntoASpan) {
  memm(nullptr, uint64_t{1} << 22, 0);
  std::mt19937 g(5);
  const Matrix S = random_spd(N, g);
  const std::vector<double> Sp = pack(S, N);
  // S-orthonormal orbitals C = S^(-1/2) R, R orthogonal (the Jacobi vectors
  // of a random symmetric matrix).
  Matrix A = random_matrix(N, N, g), R;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < i; ++j) A[j + N * i] = A[i + N * j];
  std::vector<double> w;
  jacobi_eigen(A, N, w, R);
  const Matrix C = mul(matrix_power(S, N, -0.5), R, N, N, N);
  std::vector<double> sc(N);
  // B = the first two orbitals: they project fully, the others not at all.
  mbf_Sco(sc.data(), Sp.data(), C.data(), C.data(), N, 2, N);
  for (int i = 0; i < N; ++i) EXPECT_NEAR(sc[i], i < 2 ? 1.0 : 0.0, 1e-12) << i;
  // Random B of three functions against the dense projector; the same set
  // with a repeated function gives the same norms.
  const int k = 3;
  Matrix B = random_matrix(N, k, g);
  const Matrix SB = mul(S, B, N, N, k);
  const Matrix Pinv = matrix_power(tmul(B, SB, N, k, k), k, -1.0);
  const Matrix X = tmul(SB, C, N, k, N);  // B^T S C
  mbf_Sco(sc.data(), Sp.data(), B.data(), C.data(), N, k, N);
  for (int i = 0; i < N; ++i) {
    double want = 0.0;
    for (int p = 0; p < k; ++p)
      for (int q = 0; q < k; ++q) want += X[p + k * i] * Pinv[p + k * q] * X[q + k * i];
    EXPECT_NEAR(sc[i], want, 1e-11) << i;
  }
  Matrix B2 = B;
  B2.insert(B2.end(), B.begin(), B.begin() + N);  // function 0 twice
  std::vector<double> sc2(N);
  mbf_Sco(sc2.data(), Sp.data(), B2.data(), C.data(), N, k + 1, N);
  for (int i = 0; i < N; ++i) EXPECT_NEAR(sc2[i], sc[i], 1e-9) << i;
}

// The atom sums against dot products with the functions mbf_Cno assembles
// from the same blocks: O-like atom (s 2, p 2 radial: basis 0-1 s, 2-7 p;
// first s and first p combination kept) and H-like atom (s 1, none kept).
TEST(OrbitalSelection, ScoSumsSquaredDotsWithTheLeadingFunctions) {
  std::mt19937 g(7);
  const int32_t L[2] = {1, 0};
  const int32_t n0[2] = {2, 2}, n1[1] = {1}, r0[2] = {1, 1}, r1[1] = {0};
  const int32_t* n[2] = {n0, n1};
  const int32_t* r[2] = {r0, r1};
  const Matrix Xs = random_matrix(2, 2, g), Xp = random_matrix(2, 2, g), Xh = random_matrix(1, 1, g);
  double* x0[2] = {const_cast<double*>(Xs.data()), const_cast<double*>(Xp.data())};
  double* x1[1] = {const_cast<double*>(Xh.data())};
  double** X[2] = {x0, x1};
  constexpr int Nb = 9, k = 3;
  const Matrix V = random_matrix(Nb, k, g);
  std::vector<double> B(Nb * 4);
  ASSERT_EQ(mbf_Cno(B.data(), X, n, nullptr, nullptr, r, L, nullptr, 2, 2), 4);
  double w[k];
  mbf_sco(w, V.data(), X, n, r, L, 2, k);
  for (int j = 0; j < k; ++j) {
    double want = 0.0;
    for (int f = 0; f < 4; ++f) {
      double dot = 0.0;
      for (int i = 0; i < Nb; ++i) dot += B[i + Nb * f] * V[i + Nb * j];
      want += dot * dot;
    }
    EXPECT_NEAR(w[j], want, 1e-13) << j;
  }
}

TEST(OrbitalSelection, OrdcMovesTheBestCapturedFirstStably) {
  // Five orbitals of two components, k = 2 of the first four (one extra).
  std::vector<double> C = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
  std::vector<double> e = {-3, -2, -1, 0, 1};
  std::vector<double> sc = {0.2, 0.9, 0.2, 0.9, 1.0};
  mbf_ordc(C.data(), e.data(), sc.data(), 2, 2, 2);
  // Orbitals 1 and 3 (tied 0.9; 4 lies outside k + n_extra) first.
  EXPECT_EQ(e, (std::vector<double>{-2, 0, -3, -1, 1}));
  EXPECT_EQ(C, (std::vector<double>{1, 1, 3, 3, 0, 0, 2, 2, 4, 4}));
  EXPECT_EQ(sc, (std::vector<double>{0.9, 0.9, 0.2, 0.2, 1.0}));
  // A tie at the boundary keeps the earlier orbital.
  std::vector<double> e2 = {0, 1, 2}, s2 = {0.5, 0.5, 0.5}, C2 = {0, 1, 2};
  mbf_ordc(C2.data(), e2.data(), s2.data(), 1, 1, 2);
  EXPECT_EQ(e2, (std::vector<double>{0, 1, 2}));
}

}  // namespace
}  // namespace qv::orbital_selection_test
