// The spin-orbital bench arrays against the spatial ones they come from:
// the column order of the spin orbitals on a case with distinct values in
// every coefficient, the block-diagonal layout of a non-square matrix, and
// the identity between spin cases: the Hartree-Fock energy of the
// spin-orbital arrays and spin orbitals equals the unrestricted energy of the
// spatial arrays with the alpha and beta densities (a wrong spin block of the
// integrals changes the exchange, a misplaced orbital the densities).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "correlation/orbital_optimised/bench_records.hpp"
#include "runtime/arena.hpp"

namespace qv::spin_records_test {
namespace {

using I = int64_t;
using Vec = std::vector<double>;

Vec random_vec(I n, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec v(n);
  for (double& x : v) x = u(rng);
  return v;
}

TEST(SpinRecords, OrbitalColumnsInCoreOccupiedVirtualOrder) {
  constexpr int N = 4, Nc = 1, Noa = 2, Nob = 1;
  Vec Ca(N * N), Cb(N * N), C2(4 * N * N, 7.0);
  for (I k = 0; k < N; ++k)
    for (I p = 0; p < N; ++p) {
      Ca[p + N * k] = 10.0 * k + p + 1;
      Cb[p + N * k] = -(10.0 * k + p + 1);
    }
  sn_spin_orbitals(Ca.data(), Cb.data(), C2.data(), N, Nc, Noa, Nob);
  // alpha core, beta core, alpha 1 and 2, beta 1, alpha 3, beta 2 and 3.
  const int spin[8] = {0, 1, 0, 0, 1, 0, 1, 1};
  const int orbital[8] = {0, 0, 1, 2, 1, 3, 2, 3};
  for (I c = 0; c < 2 * N; ++c)
    for (I r = 0; r < 2 * N; ++r) {
      const I p = r % N;
      const bool mine = (r >= N) == (spin[c] == 1);
      const double want = !mine ? 0.0 : (spin[c] == 0 ? 1.0 : -1.0) * (10.0 * orbital[c] + p + 1);
      EXPECT_EQ(C2[r + 2 * N * c], want) << "row " << r << " column " << c;
    }
}

TEST(SpinRecords, NonSquareMatrixInBothDiagonalBlocks) {
  constexpr int n = 3, m = 2;
  std::mt19937_64 rng(5);
  const Vec A = random_vec(n * m, rng);
  Vec A2(4 * n * m, 7.0);
  sn_spin_matrix(A.data(), A2.data(), n, m);
  for (I c = 0; c < 2 * m; ++c)
    for (I r = 0; r < 2 * n; ++r) {
      const bool diagonal = (r >= n) == (c >= m);
      EXPECT_EQ(A2[r + 2 * n * c], diagonal ? A[r % n + n * (c % m)] : 0.0) << r << " " << c;
    }
}

// E = sum H D + 1/2 sum D J(D) - 1/2 sum_spin D_s K(D_s) over n functions,
// with J and K of the bench kernels.
double density_energy(const Vec& H, const Vec& V, const std::vector<const Vec*>& Ds, I n) {
  Vec D(n * n, 0.0), F(n * n, 0.0);
  for (const Vec* d : Ds)
    for (I k = 0; k < n * n; ++k) D[k] += (*d)[k];
  rnci_FJ(F.data(), D.data(), V.data(), static_cast<int>(n), 0.5);
  double e = 0.0;
  for (I k = 0; k < n * n; ++k) e += D[k] * (H[k] + F[k]);
  for (const Vec* d : Ds) {
    Vec K(n * n, 0.0);
    rnci_FK(K.data(), d->data(), V.data(), static_cast<int>(n), 0.5);
    for (I k = 0; k < n * n; ++k) e += (*d)[k] * K[k];
  }
  return e;
}

// D[p][q] = sum over the first occ orbitals of C[p,k] C[q,k] (columns of length n).
Vec density(const Vec& C, I n, I first, I occ) {
  Vec D(n * n, 0.0);
  for (I k = first; k < first + occ; ++k)
    for (I p = 0; p < n; ++p)
      for (I q = 0; q < n; ++q) D[p * n + q] += C[p + n * k] * C[q + n * k];
  return D;
}

TEST(SpinRecords, SpinOrbitalEnergyEqualsUnrestrictedOne) {
  memm(nullptr, uint64_t{1} << 22, 0);
  constexpr int N = 4, Nc = 1, Noa = 2, Nob = 1;
  constexpr I n = N, m = 2 * N;
  std::mt19937_64 rng(11);
  Vec H = random_vec(n * n, rng);
  for (I p = 0; p < n; ++p)
    for (I q = 0; q < p; ++q) H[q * n + p] = H[p * n + q];
  const Vec R = random_vec(n * n * n * n, rng);
  auto at = [](I a, I b, I c, I d) { return ((a * n + b) * n + c) * n + d; };
  Vec V(R.size());
  for (I a = 0; a < n; ++a)
    for (I b = 0; b < n; ++b)
      for (I c = 0; c < n; ++c)
        for (I d = 0; d < n; ++d)
          V[at(a, b, c, d)] = (R[at(a, b, c, d)] + R[at(b, a, c, d)] + R[at(a, b, d, c)] + R[at(b, a, d, c)] +
                               R[at(c, d, a, b)] + R[at(d, c, a, b)] + R[at(c, d, b, a)] + R[at(d, c, b, a)]) /
                              8;
  const Vec Ca = random_vec(n * n, rng), Cb = random_vec(n * n, rng);
  const Vec Da = density(Ca, n, 0, Nc + Noa), Db = density(Cb, n, 0, Nc + Nob);
  const double spatial = density_energy(H, V, {&Da, &Db}, n);

  Vec H2(m * m), V2(m * m * m * m), C2(m * m);
  sn_spin_matrix(H.data(), H2.data(), N, N);
  sn_spin_integrals(V.data(), V2.data(), N);
  sn_spin_orbitals(Ca.data(), Cb.data(), C2.data(), N, Nc, Noa, Nob);
  const Vec D2 = density(C2, m, 0, 2 * Nc + Noa + Nob);
  const double spin_orbital = density_energy(H2, V2, {&D2}, m);
  EXPECT_NEAR(spin_orbital, spatial, 1e-12 * (1.0 + std::abs(spatial)));
  // The nearest wrong answer: the alpha-beta exchange a spin-blind array would add.
  Vec Dab(n * n);
  for (I k = 0; k < n * n; ++k) Dab[k] = Da[k] + Db[k];
  EXPECT_GT(std::abs(density_energy(H, V, {&Dab}, n) - spatial), 1e-3);
}

}  // namespace
}  // namespace qv::spin_records_test
