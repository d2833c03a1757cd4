// The expanded supermatrix: the single-process J and K contractions of the
// stores equal the dense contractions over the supermatrix of the same
// stores; the r^-6 and nuclear-type spreads; the potential at points (the
// closed value of an s atom, the three mixed layouts alike).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/energy_terms/supermatrix_1p.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/exchange_1p.hpp"

namespace qv {
namespace {

using test::kR4;
using test::kZ4;

using QmSupermatrix = test::RandomSet;

int64_t T(int64_t a, int64_t b) { return a >= b ? a * (a + 1) / 2 + b : b * (b + 1) / 2 + a; }

TEST_F(QmSupermatrix, JAndKEqualTheDenseContraction) {
  char* b = make("m 1 0 0 0", false);
  int32_t off[9];
  qm_num(off, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kZ4, b, 4);
  const int N = off[8];
  const int64_t pairs = int64_t{N} * (N + 1) / 2;
  std::mt19937 g(41);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> D(pairs);
  for (auto& x : D) x = u(g);
  for (int bits : {0, 4}) {
    qmp::seti(b, qmp::kTwoCentre, bits);
    int32_t n0, n1;
    qm_numR(&n0, &n1, off, 4, bits, 4);
    std::vector<double> R(n0 + n1 + 1), S(pairs * (pairs + 1) / 2);
    qm_Rn_1p(R.data(), kR4, kZ4, b, 4, 4, 0);
    qm_movRn_1p(S.data(), R.data(), off, 4, bits, 4, 1);
    std::vector<double> J(pairs, 0.0), K(pairs, 0.0);
    qm_FJ_1p(J.data(), D.data(), R.data(), off, 4, bits, 1);
    qm_FK_1p(K.data(), D.data(), R.data(), off, 4, bits, 1.0, 1);
    for (int m = 0; m < N; ++m)
      for (int v = 0; v <= m; ++v) {
        double j = 0, k = 0;
        for (int l = 0; l < N; ++l)
          for (int s = 0; s < N; ++s) {
            j += S[T(T(m, v), T(l, s))] * D[T(l, s)];
            k += -0.5 * S[T(T(m, l), T(v, s))] * D[T(l, s)];
          }
        EXPECT_NEAR(J[T(m, v)], j, 1e-11) << bits << " " << m << "," << v;
        EXPECT_NEAR(K[T(m, v)], k, 1e-11) << bits << " " << m << "," << v;
      }
  }
  // The r^-6 matrix lands on ((mu mu)|(nu nu)).
  const int T0 = off[4];
  std::vector<double> G6(T0 * (T0 + 1) / 2), S0(int64_t{T0} * (T0 + 1) / 2 * (T0 * (T0 + 1) / 2 + 1) / 2, 0.0);
  qm_R6n_1p(G6.data(), kR4, kZ4, b, 4);
  qm_movR6n_1p(S0.data(), G6.data(), T0);
  EXPECT_EQ(S0[T(T(5, 5), T(0, 0))], G6[T(5, 0)]);
  EXPECT_EQ(S0[T(T(2, 2), T(1, 1))], 0.0);  // one atom: no r^-6 part
  arena_free(b);
}

TEST_F(QmSupermatrix, PotentialAtPoints) {
  char* b = make("m 1 0 0 0", false);
  int32_t off[9];
  qm_num(off, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kZ4, b, 4);
  const int N0 = off[4], N1 = off[8] - N0, N = off[8];
  // An s-only atom with D(0,0) = 1: the potential 1 / r.
  const int32_t Z1[1] = {1};
  const double X1[3] = {0.1, 0.2, 0.3}, P[6] = {1.1, 0.2, 0.3, 0.1, -1.8, 0.3};
  const double one = 1.0;
  double v[2] = {0, 0};
  qm_Vr0Dn_1p(v, &one, P, X1, Z1, b, 2, 1);
  EXPECT_NEAR(v[0], 1.0, 1e-14);
  EXPECT_NEAR(v[1], 1 / 2.0, 1e-14);
  // The mixed density in its three layouts gives the same values.
  std::mt19937 g(5);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> full(N0 * N1), packed(N * (N + 1) / 2, 0.0), atoms;
  for (int a = 0; a < 4; ++a)
    for (int r = off[a]; r < off[a + 1]; ++r)
      for (int c = off[4 + a]; c < off[5 + a]; ++c) {
        const double x = u(g);
        full[r * N1 + (c - N0)] = x;
        packed[T(r, c)] = x;
      }
  for (int a = 0; a < 4; ++a)
    for (int r = off[a]; r < off[a + 1]; ++r)
      for (int c = off[4 + a]; c < off[5 + a]; ++c) atoms.push_back(full[r * N1 + (c - N0)]);
  double w[3][2] = {};
  qm_Vr1Dn_1p(w[0], full.data(), P, kR4, kZ4, b, 2, 4, 1);
  qm_Vr1Dn_1p(w[1], packed.data(), P, kR4, kZ4, b, 2, 4, 0);
  qm_Vr1Dn_1p(w[2], atoms.data(), P, kR4, kZ4, b, 2, 4, -1);
  for (int p = 0; p < 2; ++p) {
    EXPECT_NEAR(w[0][p], w[1][p], 1e-14);
    EXPECT_NEAR(w[0][p], w[2][p], 1e-14);
    EXPECT_NE(w[0][p], 0.0);
  }
  arena_free(b);
}

}  // namespace
}  // namespace qv
