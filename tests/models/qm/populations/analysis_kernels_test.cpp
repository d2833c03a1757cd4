// Analysis kernels of the QM model against closed forms and identities: the
// equalised charges are stationary and sum to the charge, level filling at
// its two ends, bond indices and populations by hand, the polarisabilities'
// rows summing to zero for orthonormal orbitals, the block products by
// R'R = (B'B)^2 (root) and by direct products, and the printed marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "models/qm/populations/analysis_kernels.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;

int64_t at(int i, int j) { return i >= j ? int64_t{i} * (i + 1) / 2 + j : int64_t{j} * (j + 1) / 2 + i; }

TEST(QmAnalysis, EqualisedChargesAreStationary) {
  const double chi[3] = {0.2, -0.1, 0.4}, eta[3] = {1.0, 0.5, 2.0};
  double q[3];
  for (int Q : {0, 1, -2}) {
    qm_qu(q, chi, eta, 3, Q);
    EXPECT_NEAR(q[0] + q[1] + q[2], Q, 1e-14);
    // chi_i + eta_i q_i is the same multiplier on every atom.
    EXPECT_NEAR(chi[0] + eta[0] * q[0], chi[1] + eta[1] * q[1], 1e-14);
    EXPECT_NEAR(chi[0] + eta[0] * q[0], chi[2] + eta[2] * q[2], 1e-14);
  }
  const double same[3] = {0.3, 0.3, 0.3};
  qm_qu(q, same, eta, 3, 2);
  const double S = 1.0 + 2.0 + 0.5;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(q[i], 2.0 / eta[i] / S, 1e-14);
}

TEST(QmAnalysis, LevelFilling) {
  const double a[2] = {0.5, 0.1}, b[2] = {1.0, 0.3};
  const int32_t Z[2] = {1, 2}, k[2] = {2, 3};
  double q[2];
  qm_qn(q, a, b, Z, k, 2, 3);  // no electron
  EXPECT_EQ(q[0], 1.0);
  EXPECT_EQ(q[1], 2.0);
  qm_qn(q, a, b, Z, k, 2, -2);  // every level filled
  EXPECT_EQ(q[0], -1.0);
  EXPECT_EQ(q[1], -1.0);
  // Neutral, 3 electrons: levels atom 0: -1.5, -0.5; atom 1: -0.7, -0.4, -0.1.
  qm_qn(q, a, b, Z, k, 2, 0);
  EXPECT_EQ(q[0], -1.0);  // -1.5 and -0.5 taken
  EXPECT_EQ(q[1], 1.0);   // -0.7 taken
  qm_qn(q, a, b, Z, k, 2, 10);  // more charge than electrons: none placed
  EXPECT_EQ(q[1], 2.0);
}

TEST(QmAnalysis, BondIndicesPopulationsAndDiagonalBlocks) {
  // Atoms of 1, 3 and 1 functions.
  const int32_t off[4] = {0, 1, 4, 5};
  std::mt19937 g(3);
  std::uniform_real_distribution<double> u(-1, 1);
  Vec P(15), Ps(15);
  for (double& x : P) x = u(g);
  for (double& x : Ps) x = u(g);
  double b[3] = {9, 9, 9}, bs[3];
  qm_bond(b, P.data(), nullptr, off, 3);
  EXPECT_DOUBLE_EQ(b[0], P[at(1, 0)] * P[at(1, 0)] + P[at(2, 0)] * P[at(2, 0)] + P[at(3, 0)] * P[at(3, 0)]);
  EXPECT_DOUBLE_EQ(b[1], P[at(4, 0)] * P[at(4, 0)]);
  qm_bond(bs, P.data(), Ps.data(), off, 3);
  EXPECT_DOUBLE_EQ(bs[1], b[1] + Ps[at(4, 0)] * Ps[at(4, 0)]);
  double one = 7.0;
  qm_bond(&one, P.data(), nullptr, off, 1);
  EXPECT_EQ(one, 7.0);
  double p[3];
  qm_dpop(p, P.data(), off, 3);
  EXPECT_DOUBLE_EQ(p[1], P[at(1, 1)] + P[at(2, 2)] + P[at(3, 3)]);
  Vec Z = P;
  qm_D0o(Z.data(), off, 3);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j <= i; ++j) {
      const bool same = (i >= 1 && i <= 3 && j >= 1 && j <= 3) || i == j;
      EXPECT_EQ(Z[at(i, j)], same ? 0.0 : P[at(i, j)]) << i << " " << j;
    }
  // Orbitals stored atom block by atom block: types 0 (l 0) and 1 (l 1).
  const int32_t type[2] = {1, 0}, lmax[2] = {0, 1};
  const double C[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  double pop[2] = {1.0, 1.0};
  qm_d0Cno(pop, C, type, lmax, 2, 2);
  EXPECT_EQ(pop[0], 1.0 + 1 + 4 + 9 + 16 + 36 + 49 + 64 + 81);
  EXPECT_EQ(pop[1], 1.0 + 25 + 100);
}

