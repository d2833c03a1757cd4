// The two-body valence model (n4_FJ, n4_FK, n4_VJ_VK, n4_EFR) against
// independent references:
//  - the contractions against the full four-index sums over ordered k, l
//    of a random pair kernel (a lost factor 2 on off-diagonal pairs, or a
//    swapped exchange index, is O(1) off);
//  - the rearrangement: the exchange kernel -[(ik|jl) + (il|jk)]/2 of a
//    random Coulomb-form kernel returns that kernel, and the Coulomb kernel
//    returns G - 2X;
//  - the SCF without kernels against the closed form (aufbau in the
//    eigenvectors of Fo), and with random R, V, Z against a direct
//    evaluation of the energy and of the occupied-virtual Fock blocks from
//    the returned orbitals (stationary to 1e-8, energy to 1e-12).
#include "dft/ks/n4_two_body_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;

int64_t pair(int i, int j) { return packed_index(i, j); }

class TwoBodyModel : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }

  static Vec random(int64_t count, double scale, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Vec v(count);
    for (double& x : v) x = scale * u(gen);
    return v;
  }
  // (ij|kl) of a packed pair kernel.
  static double at(const Vec& K, int i, int j, int k, int l) { return K[packed_index(pair(i, j), pair(k, l))]; }
  static double full(const Vec& D, int i, int j) { return D[packed_index(i, j)]; }
};

TEST_F(TwoBodyModel, ContractionsAreTheFullSums) {
  const int n = 5;
  const int64_t m = packed_size(n);
  const Vec K = random(packed_size(m), 1.0, 7), D = random(m, 1.0, 8);
  Vec J(m, 0.25), X(m, 0.25);  // the contractions add to what is there
  n4_FJ(J.data(), D.data(), K.data(), n);
  n4_FK(X.data(), D.data(), K.data(), n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double sj = 0.0, sx = 0.0;
      for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) {
          sj += at(K, i, j, k, l) * full(D, k, l);
          sx += at(K, i, k, j, l) * full(D, k, l);
        }
      EXPECT_NEAR(J[pair(i, j)], 0.25 + sj, 1e-12) << i << " " << j;
      EXPECT_NEAR(X[pair(i, j)], 0.25 - sx, 1e-12) << i << " " << j;
    }
}

TEST_F(TwoBodyModel, ExchangeKernelRearrangesToTheCoulombKernel) {
  const int n = 4;
  const int64_t m = packed_size(n), mm = packed_size(m);
  const Vec G = random(mm, 1.0, 11);
  Vec X(mm), H(mm), back(mm, 0.0), twice(mm, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k < n; ++k)
        for (int l = 0; l <= k; ++l) {
          const double x = 0.5 * (at(G, i, k, j, l) + at(G, i, l, j, k));
          X[packed_index(pair(i, j), pair(k, l))] = -x;
          H[packed_index(pair(i, j), pair(k, l))] = x;
        }
  n4_VJ_VK(back.data(), X.data(), n);
  n4_VJ_VK(twice.data(), G.data(), n);
  for (int64_t p = 0; p < mm; ++p) {
    EXPECT_NEAR(back[p], G[p], 1e-14) << p;
    EXPECT_NEAR(twice[p], G[p] - 2.0 * H[p], 1e-14) << p;
  }
  const Vec zero(mm, 0.0);
  n4_VJ_VK(back.data(), zero.data(), n);
  for (double v : back) EXPECT_EQ(v, 0.0);
}

// E and the largest occupied-virtual Fock element of the model at the
// given orbitals, by the four-index sums.
struct Direct {
  double E = 0.0, g = 0.0;
};

Direct evaluate(const Vec& Fo, double E0, const Vec& R, const Vec& V, const Vec& Z, const Vec& occ, const Vec* U,
                const int* no, int n) {
  auto at = [&](const Vec& K, int i, int j, int k, int l) { return K[packed_index(pair(i, j), pair(k, l))]; };
  std::vector<Vec> dD(2, Vec(int64_t{n} * n, 0.0));
  for (int s = 0; s < 2; ++s)
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q) {
        double v = p == q ? -occ[p] : 0.0;
        for (int o = 0; o < no[s]; ++o) v += U[s][o * n + p] * U[s][o * n + q];
        dD[s][p * n + q] = v;
      }
  Direct d;
  d.E = E0;
  std::vector<Vec> F(2, Vec(int64_t{n} * n, 0.0));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double tot = dD[0][i * n + j] + dD[1][i * n + j], spin = dD[0][i * n + j] - dD[1][i * n + j];
      d.E += Fo[pair(i, j)] * tot;
      for (int s = 0; s < 2; ++s) F[s][i * n + j] = Fo[pair(i, j)];
      for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) {
          const double tkl = dD[0][k * n + l] + dD[1][k * n + l], skl = dD[0][k * n + l] - dD[1][k * n + l];
          d.E += 0.5 * at(R, i, j, k, l) * tot * tkl + 0.5 * at(Z, i, j, k, l) * spin * skl;
          for (int s = 0; s < 2; ++s) {
            d.E -= 0.5 * at(V, i, k, j, l) * dD[s][i * n + j] * dD[s][k * n + l];
            F[s][i * n + j] += at(R, i, j, k, l) * tkl + (s == 0 ? 1 : -1) * at(Z, i, j, k, l) * skl -
                               at(V, i, k, j, l) * dD[s][k * n + l];
          }
        }
    }
  for (int s = 0; s < 2; ++s)
    for (int a = no[s]; a < n; ++a)
      for (int o = 0; o < no[s]; ++o) {
        double v = 0.0;
        for (int p = 0; p < n; ++p)
          for (int q = 0; q < n; ++q) v += U[s][a * n + p] * F[s][p * n + q] * U[s][o * n + q];
        d.g = std::max(d.g, std::fabs(v));
      }
  return d;
}

