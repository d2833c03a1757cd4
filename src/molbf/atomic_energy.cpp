// The atomic-energy term: sum over atoms, l and the core and occupied
// functions c_j of 2 weight (2l+1) c_j^T A_l c_j; being quadratic, its
// gradient is 4 weight (2l+1) A_l c_j and the change of that along a
// direction 4 weight (2l+1) A_l dc_j.
// Tested in tests/molbf/atomic_energy_test.cpp.
#include "molbf/atomic_energy.hpp"

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// y = A x, A packed of order n.
void packed_times(double* y, const double* A, const double* x, int n) {
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int k = 0; k < n; ++k) sum += A[packed_index(i, k)] * x[k];
    y[i] = sum;
  }
}

}  // namespace

void mbf_Ea1(double* Ea, double* const* G, double* const* const* H, double* const* C, double* const* const* dC,
             double* const* A, double x, const int32_t* n, const int32_t* first, const int32_t* second, int L,
             int count) {
  for (int l = 0; l <= L; ++l) {
    const int nl = n[l], m = first[l] + second[l];
    if (nl <= 0 || m <= 0) continue;
    const double g = 2 * l + 1;
    double* y = arena_alloc<double>(nl);
    for (int j = 0; j < m; ++j) {
      const double* c = C[l] + int64_t{j} * nl;
      packed_times(y, A[l], c, nl);
      double e = 0.0;
      for (int k = 0; k < nl; ++k) e += c[k] * y[k];
      *Ea += x * g * e;
      if (G != nullptr)
        for (int k = 0; k < nl; ++k) G[l][int64_t{j} * nl + k] += 2.0 * x * g * y[k];
      if (H == nullptr || dC == nullptr) continue;
      for (int d = 0; d < count; ++d) {
        packed_times(y, A[l], dC[d][l] + int64_t{j} * nl, nl);
        for (int k = 0; k < nl; ++k) H[d][l][int64_t{j} * nl + k] += 2.0 * x * g * y[k];
      }
    }
    arena_free(y);
  }
}

void mbf_Ea(double* Ea, double** const* G, double** const* const* H, double** const* C, double** const* const* dC,
            double** const* A, double weight, const int32_t* const* n, const int32_t* const* first,
            const int32_t* const* second, const int32_t* L, int natoms, int count) {
  const bool products = H != nullptr && dC != nullptr && count > 0;
  for (int a = 0; a < natoms; ++a) {
    if (L[a] < 0) continue;
    // The atom's tables of the directions.
    double*** Hk = nullptr;
    double*** dCk = nullptr;
    if (products) {
      Hk = arena_alloc<double**>(2 * int64_t{count});
      dCk = Hk + count;
      for (int d = 0; d < count; ++d) Hk[d] = H[d][a], dCk[d] = dC[d][a];
    }
    mbf_Ea1(Ea, G != nullptr ? G[a] : nullptr, Hk, C[a], dCk, A[a], 2.0 * weight, n[a], first[a], second[a], L[a],
            products ? count : 0);
    if (Hk != nullptr) arena_free(Hk);
  }
}

}  // namespace qv