TEST(QmAnalysis, PolarisabilityRowsSumToZero) {
  const int32_t off[4] = {0, 2, 3, 6};
  constexpr int n = 6;
  std::mt19937 g(5);
  std::uniform_real_distribution<double> u(-1, 1);
  Vec C(n * n);
  for (double& x : C) x = u(g);
  for (int k = 0; k < n; ++k) {
    for (int j = 0; j < k; ++j) {
      double d = 0;
      for (int i = 0; i < n; ++i) d += C[i + n * k] * C[i + n * j];
      for (int i = 0; i < n; ++i) C[i + n * k] -= d * C[i + n * j];
    }
    double r = 0;
    for (int i = 0; i < n; ++i) r += C[i + n * k] * C[i + n * k];
    for (int i = 0; i < n; ++i) C[i + n * k] /= std::sqrt(r);
  }
  const double e[n] = {-1.0, -0.6, -0.2, 0.3, 0.5, 1.1};
  Vec pop(3, 0.0), Pi(6, 0.0);
  qm_qq(pop.data(), Pi.data(), C.data(), e, off, 3, 3);
  EXPECT_NEAR(pop[0] + pop[1] + pop[2], 3.0, 1e-13);
  for (int A = 0; A < 3; ++A) {
    double row = 0;
    for (int B = 0; B < 3; ++B) row += Pi[at(A, B)];
    EXPECT_NEAR(row, 0.0, 1e-13) << A;
    EXPECT_LT(Pi[at(A, A)], 0.0);  // a potential on A draws charge to it
  }
}

TEST(QmAnalysis, BlockProducts) {
  const int32_t off[3] = {0, 2, 5};  // blocks 2 x 2, 2 x 3, 3 x 3
  std::mt19937 g(9);
  std::uniform_real_distribution<double> u(-1, 1);
  Vec P(15);
  for (double& x : P) x = u(g);
  auto block = [&](const Vec& M, int J, int I, int r, int c) { return M[at(off[J] + r, off[I] + c)]; };
  for (int root : {0, 1}) {
    Vec R(15);
    qm_D3nn(R.data(), P.data(), off, 2, root);
    for (int I = 0; I < 2; ++I)
      for (int J = 0; J <= I; ++J) {
        const int nJ = off[J + 1] - off[J], nI = off[I + 1] - off[I];
        // G = B'B (nI x nI).
        Vec G(nI * nI, 0.0), RR(nI * nI, 0.0), G2(nI * nI, 0.0);
        for (int a = 0; a < nI; ++a)
          for (int c = 0; c < nI; ++c)
            for (int k = 0; k < nJ; ++k) G[a + nI * c] += block(P, J, I, k, a) * block(P, J, I, k, c);
        for (int a = 0; a < nI; ++a)
          for (int c = 0; c < nI; ++c)
            for (int k = 0; k < nI; ++k) G2[a + nI * c] += G[a + nI * k] * G[k + nI * c];
        if (root) {  // R'R = (B'B)^2
          for (int a = 0; a < nI; ++a)
            for (int c = 0; c < nI; ++c)
              for (int k = 0; k < nJ; ++k) RR[a + nI * c] += block(R, J, I, k, a) * block(R, J, I, k, c);
          for (int x = 0; x < nI * nI; ++x) EXPECT_NEAR(RR[x], G2[x], 1e-11) << I << J;
        } else {  // R = B G
          for (int r = 0; r < nJ; ++r)
            for (int c = 0; c < nI; ++c) {
              double x = 0;
              for (int k = 0; k < nI; ++k) x += block(P, J, I, r, k) * G[k + nI * c];
              EXPECT_NEAR(block(R, J, I, r, c), x, 1e-13);
            }
        }
      }
  }
  // B'B = 4 I: the root gives 2 B; the same array in and out.
  const int32_t off1[3] = {0, 1, 3};
  Vec Q(6, 0.0);
  Q[at(1, 0)] = 2.0, Q[at(2, 0)] = 0.0, Q[at(1, 1)] = 2.0, Q[at(2, 2)] = 2.0;
  Vec want = Q;
  qm_D3nn(Q.data(), Q.data(), off1, 2, 1);
  for (int x = 0; x < 6; ++x) EXPECT_NEAR(Q[x], 2.0 * want[x], 1e-13) << x;
}

