// Mulliken populations and Mayer bond orders on given S D products: the
// closed forms of H2 and H2+ in one function per atom, the sum rules of an
// idempotent density in a random metric, and the printed table (labels,
// threshold, four entries a line).
#include "properties/analysis/bond_orders.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace qv {
namespace {

// M = S C C^T over the k columns of C (n x k, column by column), S full.
std::vector<double> sd(const std::vector<double>& S, const std::vector<double>& C, int n, int k) {
  std::vector<double> D(n * n, 0.0), M(n * n, 0.0);
  for (int i = 0; i < k; ++i)
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q) D[p + n * q] += C[p + n * i] * C[q + n * i];
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q)
      for (int r = 0; r < n; ++r) M[p + n * q] += S[p + n * r] * D[r + n * q];
  return M;
}

// H2 with one s function per atom of overlap s: the bonding orbital
// (1, 1) / sqrt(2 (1 + s)). Closed shell: charges 0, spins 0, order 1; one
// electron (H2+): charges and spins 1/2, order 1/2, whatever s.
TEST(BondOrders, HydrogenMoleculeClosedForms) {
  for (const double s : {0.1, 0.6593, 0.95}) {
    const std::vector<double> S = {1.0, s, s, 1.0};
    const double c = 1.0 / std::sqrt(2.0 * (1.0 + s));
    const std::vector<double> C = {c, c};
    const auto M = sd(S, C, 2, 1);
    const int32_t off[3] = {0, 1, 2};
    struct Case {
      int spins;  // 1: one alpha electron, 2: one of each
      double charge, spin, order;
    };
    for (const Case& k : {Case{2, 0.0, 0.0, 1.0}, Case{1, 0.5, 0.5, 0.5}}) {
      double q[2] = {1.0, 1.0}, sp[2] = {0.0, 0.0}, bo[3] = {0.0, 0.0, 0.0};
      bonds_add(M.data(), bo, q, sp, off, 2, 1, 2);
      if (k.spins == 2) bonds_add(M.data(), bo, q, sp, off, 2, -1, 2);
      for (int a = 0; a < 2; ++a) {
        EXPECT_NEAR(q[a], k.charge, 1e-14) << s;
        EXPECT_NEAR(sp[a], k.spin, 1e-14) << s;
      }
      EXPECT_NEAR(bo[1], k.order, 1e-14) << s;
      EXPECT_EQ(bo[0], 0.0);
      EXPECT_EQ(bo[2], 0.0);
    }
  }
}

// Random metric and k orbitals orthonormal in it (D S D = D): with every
// function its own atom, the gross populations sum to k and the pair orders
// to tr((DS)^2) - sum of squared diagonal = k - sum M_mumu^2; with the
// functions grouped onto atoms the charges still sum to Z - 2k.
TEST(BondOrders, SumRulesOfAnIdempotentDensity) {
  const int n = 7, k = 3;
  std::mt19937 rng(47);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  std::vector<double> A(n * n), S(n * n, 0.0);
  for (double& x : A) x = u(rng);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) {
      for (int r = 0; r < n; ++r) S[p + n * q] += A[r + n * p] * A[r + n * q];
      if (p == q) S[p + n * q] += 1.0;
    }
  // Gram-Schmidt in the metric S.
  std::vector<double> C(n * k);
  for (double& x : C) x = u(rng);
  const auto sdot = [&](int i, int j) {
    double x = 0.0;
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q) x += C[p + n * i] * S[p + n * q] * C[q + n * j];
    return x;
  };
  for (int i = 0; i < k; ++i) {
    for (int j = 0; j < i; ++j) {
      const double o = sdot(i, j);
      for (int p = 0; p < n; ++p) C[p + n * i] -= o * C[p + n * j];
    }
    const double norm = std::sqrt(sdot(i, i));
    for (int p = 0; p < n; ++p) C[p + n * i] /= norm;
  }
  const auto M = sd(S, C, n, k);
  std::vector<int32_t> each(n + 1);
  for (int p = 0; p <= n; ++p) each[p] = p;
  std::vector<double> q(n, 0.0), sp(n, 0.0), bo(n * (n + 1) / 2, 0.0);
  bonds_add(M.data(), bo.data(), q.data(), sp.data(), each.data(), n, 1, n);
  double pop = 0.0, orders = 0.0, diagonal = 0.0;
  for (int p = 0; p < n; ++p) {
    pop += sp[p];
    diagonal += M[p + n * p] * M[p + n * p];
    EXPECT_DOUBLE_EQ(q[p], -sp[p]);
  }
  for (double b : bo) orders += b;
  EXPECT_NEAR(pop, k, 1e-12);
  EXPECT_NEAR(orders, k - diagonal, 1e-12);

  const int32_t grouped[4] = {0, 3, 5, 7};
  std::vector<double> q3 = {8.0, 1.0, 1.0}, s3(3, 0.0), b3(6, 0.0);
  bonds_add(M.data(), b3.data(), q3.data(), s3.data(), grouped, n, 1, 3);
  bonds_add(M.data(), b3.data(), q3.data(), s3.data(), grouped, n, -1, 3);
  EXPECT_NEAR(q3[0] + q3[1] + q3[2], 10.0 - 2 * k, 1e-12);
  EXPECT_NEAR(s3[0] + s3[1] + s3[2], 0.0, 1e-14);
}

// Labels count the atoms of each element; an order of exactly the threshold
// is left out, a negative one above it in size is printed; entries go four a line.
TEST(BondOrders, PrintedTable) {
  const int atoms = 7;
  const int32_t z[atoms] = {6, 6, 6, 6, 6, 6, 1};
  std::vector<double> bo(atoms * (atoms + 1) / 2, 0.0);
  const auto at = [](int a, int b) { return a > b ? a * (a + 1) / 2 + b : b * (b + 1) / 2 + a; };
  bo[at(1, 0)] = 0.05;
  bo[at(2, 0)] = -0.06;
  for (int b = 1; b < atoms; ++b) bo[at(6, b)] = 1.0;
  const double q[atoms] = {}, s[atoms] = {};
  testing::internal::CaptureStdout();
  bonds_print(bo.data(), q, s, z, atoms, 0.05);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\n C6       0.0000   0.00000\n H1       0.0000   0.00000\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n  C1    |  C3   : -0.06\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n  H1    |  C2   :  1.00  C3   :  1.00  C4   :  1.00  C5   :  1.00\n        |  C6   :  1.00\n"),
            std::string::npos)
      << out;

  testing::internal::CaptureStdout();
  bonds_print(nullptr, nullptr, nullptr, nullptr, 0, 0.05);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n Overlap populations:\n  atom    charge   spin p.\n\n   Bond orders:\n");
}

}  // namespace
}  // namespace qv
