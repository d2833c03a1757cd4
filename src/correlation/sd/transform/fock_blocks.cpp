// Fock blocks in the orbital basis: F C (half-transformed, basis index
// fastest), C^T (F C) and the diagonals that serve as orbital energies.
// The packed triangle enters the product as the symmetric matrix itself.
//
// Tests: tests/correlation/sd/transform_test.cpp (against dense loops and,
// for converged water orbitals, the orbital energies of the SCF).
#include "correlation/sd/transform/fock_blocks.hpp"

#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void rsd_FnmCmi(const char* out, const char* fock, const char* orbitals, int N, int first, int count) {
  if (!master || count <= 0) return;
  const int64_t n = N, np = packed_size(n);
  double* F = arena_alloc<double>(np + 2 * n * count);
  double* C = F + np;
  double* R = C + n * count;
  disk_read(fock, 0, F, 8 * np);
  disk_read(orbitals, 8 * n * first, C, 8 * n * count);
  mulmm(F, C, R, N, N, count, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  disk_write(out, 0, R, 8 * n * count);
  arena_free(F);
}

void rsd_FmjCmi(const char* out, const char* half, const char* orbitals, int N, int first, int count, int m) {
  if (!master || count <= 0 || m <= 0) return;
  const int64_t n = N;
  double* H = arena_alloc<double>(n * m + n * count + int64_t{count} * m);
  double* C = H + n * m;
  double* R = C + n * count;
  disk_read(half, 0, H, 8 * n * m);
  disk_read(orbitals, 8 * n * first, C, 8 * n * count);
  mulmm(C, H, R, count, N, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  disk_write(out, 0, R, 8 * int64_t{count} * m);
  arena_free(H);
}

void rsd_Fii(const char* out, const char* square, int n) {
  if (!master || n <= 0) return;
  const int64_t k = n;
  double* S = arena_alloc<double>(k * k + k);
  double* d = S + k * k;
  disk_read(square, 0, S, 8 * k * k);
  for (int64_t x = 0; x < k; ++x) d[x] = S[x + k * x];
  disk_write(out, 0, d, 8 * k);
  arena_free(S);
}

}  // namespace qv