// Eigenvalues of a packed symmetric matrix, ascending (Jacobi sweeps).
Vec eigenvalues(Vec A, int n) {
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0;
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < p; ++q) off += A[at(p, q)] * A[at(p, q)];
    if (off < 1e-30) break;
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < p; ++q) {
        const double apq = A[at(p, q)];
        if (std::fabs(apq) < 1e-300) continue;
        const double th = 0.5 * std::atan2(2 * apq, A[at(q, q)] - A[at(p, p)]);
        const double c = std::cos(th), s = std::sin(th);
        for (int k = 0; k < n; ++k) {
          if (k == p || k == q) continue;
          const double akp = A[at(k, p)], akq = A[at(k, q)];
          A[at(k, p)] = c * akp - s * akq;
          A[at(k, q)] = s * akp + c * akq;
        }
        const double app = A[at(p, p)], aqq = A[at(q, q)];
        A[at(p, p)] = c * c * app - 2 * s * c * apq + s * s * aqq;
        A[at(q, q)] = s * s * app + 2 * s * c * apq + c * c * aqq;
        A[at(p, q)] = 0.0;
      }
  }
  Vec e(n);
  for (int i = 0; i < n; ++i) e[i] = A[at(i, i)];
  std::sort(e.begin(), e.end());
  return e;
}

TEST(QmAnalysis, MinimalSetFockKeepsTheOccupiedLevels) {
  constexpr int n = 7, no = 3;
  std::mt19937 g(13);
  std::uniform_real_distribution<double> u(-1, 1);
  Vec C(n * n);
  for (double& x : C) x = u(g);
  for (int k = 0; k < n; ++k) {
    for (int j = 0; j < k; ++j) {
      double d = 0;
      for (int i = 0; i < n; ++i) d += C[i + n * k] * C[i + n * j];
      for (int i = 0; i < n; ++i) C[i + n * k] -= d * C[i + n * j];
    }
    double r = 0;
    for (int i = 0; i < n; ++i) r += C[i + n * k] * C[i + n * k];
    for (int i = 0; i < n; ++i) C[i + n * k] /= std::sqrt(r);
  }
  const double e[n] = {-2.0, -1.5, -1.0, 0.2, 0.7, 1.3, 2.1};
  Vec F(n * (n + 1) / 2, 0.0);  // F = C diag(e) C'
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k < n; ++k) F[at(i, j)] += C[i + n * k] * e[k] * C[j + n * k];
  // m = n: an orthonormal basis of everything, the spectrum of F.
  Vec Fm(n * (n + 1) / 2);
  qm_mab(Fm.data(), F.data(), C.data(), no, n, n);
  Vec w = eigenvalues(Fm, n);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(w[k], e[k], 1e-10) << k;
  // m = 5: the occupied orbitals lie in the set, so their levels stay.
  constexpr int m = 5;
  Vec F5(m * (m + 1) / 2);
  qm_mab(F5.data(), F.data(), C.data(), no, m, n);
  w = eigenvalues(F5, m);
  for (int k = 0; k < no; ++k) EXPECT_NEAR(w[k], e[k], 1e-10) << k;
  EXPECT_GT(w[no], e[no] - 1e-10);  // the virtual levels bounded below
}

TEST(QmAnalysis, OrbitalPrintMarks) {
  const int32_t off[3] = {0, 1, 5};
  Vec C(5 * 4, 0.5);
  const double e[4] = {-1, -0.5, 0.25, 1};
  auto print = [&](int norb, int nc, int ns) {
    testing::internal::CaptureStdout();
    qm_ceprint(C.data(), e, off, 5, norb, nc, ns, 2);
    return testing::internal::GetCapturedStdout();
  };
  std::string out = print(4, 2, 1);
  EXPECT_EQ(out.substr(0, 50), "\n          e: -1.00000 -0.50000  0.25000  1.00000\n");
  EXPECT_NE(out.find("   i at l  m      1        2 o      3 s      4 v\n"), std::string::npos) << out;
  EXPECT_NE(out.find("   4  2 1 +1  0.50000"), std::string::npos) << out;
  EXPECT_NE(out.find("   5  2 1 -1"), std::string::npos) << out;
  EXPECT_NE(out.find("   1  1 0  0"), std::string::npos) << out;
  out = print(4, 0, 0);
  EXPECT_EQ(out.find(" o"), std::string::npos);
  EXPECT_NE(out.find("      1 v      2  "), std::string::npos) << out;
  out = print(0, 0, 0);
  EXPECT_NE(out.find("\n   3  2 1  0\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace qv
