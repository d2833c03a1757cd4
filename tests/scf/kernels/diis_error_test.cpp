// DIIS error vectors against the dense commutator C0^T (S D F - F D S) C0,
// the overlaps with stored slots, zero error for orbitals that diagonalise F,
// and the open-shell Fock matrix against its block table in the orbitals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "scf/hartree_fock/kernel_fixture.hpp"
#include "scf/kernels/diis_error.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"

namespace qv {
namespace {

using Mat = std::vector<double>;  // full, column by column

Mat unpack(const Mat& P, int n) {
  Mat A(n * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) A[i + n * j] = P[pk(i, j)];
  return A;
}
Mat mul(const Mat& A, const Mat& B, int n, bool transA = false) {
  Mat C(n * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) C[i + n * j] += (transA ? A[k + n * i] : A[i + n * k]) * B[k + n * j];
  return C;
}

// S positive definite: a diagonal of 3 over a small symmetric part.
Mat overlap(int n) {
  Mat S(n * (n + 1) / 2);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) S[pk(i, j)] = i == j ? 1.0 : 0.15 * std::sin(0.2 + 0.9 * i + 0.4 * j);
  return S;
}

TEST_F(Kernels, ErrorVectorIsTheCommutatorInTheReferenceOrbitals) {
  const int n = 6, nocc = 2;
  const Mat S = overlap(n), F = sym(n, 0.7, 1.0), C = full(n, n, 0.3), C0 = full(n, n, 1.1);
  put("S", S);
  put("F", F);
  put("C", C);
  put("C0", C0);
  const int P = n * (n + 1) / 2;
  Mat slots(3 * P, 0.0);
  const Mat old = sym(n, 2.0);  // slot 1 holds an earlier vector
  std::copy(old.begin(), old.end(), slots.begin() + P);
  put("G", slots);
  // dense reference
  Mat Dm(n * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < nocc; ++k) Dm[i + n * j] += C[i + n * k] * C[j + n * k];
  const Mat Sf = unpack(S, n), Ff = unpack(F, n);
  const Mat SDF = mul(mul(Sf, Dm, n), Ff, n), FDS = mul(mul(Ff, Dm, n), Sf, n);
  Mat K(n * n);
  for (int k = 0; k < n * n; ++k) K[k] = SDF[k] - FDS[k];
  const Mat X = mul(mul(C0, K, n, true), C0, n);
  double row[3] = {};
  diis_grad("G", "F", "S", "C", "C0", row, nocc, n, 2, 3);
  const Mat got = get("G", P, 2 * P), other = get("G", P, P);
  double self = 0.0, cross = 0.0;
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q) {
      EXPECT_NEAR(got[pk(p, q)], X[p + n * q], 1e-12) << p << " " << q;
      self += X[p + n * q] * X[p + n * q];
      cross += X[p + n * q] * other[pk(p, q)];
    }
  EXPECT_NEAR(row[0], 0.0, 1e-14);
  EXPECT_NEAR(row[1], cross, 1e-12);
  EXPECT_NEAR(row[2], self, 1e-12);
  EXPECT_GT(self, 1e-3);
}

TEST_F(Kernels, OrbitalsThatDiagonaliseFGiveNoError) {
  const int n = 5;
  const Mat S = overlap(n), F = sym(n, 0.4, 2.0);
  put("S", S);
  put("F", F);
  put("C", full(n, n, 0.8));
  orthCnn("S", "C", n);
  diagFnn("F", "F", "C", "e", nullptr, n, n, 0);
  put("C0", get("C", n * n));
  double row[1] = {1.0};
  diis_grad("G", "F", "S", "C", "C0", row, 2, n, 0, 1);
  EXPECT_NEAR(row[0], 0.0, 1e-20);
}

TEST_F(Kernels, OpenShellFockMatrixFollowsItsBlockTable) {
  const int n = 7;
  const Mat S = overlap(n), Fa = sym(n, 0.4, 1.0), Fb = sym(n, 1.3, -0.5);
  put("S", S);
  put("Fa", Fa);
  put("Fb", Fb);
  put("C", full(n, n, 0.5));
  orthCnn("S", "C", n);
  const Mat C = get("C", n * n);
  const Mat A = mul(mul(C, unpack(Fa, n), n, true), C, n), B = mul(mul(C, unpack(Fb, n), n, true), C, n);
  // (ndocc, nopen): the general case, no open shell, no virtuals, no closed shell
  for (auto [nd, ns] : {std::pair{2, 2}, std::pair{3, 0}, std::pair{4, 3}, std::pair{0, 2}}) {
    Fnn_ro("R", "Fa", "Fb", "S", "C", nd, ns, n);
    const Mat R = mul(mul(C, unpack(get("R", n * (n + 1) / 2), n), n, true), C, n);
    auto block = [nd, ns](int i) { return i < nd ? 0 : i < nd + ns ? 1 : 2; };
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const int bi = block(i), bj = block(j);
        double want = 0.5 * (A[i + n * j] + B[i + n * j]);
        if ((bi == 1 && bj == 0) || (bi == 0 && bj == 1)) want = B[i + n * j];
        if ((bi == 2 && bj == 1) || (bi == 1 && bj == 2)) want = A[i + n * j];
        EXPECT_NEAR(R[i + n * j], want, 1e-11) << nd << ns << " " << i << " " << j;
      }
  }
}

}  // namespace
}  // namespace qv
