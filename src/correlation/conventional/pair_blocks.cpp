// Exchange and orbital blocks of one slice, shared by the pair-energy
// kernels of every reference.
//
// Tests: tests/correlation/conventional/pair_energies_test.cpp (through the
// energies of every kernel against the fully transformed integrals).
#include "correlation/conventional/pair_blocks.hpp"

#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

// Packed slice la of Z times Ck gives column la of each of the nk blocks of K, each N x N. tmp
// holds N * nk elements.
void exchange_blocks(double* K, double* tmp, const double* Z, const double* Ck, int nk, int N) {
  const int64_t n = N, np = packed_size(n), nn = n * n;
  if (nk <= 0) return;
  for (int64_t la = 0; la < n; ++la) {
    mulmm(Z + la * np, Ck, tmp, N, N, nk, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    for (int64_t k = 0; k < nk; ++k) copy(K + k * nn + n * la, tmp + n * k, n);
  }
}

// Forms G = C1^T K C2; H is scratch of n1 * N elements.
void pair_block(double* G, double* H, const double* C1, const double* K, const double* C2, int n1, int n2, int N) {
  mulmm(C1, K, H, n1, N, N, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  mulmm(H, C2, G, n1, N, n2, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
}

// Y and Gam are added to, so the caller sets their starting values; tmp holds N * nk plus N * N
// elements.
void occupied_terms(double* Y, double* Gam, const double* Z, const double* K, const double* Ck, double* tmp, int nk,
                    int N) {
  const int64_t n = N, np = packed_size(n), nn = n * n;
  if (nk <= 0) return;
  double* Tl = tmp;
  double* A = tmp + n * nk;
  for (int64_t la = 0; la < n; ++la) {
    for (int64_t k = 0; k < nk; ++k) copy(Tl + n * k, K + k * nn + n * la, n);
    mulmm(Z + la * np, Tl, Y, N, N, nk, 2.0, 1.0, kStorePacked, kStoreFull, kStoreFull);
    mulmm(Tl, Ck, A, N, nk, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
    double* Gl = Gam + la * np;
    // Only the lower triangle is stored, so A is symmetrised; a diagonal element a stays 0.5 * (a
    // + a) = a. For mu = 2, nu = 1 the index is 3 + 1 = 4.
    for (int64_t mu = 0; mu < n; ++mu)
      for (int64_t nu = 0; nu <= mu; ++nu) Gl[packed_size(mu) + nu] += 0.5 * (A[mu + n * nu] + A[nu + n * mu]);
  }
}

}  // namespace qv
