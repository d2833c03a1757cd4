// Per-atom orthonormalisation and alignment against dense references written
// out here (Jacobi eigenpairs, matrix functions): T^T S T is the identity on
// every atom, the second set is S-orthogonal to the first, atoms never mix,
// and without a first set each atom's block is S_atom^(-1/2); the alignment
// is the orthogonal polar factor.
#include "molbf/atomic_orthonormal.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

using namespace qv_test;

class AtomicOrthonormal : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
};

struct AtcoCase {
  std::vector<int32_t> nA, nB;  // empty nA: no first set
};

TEST_F(AtomicOrthonormal, AtcoOrthonormalisesEachAtomAndKeepsAtomsApart) {
  const AtcoCase cases[] = {{{2, 1}, {1, 3}}, {{}, {2, 3, 1}}, {{1, 0, 2}, {0, 2, 2}}, {{3}, {2}}};
  std::mt19937 g(11);
  for (const AtcoCase& k : cases) {
    const int natoms = static_cast<int>(k.nB.size());
    int eA = 0, eB = 0;
    for (int a = 0; a < natoms; ++a) {
      eA += k.nA.empty() ? 0 : k.nA[a];
      eB += k.nB[a];
    }
    const int e = eA + eB;
    const Matrix S = random_spd(e, g);
    const std::vector<double> Sp = pack(S, e);
    Matrix T(static_cast<size_t>(e) * e, 7.0);
    mbf_atco(T.data(), Sp.data(), k.nA.empty() ? nullptr : k.nA.data(), k.nB.data(), natoms);
    // Atom of each function: A functions of all atoms first, then B.
    std::vector<int> atom, isA;
    for (int a = 0; a < natoms; ++a)
      for (int i = 0; i < (k.nA.empty() ? 0 : k.nA[a]); ++i) atom.push_back(a), isA.push_back(1);
    for (int a = 0; a < natoms; ++a)
      for (int i = 0; i < k.nB[a]; ++i) atom.push_back(a), isA.push_back(0);
    const Matrix G = tmul(T, mul(S, T, e, e, e), e, e, e);
    for (int i = 0; i < e; ++i)
      for (int j = 0; j < e; ++j) {
        if (atom[i] != atom[j]) {
          EXPECT_EQ(T[i + static_cast<size_t>(e) * j], 0.0) << "atoms mixed";
          continue;
        }
        EXPECT_NEAR(G[i + static_cast<size_t>(e) * j], i == j ? 1.0 : 0.0, 1e-12);
        // A columns hold no B functions.
        if (isA[j] && !isA[i]) {
          EXPECT_EQ(T[i + static_cast<size_t>(e) * j], 0.0);
        }
      }
    // Each atom's A block is S_AA^(-1/2), its B-B block (no first set) S_BB^(-1/2).
    int a0 = 0, b0 = eA;
    for (int a = 0; a < natoms; ++a) {
      const int na = k.nA.empty() ? 0 : k.nA[a];
      for (int pass = 0; pass < 2; ++pass) {
        const int off = pass == 0 ? a0 : b0, m = pass == 0 ? na : k.nB[a];
        if (m == 0 || (pass == 1 && na > 0)) continue;
        Matrix Sa(static_cast<size_t>(m) * m), Ta(static_cast<size_t>(m) * m);
        for (int i = 0; i < m; ++i)
          for (int j = 0; j < m; ++j) {
            Sa[i + static_cast<size_t>(m) * j] = S[(off + i) + static_cast<size_t>(e) * (off + j)];
            Ta[i + static_cast<size_t>(m) * j] = T[(off + i) + static_cast<size_t>(e) * (off + j)];
          }
        EXPECT_LT(max_diff(Ta, matrix_power(Sa, m, -0.5)), 1e-12);
      }
      a0 += na;
      b0 += k.nB[a];
    }
  }
}

TEST_F(AtomicOrthonormal, AtooIsThePolarRotation) {
  std::mt19937 g(5);
  const std::vector<int32_t> n = {2, 3, 1};
  const int e = 6;
  Matrix C = random_matrix(e, e, g);
  for (int i = 0; i < e; ++i) C[i + static_cast<size_t>(e) * i] += 2.0;  // away from singular blocks
  Matrix T(static_cast<size_t>(e) * e, 3.0);
  mbf_atoo(T.data(), C.data(), n.data(), 3);
  int off = 0;
  for (int a = 0; a < 3; ++a) {
    const int m = n[a];
    Matrix X(static_cast<size_t>(m) * m), U(static_cast<size_t>(m) * m);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j) {
        X[i + static_cast<size_t>(m) * j] = C[(off + i) + static_cast<size_t>(e) * (off + j)];
        U[i + static_cast<size_t>(m) * j] = T[(off + i) + static_cast<size_t>(e) * (off + j)];
      }
    // U orthogonal and U X = (X^T X)^(1/2).
    const Matrix I = tmul(U, U, m, m, m);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j) EXPECT_NEAR(I[i + static_cast<size_t>(m) * j], i == j ? 1.0 : 0.0, 1e-12);
    EXPECT_LT(max_diff(mul(U, X, m, m, m), matrix_power(tmul(X, X, m, m, m), m, 0.5)), 1e-12);
    for (int i = off; i < off + m; ++i)
      for (int j = 0; j < e; ++j)
        if (j < off || j >= off + m) {
          EXPECT_EQ(T[i + static_cast<size_t>(e) * j], 0.0);
        }
    off += m;
  }
  // Symmetric positive definite blocks need no rotation; T may be C.
  Matrix P = random_spd(e, g);
  for (int i = 0; i < e; ++i)
    for (int j = 0; j < e; ++j)
      if ((i < 2) != (j < 2) || (i < 5) != (j < 5)) P[i + static_cast<size_t>(e) * j] = 0.0;
  mbf_atoo(P.data(), P.data(), n.data(), 3);
  for (int i = 0; i < e; ++i)
    for (int j = 0; j < e; ++j) EXPECT_NEAR(P[i + static_cast<size_t>(e) * j], i == j ? 1.0 : 0.0, 1e-12);
}

TEST_F(AtomicOrthonormal, InverseSquareRootAndSingularMetric) {
  std::mt19937 g(2);
  const int n = 5;
  const Matrix A = random_spd(n, g);
  const std::vector<double> Ap = pack(A, n);
  std::vector<double> X(Ap.size());
  mbf_invsqrt(X.data(), Ap.data(), n, false, "test");
  EXPECT_LT(max_diff(unpack(X.data(), n), matrix_power(A, n, -0.5)), 1e-12);
  // Two equal functions: the metric is singular; the stop names the caller.
  const std::vector<double> S = {1.0, 1.0, 1.0, 0.2, 0.2, 1.0};
  std::vector<double> Y(6);
  QV_EXPECT_STOP(mbf_invsqrt(Y.data(), S.data(), 3, false, "mbf_atCno"), "mbf_atCno: singular metric");
  const std::vector<int32_t> nB = {3};
  std::vector<double> T(9);
  QV_EXPECT_STOP(mbf_atco(T.data(), S.data(), nullptr, nB.data(), 1), "mbf_atco: singular metric of atom 1");
}

}  // namespace
}  // namespace qv