TEST_F(TwoBodyModel, WithoutKernelsTheSCFIsTheAufbauOfFo) {
  const int n = 6, na = 3, nb = 2;
  const int64_t m = packed_size(n), mm = packed_size(m);
  Vec Fo = random(m, 0.5, 3);
  for (int i = 0; i < n; ++i) Fo[pair(i, i)] += 0.4 * i;
  const Vec zero(mm, 0.0), occ = {1.0, 1.0, 0.5, 0.0, 0.0, 0.0};
  Vec Ua(n * n), Ub(n * n), ea(n), eb(n);
  double E = 0.0;
  n4_EFR(&E, Ua.data(), Ub.data(), ea.data(), eb.data(), Fo.data(), -1.5, std::ldexp(1.0, -30), zero.data(),
         nullptr, nullptr, occ.data(), n, na, nb, 16, 16);
  // The eigenvalues of Fo by an independent route: the model's own direct
  // evaluation at the returned orbitals, which must be stationary, and the
  // energy sum of the occupied orbital energies of both spins.
  double expected = -1.5;
  for (int i = 0; i < n; ++i) expected -= 2.0 * occ[i] * Fo[pair(i, i)];
  for (int i = 0; i < na; ++i) expected += ea[i];
  for (int i = 0; i < nb; ++i) expected += eb[i];
  EXPECT_NEAR(E, expected, 1e-12);
  // ea are the eigenvalues of Fo: Fo c = e c.
  for (int k = 0; k < n; ++k)
    for (int p = 0; p < n; ++p) {
      double v = 0.0;
      for (int q = 0; q < n; ++q) v += Fo[pair(p, q)] * Ua[k * n + q];
      EXPECT_NEAR(v, ea[k] * Ua[k * n + p], 1e-10);
    }
  for (int k = 1; k < n; ++k) EXPECT_LE(ea[k - 1], ea[k]);
}

TEST_F(TwoBodyModel, SCFIsStationaryAndItsEnergyTheDirectOne) {
  const int n = 6, na = 3, nb = 2;
  const int64_t m = packed_size(n), mm = packed_size(m);
  Vec Fo = random(m, 0.3, 21);
  for (int i = 0; i < n; ++i) Fo[pair(i, i)] += 0.5 * i - 0.8;
  // A positive Coulomb-like R (sum of outer products of pair vectors), a
  // smaller exchange V of the same form and a spin kernel Z.
  auto gram = [&](unsigned seed, double scale) {
    const Vec a = random(3 * m, 1.0, seed);
    Vec K(mm, 0.0);
    for (int64_t P = 0; P < m; ++P)
      for (int64_t Q = 0; Q <= P; ++Q)
        for (int r = 0; r < 3; ++r) K[packed_index(P, Q)] += scale * a[r * m + P] * a[r * m + Q];
    return K;
  };
  const Vec R = gram(31, 0.08), V = gram(32, 0.03), Z = gram(33, -0.02);
  const Vec occ = {1.0, 1.0, 0.5, 0.25, 0.0, 0.0};
  Vec Ua(n * n), Ub(n * n), ea(n), eb(n);
  double E = 0.0;
  n4_EFR(&E, Ua.data(), Ub.data(), ea.data(), eb.data(), Fo.data(), 0.75, std::ldexp(1.0, -30), R.data(), V.data(),
         Z.data(), occ.data(), n, na, nb, 16, 16);
  const Vec U[2] = {Ua, Ub};
  const int no[2] = {na, nb};
  const Direct d = evaluate(Fo, 0.75, R, V, Z, occ, U, no, n);
  EXPECT_NEAR(E, d.E, 1e-12);
  EXPECT_LT(d.g, 1e-8);
  // Orthonormal orbitals.
  for (int s = 0; s < 2; ++s)
    for (int k = 0; k < n; ++k)
      for (int l = 0; l <= k; ++l) {
        double v = 0.0;
        for (int p = 0; p < n; ++p) v += U[s][k * n + p] * U[s][l * n + p];
        EXPECT_NEAR(v, k == l ? 1.0 : 0.0, 1e-12);
      }
}

}  // namespace
}  // namespace qv
