// Bond indices against the sum of squares of the pair blocks written out
// element by element, with and without the spin density; orbital
// populations summing to the occupied count and the atom-atom
// polarisabilities against the change of the populations of the lowest
// orbitals of F + v diag(atom A) (second-order perturbation theory),
// central differences in v.
#include "models/qm/populations/analysis_kernels.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "numlib/numerics/jacobi.hpp"
#include "runtime/arena.hpp"

namespace qv::bond_indices_test {
namespace {

TEST(QmBondIndices, SquaredPairBlocks) {
  memm(nullptr, uint64_t{1} << 20, 0);
  const std::vector<int32_t> off = {0, 4, 5, 9, 10};
  const int N = 10, natm = 4;
  std::mt19937 g(1);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> P(N * (N + 1) / 2), S(P.size());
  for (auto& x : P) x = u(g);
  for (auto& x : S) x = u(g);
  auto at = [&](const std::vector<double>& M, int i, int j) {
    return i >= j ? M[i * (i + 1) / 2 + j] : M[j * (j + 1) / 2 + i];
  };
  std::vector<double> b(6), bs(6);
  qm_bond(b.data(), P.data(), nullptr, off.data(), natm);
  qm_bond(bs.data(), P.data(), S.data(), off.data(), natm);
  for (int I = 1; I < natm; ++I)
    for (int J = 0; J < I; ++J) {
      double w = 0, ws = 0;
      for (int p = off[I]; p < off[I + 1]; ++p)
        for (int q = off[J]; q < off[J + 1]; ++q) w += at(P, p, q) * at(P, p, q), ws += at(S, p, q) * at(S, p, q);
      EXPECT_NEAR(b[I * (I - 1) / 2 + J], w, 1e-14);
      EXPECT_NEAR(bs[I * (I - 1) / 2 + J], w + ws, 1e-14);
    }
}

TEST(QmOrbitalPopulations, PolarisabilitiesAreTheResponseOfThePopulations) {
  memm(nullptr, uint64_t{1} << 20, 0);
  const std::vector<int32_t> off = {0, 4, 5, 6, 7};
  const int N = 7, natm = 4, no = 3;
  std::mt19937 g(3);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> F(N * (N + 1) / 2);
  for (auto& x : F) x = 0.3 * u(g);
  for (int i = 0; i < N; ++i) F[i * (i + 1) / 2 + i] += i < 3 ? -1.0 : 1.0;
  auto populations = [&](int A, double v, std::vector<double>* pi) {
    std::vector<double> H = F, V(N * N), e(N), pop(natm, 0.0), P(natm * (natm + 1) / 2, 0.0);
    for (int mu = off[A]; mu < off[A + 1]; ++mu) H[mu * (mu + 1) / 2 + mu] += v;
    jacdiag(H.data(), V.data(), e.data(), N, 0);
    qm_qq(pop.data(), P.data(), V.data(), e.data(), off.data(), no, natm);
    if (pi) *pi = P;
    return pop;
  };
  std::vector<double> Pi;
  const std::vector<double> pop0 = populations(0, 0, &Pi);
  double total = 0;
  for (double x : pop0) total += x;
  EXPECT_NEAR(total, no, 1e-13);
  const double h = 1e-5;
  for (int A = 0; A < natm; ++A) {
    const std::vector<double> pp = populations(A, h, nullptr), pm = populations(A, -h, nullptr);
    for (int B = 0; B < natm; ++B) {
      const double num = (pp[B] - pm[B]) / (2 * h);
      EXPECT_NEAR(Pi[A >= B ? A * (A + 1) / 2 + B : B * (B + 1) / 2 + A], num, 1e-8) << A << "," << B;
    }
  }
}

}  // namespace
}  // namespace qv::bond_indices_test
