// The local MP2 kernels on random models: the factorised operator equals
// its eight-index sum (the slow reference twin) for pair-symmetric
// amplitudes, and on one atom with a non-redundant local basis the
// pair-domain preconditioner is the exact inverse of minus that operator
// (its denominators are e_i + e_j - e_a - e_b: A Z = -R); with three atoms
// it leaves zero exactly the elements whose orbitals lie on all three.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "correlation/orbital_optimised/rn_atloc.hpp"
#include "runtime/arena.hpp"

namespace qv::local_mp2_test {
namespace {

using I = int64_t;
using Vec = std::vector<double>;

class LocalMp2 : public ::testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 22, 0);
    memm(&free_at_start, 0, 'm');
  }
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start) << "arena blocks left behind";
  }
  uint64_t free_at_start = 0;
};

// Symmetric n x n: an overlap near the unit matrix, or a Fock block with
// the given diagonal offset.
Vec symmetric(I n, std::mt19937_64& rng, double spread, double diagonal, double step) {
  std::uniform_real_distribution<double> u(-spread, spread);
  Vec M(n * n);
  for (I p = 0; p < n; ++p)
    for (I q = 0; q <= p; ++q) M[p * n + q] = M[q * n + p] = u(rng) + (p == q ? diagonal + step * p : 0.0);
  return M;
}

Vec pair_symmetric(I no, I nv, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec T(no * no * nv * nv);
  for (double& x : T) x = u(rng);
  Vec S(T.size());
  for (I i = 0; i < no; ++i)
    for (I j = 0; j < no; ++j)
      for (I a = 0; a < nv; ++a)
        for (I b = 0; b < nv; ++b)
          S[((i * no + j) * nv + a) * nv + b] =
              0.5 * (T[((i * no + j) * nv + a) * nv + b] + T[((j * no + i) * nv + b) * nv + a]);
  return S;
}

TEST_F(LocalMp2, FactorisedOperatorEqualsTheEightIndexSum) {
  std::mt19937_64 rng(21);
  const I no = 3, nv = 4;
  const Vec Soo = symmetric(no, rng, 0.2, 1.0, 0.0), Svv = symmetric(nv, rng, 0.2, 1.0, 0.0);
  const Vec Foo = symmetric(no, rng, 0.1, -1.5, 0.2), Fvv = symmetric(nv, rng, 0.1, 0.5, 0.3);
  const Vec T = pair_symmetric(no, nv, rng);
  Vec Q(T.size()), Q8(T.size());
  rci_SF2T2(Q.data(), T.data(), Soo.data(), Svv.data(), Foo.data(), Fvv.data(), int(no), int(nv));
  rci_SF2T2_n8(Q8.data(), T.data(), Soo.data(), Svv.data(), Foo.data(), Fvv.data(), int(no), int(nv));
  for (size_t x = 0; x < Q.size(); ++x) EXPECT_NEAR(Q[x], Q8[x], 1e-12) << x;
}

TEST_F(LocalMp2, OneDomainPreconditionerInvertsTheOperator) {
  std::mt19937_64 rng(22);
  const I no = 3, nv = 4;
  const Vec Soo = symmetric(no, rng, 0.2, 1.0, 0.0), Svv = symmetric(nv, rng, 0.2, 1.0, 0.0);
  const Vec Foo = symmetric(no, rng, 0.1, -1.5, 0.2), Fvv = symmetric(nv, rng, 0.1, 0.5, 0.3);
  const Vec R = pair_symmetric(no, nv, rng);
  const int32_t oc[2] = {0, int32_t(no)}, vc[2] = {0, int32_t(nv)};
  Vec Z(R.size()), AZ(R.size());
  rci_T2_r(Z.data(), R.data(), Soo.data(), Svv.data(), Foo.data(), Fvv.data(), oc, vc, 1);
  rci_SF2T2(AZ.data(), Z.data(), Soo.data(), Svv.data(), Foo.data(), Fvv.data(), int(no), int(nv));
  for (size_t x = 0; x < R.size(); ++x) EXPECT_NEAR(AZ[x], -R[x], 1e-10) << x;
}

TEST_F(LocalMp2, ThreeAtomsLeaveTheOtherElementsZero) {
  std::mt19937_64 rng(23);
  const I no = 3, nv = 3;
  const Vec Soo = symmetric(no, rng, 0.2, 1.0, 0.0), Svv = symmetric(nv, rng, 0.2, 1.0, 0.0);
  const Vec Foo = symmetric(no, rng, 0.1, -1.5, 0.2), Fvv = symmetric(nv, rng, 0.1, 0.5, 0.3);
  const Vec R = pair_symmetric(no, nv, rng);
  // One local occupied and one local virtual orbital per atom.
  const int32_t oc[4] = {0, 1, 2, 3}, vc[4] = {0, 1, 2, 3};
  Vec Z(R.size());
  rci_T2_r(Z.data(), R.data(), Soo.data(), Svv.data(), Foo.data(), Fvv.data(), oc, vc, 3);
  for (I i = 0; i < no; ++i)
    for (I j = 0; j < no; ++j)
      for (I a = 0; a < nv; ++a)
        for (I b = 0; b < nv; ++b) {
          const int atoms = (1 << i) | (1 << j) | (1 << a) | (1 << b);
          const bool in_pair = atoms != 7;  // on at most two of the three atoms
          const double z = Z[((i * no + j) * nv + a) * nv + b];
          if (in_pair)
            EXPECT_NE(z, 0.0) << i << j << a << b;
          else
            EXPECT_EQ(z, 0.0) << i << j << a << b;
        }
}

}  // namespace
}  // namespace qv::local_mp2_test
