// The bench records from the driver's records (bench_records.hpp). The
// integrals go through the doubly packed array of the unique integrals
// (RnnnnI, coincidence factors removed), written at the front of the N^4
// record and then expanded over it: the packed array (about N^4 / 8) and the
// full one are in memory together once.
// Tests: tests/decks/correlation/ao_bench_* (the bench's Hartree-Fock energy
// equals the SCF it starts from only when S, H and every integral position
// are right).
#include "correlation/orbital_optimised/bench_records.hpp"

#include <cstdint>

#include "control/runtime/arena.hpp"
#include "control/runtime/record_access.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "scf/ri/packed_four_index.hpp"

namespace qv {

namespace {

// Packed triangle of n into a full n x n record.
void unpack_record(const char* full, const char* packed, int n) {
  const int64_t m = n, np = packed_size(m);
  double* a = arena_alloc<double>(m * m + np + 1);
  double* p = a + m * m;
  read_doubles(packed, 0, p, np);
  for (int64_t i = 0; i < m; ++i)
    for (int64_t j = 0; j <= i; ++j) a[i * m + j] = a[j * m + i] = p[packed_size(i) + j];
  write_doubles(full, 0, a, m * m);
  arena_free(a);
}

}  // namespace

void rnCIInt(const char* Snn, const char* Hnn, const char* Vnnnn, const char* Snm, const char* Smm, const char* S,
             const char* H, const char* integrals, const char* Sfp, const char* Spp, int N, int M) {
  unpack_record(Snn, S, N);
  unpack_record(Hnn, H, N);
  if (M > 0) {
    const int64_t nm = int64_t{N} * M;
    double* a = arena_alloc<double>(nm);
    read_doubles(Sfp, 0, a, nm);
    write_doubles(Snm, 0, a, nm);
    arena_free(a);
    unpack_record(Smm, Spp, M);
  }
  RnnnnI(Vnnnn, integrals, 1);
  const int64_t n = N, n4 = n * n * n * n, np = packed_four_index_size(n);
  double* V = arena_alloc<double>(n4 + np);
  double* L = V + n4;
  read_doubles(Vnnnn, 0, L, np);
  auto at = [n](int64_t a, int64_t b, int64_t c, int64_t d) { return ((a * n + b) * n + c) * n + d; };
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j)
      for (int64_t k = 0; k <= i; ++k)
        for (int64_t l = 0; l <= (k < i ? k : j); ++l) {
          const double v = L[packed_four_index(i, j, k, l)];
          V[at(i, j, k, l)] = V[at(i, j, l, k)] = V[at(j, i, k, l)] = V[at(j, i, l, k)] = v;
          V[at(k, l, i, j)] = V[at(k, l, j, i)] = V[at(l, k, i, j)] = V[at(l, k, j, i)] = v;
        }
  write_doubles(Vnnnn, 0, V, n4);
  arena_free(V);
}

}  // namespace qv
