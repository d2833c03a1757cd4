// The packed two-electron stores over a parameter set with random tables:
// the writers reach exactly the sizes the size routines give for every
// table combination and level; the J and K energies of a rotation-invariant
// density (isotropic within each shell) from the stores are unchanged when
// the molecule is turned; the r^-6 matrix is zero on the atoms' own blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/exchange_1p.hpp"

namespace qv {
namespace {

using test::kR4;
using test::kZ4;

using QmStores = test::RandomSet;

TEST_F(QmStores, SizesAgreeWithTheWriters) {
  char* b = make("m 1 0 0 0", false);
  int32_t off[9];
  qm_num(off, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kZ4, b, 4);
  for (int bits : {0, 4, 8, 12})
    for (int level : {1, 4}) {
      qmp::seti(b, qmp::kTwoCentre, bits);
      int32_t n0, n1;
      qm_numR(&n0, &n1, off, 4, bits, level);
      std::vector<double> R(n0 + 1), R2(n0 + 1), R1(n1 + 1);
      EXPECT_EQ(qm_R0n_1p(R.data(), R2.data(), kR4, kZ4, b, 4, 0), n0) << bits;
      EXPECT_EQ(qm_R1n_1p(R1.data(), kR4, kZ4, b, 4, level, 0), n1) << level;
    }
  int32_t z0, z1, r3;
  qm_numZ(&z0, &z1, off, 4);
  std::vector<double> Zs(z0 + z1);
  EXPECT_EQ(qm_Zn_1p(Zs.data(), kR4, kZ4, b, 4), z0 + z1);
  qm_numR3(&r3, off, 4);
  EXPECT_EQ(r3, 2 * 1 + 2 * (10 * 11 * 12 / 6));  // two s-only H, two sp atoms
  arena_free(b);
}

// The packed one-centre and (ij|ij) layouts fold the exchange of the two
// pairs, which the neighbour and exchange-type blocks have only when the
// records of a list are alike: the set is made so.
TEST_F(QmStores, JAndKEnergiesTurnWithTheMolecule) {
  alike_ = true;
  char* b = make("m 1 0 0 0", false);
  int32_t off[9], T0, T1;
  qm_num(off, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kZ4, b, 4);
  qm_num(nullptr, nullptr, nullptr, nullptr, &T0, &T1, nullptr, kZ4, b, 4);
  const int n = T0 + T1;
  // Isotropic within each shell: unchanged by any rotation.
  std::vector<double> D(n * (n + 1) / 2, 0.0);
  for (int a = 0; a < 4; ++a)
    for (int set = 0; set < 2; ++set) {
      const int first = set == 0 ? off[a] : off[4 + a], last = set == 0 ? off[a + 1] : off[5 + a];
      for (int f = first; f < last; ++f) {
        const int l = static_cast<int>(std::sqrt(f - first));
        D[f * (f + 1) / 2 + f] = 0.3 + 0.2 * l + 0.1 * a + 0.05 * set;
      }
    }
  double turned[12];
  test::turn(kR4, turned, 4);
  for (int bits : {0, 12}) {
    qmp::seti(b, qmp::kTwoCentre, bits);
    int32_t n0, n1;
    qm_numR(&n0, &n1, off, 4, bits, 4);
    double e[2][2];
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<double> R(n0 + n1 + 1);
      qm_Rn_1p(R.data(), pass ? turned : kR4, kZ4, b, 4, 4, 0);
      std::vector<double> J(D.size(), 0.0), K(D.size(), 0.0);
      qm_FJ_1p(J.data(), D.data(), R.data(), off, 4, bits, 1);
      qm_FK_1p(K.data(), D.data(), R.data(), off, 4, bits, 1.0, 1);
      e[pass][0] = e[pass][1] = 0;
      for (int r = 0; r < n; ++r)
        for (int c = 0; c <= r; ++c) {
          const double w = r == c ? 0.5 : 1.0;
          e[pass][0] += w * J[r * (r + 1) / 2 + c] * D[r * (r + 1) / 2 + c];
          e[pass][1] += w * K[r * (r + 1) / 2 + c] * D[r * (r + 1) / 2 + c];
        }
    }
    EXPECT_NEAR(e[0][0], e[1][0], 1e-11 * std::fabs(e[0][0])) << bits;
    EXPECT_NEAR(e[0][1], e[1][1], 1e-11 * std::fabs(e[0][1]) + 1e-14) << bits;
    EXPECT_NE(e[0][0], 0.0);
  }
  std::vector<double> G6(T0 * (T0 + 1) / 2, 7.0);
  qm_R6n_1p(G6.data(), kR4, kZ4, b, 4);
  for (int a = 0; a < 4; ++a)
    for (int r = off[a]; r < off[a + 1]; ++r)
      for (int c = off[a]; c <= r; ++c) EXPECT_EQ(G6[r * (r + 1) / 2 + c], 0.0);
  for (double x : G6) EXPECT_NE(x, 7.0);
  arena_free(b);
}

}  // namespace
}  // namespace qv
