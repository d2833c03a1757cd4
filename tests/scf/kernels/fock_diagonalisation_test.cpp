// Block diagonalisation and orthonormalisation against plain eigenproblems:
// one block (k1 = n, or k1 = k2 = 0) equals the diagonalisation of C^T F C;
// the same record as F1 and F2 means no averaging; three blocks stay apart
// (each diagonal, energies ascending inside only) and the difference record
// holds the half-difference diagonal; diagFoo on one block; diis_diag keeps
// places and skips a zero coefficient's matrix; the orbital sets come out
// orthonormal in S with the first orbital's direction kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "scf/hartree_fock/kernel_fixture.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"

namespace qv {
namespace {

// C^T F C (full, n x n) of the orbital record.
std::vector<double> mo(const std::vector<double>& C, const std::vector<double>& F, int n) {
  std::vector<double> M(n * n);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      double x = 0.0;
      for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q) x += C[a * n + p] * F[pk(p, q)] * C[b * n + q];
      M[a * n + b] = x;
    }
  return M;
}

std::vector<double> eigenvalues(std::vector<double> packed, int n) {
  std::vector<double> V(n * n), e(n);
  jacdiag(packed.data(), V.data(), e.data(), n, 0);
  std::sort(e.begin(), e.end());
  return e;
}

TEST_F(Kernels, OneBlockIsThePlainDiagonalisation) {
  const int n = 5;
  const auto F = sym(n, 0.3, 2.0), C = full(n, n, 0.9);
  std::vector<double> M = mo(C, F, n), packed(15);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) packed[pk(i, j)] = M[i * n + j];
  const auto ref = eigenvalues(packed, n);
  for (auto [k1, k2] : {std::pair{n, 0}, std::pair{0, 0}}) {
    put("C", C);
    put("F", F);
    diagFnn("F", "F", "C", "e", nullptr, n, k1, k2);
    const auto e = get("e", n), Cn = get("C", 25), Mn = mo(Cn, F, n);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(e[i], ref[i], 1e-12);
      for (int j = 0; j < n; ++j) EXPECT_NEAR(Mn[i * n + j], i == j ? e[i] : 0.0, 1e-12);
    }
  }
}

TEST_F(Kernels, ThreeBlocksStayApartAndAverage) {
  const int n = 6, k1 = 2, k2 = 1;
  const auto Fa = sym(n, 0.3, 1.0), Fb = sym(n, 1.5, -1.0), C = full(n, n, 0.7);
  std::vector<double> Fm(21);
  for (int k = 0; k < 21; ++k) Fm[k] = 0.5 * (Fa[k] + Fb[k]);
  put("C", C);
  put("Fa", Fa);
  put("Fb", Fb);
  diagFnn("Fa", "Fb", "C", "ea", "eb", n, k1, k2);
  const auto Cn = get("C", 36), e = get("ea", n), d = get("eb", n);
  const auto M = mo(Cn, Fm, n);
  const int edge[4] = {0, k1, k1 + k2, n};
  for (int b = 0; b < 3; ++b)
    for (int i = edge[b]; i < edge[b + 1]; ++i) {
      EXPECT_NEAR(M[i * n + i], e[i], 1e-12);
      if (i + 1 < edge[b + 1]) {
        EXPECT_LE(e[i], e[i + 1]);
      }
      for (int j = edge[b]; j < edge[b + 1]; ++j) {
        if (j != i) {
          EXPECT_NEAR(M[i * n + j], 0.0, 1e-12);
        }
      }
    }
  // The difference record: (Fa - Fb) / 2 on the diagonal of the new orbitals.
  std::vector<double> Fd(21);
  for (int k = 0; k < 21; ++k) Fd[k] = 0.5 * (Fa[k] - Fb[k]);
  const auto Md = mo(Cn, Fd, n);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(d[i], Md[i * n + i], 1e-12);
}

TEST_F(Kernels, OneBlockOfOrbitalsAndNothingForCountZero) {
  const int n = 5;
  const auto F = sym(n, 0.2, 1.0), C = full(n, n, 0.4);
  put("C", C);
  put("F", F);
  put("e", {9, 9, 9, 9, 9});
  diagFoo("F", "C", "U", "e", n, 1, 3);
  const auto Cn = get("C", 25), e = get("e", n), M = mo(Cn, F, n);
  EXPECT_EQ(e[0], 9.0);
  EXPECT_EQ(e[4], 9.0);
  for (int i = 1; i < 4; ++i) EXPECT_NEAR(M[i * n + i], e[i], 1e-12);
  EXPECT_NEAR(M[1 * n + 2], 0.0, 1e-12);
  for (int p = 0; p < n; ++p) {
    EXPECT_EQ(Cn[p], C[p]);
    EXPECT_EQ(Cn[4 * n + p], C[4 * n + p]);
  }
  diagFoo("missing", "missing", nullptr, "missing", n, 0, 0);  // touches no record
}

TEST_F(Kernels, DiisDiagonalisationSkipsZeroCoefficients) {
  const int n = 4;
  const auto F0 = sym(n, 0.1, 3.0);
  std::vector<double> C(16, 0.0);
  for (int i = 0; i < n; ++i) C[i * n + i] = 1.0;
  put("C", C);
  // Two stored matrices, the second never read (its coefficient is 0): the
  // record holds only the first.
  put("hist", F0);
  const double c[2] = {1.0, 0.0};
  diis_diag("hist", "C", "e", c, 2, 0, n, 2);
  const auto e = get("e", n), Cn = get("C", 16), M = mo(Cn, F0, n);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(M[i * n + i], e[i], 1e-12);
  EXPECT_LE(e[0], e[1]);
  EXPECT_LE(e[2], e[3]);
}

TEST_F(Kernels, OrbitalsOrthonormalInTheOverlap) {
  const int n = 5, m = 2;
  const auto S = sym(n, 0.2, 4.0);  // diagonally dominant: positive definite
  const auto A = full(n, n, 0.3), B = full(n, n, 1.3);
  put("S", S);
  put("A", A);
  put("B", B);
  orthCno("S", "A", "B", n, m);
  const auto C = get("B", 25);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) EXPECT_NEAR(sandwich(C, a, S, C, b, n), a == b ? 1.0 : 0.0, 1e-12);
  // Orbital 0 keeps its direction (that of A's first orbital); orbital 2
  // comes from the target's own third orbital.
  const double r = C[0] / A[0];
  for (int p = 0; p < n; ++p) EXPECT_NEAR(C[p], r * A[p], 1e-12);
  EXPECT_GT(r, 0.0);
  orthCnn("S", "A", n);
  const auto D = get("A", 25);
  for (int a = 0; a < n; ++a) EXPECT_NEAR(sandwich(D, a, S, D, a, n), 1.0, 1e-12);
}

}  // namespace
}  // namespace qv
