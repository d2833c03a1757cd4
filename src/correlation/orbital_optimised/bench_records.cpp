// The bench records from the driver's records (bench_records.hpp). The
// integrals go through the doubly packed array of the unique integrals
// (RnnnnI, coincidence factors removed), written at the front of the N^4
// record and then expanded over it: the packed array (about N^4 / 8) and the
// full one are in memory together once.
// The densities go back the other way: the unique density (the sum over an
// integral's eight positions, so dE/d(pq|rs) of each distinct integral) in
// the same packed layout, then spread over the blocks of the integral
// record, whose stream is read whole, rewritten and written in place.
// Tests: tests/decks/correlation/ao_bench_* (the bench's Hartree-Fock energy
// equals the SCF it starts from only when S, H and every integral position
// are right; the gradient from the written densities equals differences of
// the energy).
#include "correlation/orbital_optimised/bench_records.hpp"

#include <cstdint>
#include <cstring>

#include "correlation/orbital_optimised/records.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"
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

// The packed unique integrals L into all eight positions of each in V (N^4).
void expand_integrals(const double* L, double* V, int64_t n) {
  auto at = [n](int64_t a, int64_t b, int64_t c, int64_t d) { return ((a * n + b) * n + c) * n + d; };
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j)
      for (int64_t k = 0; k <= i; ++k)
        for (int64_t l = 0; l <= (k < i ? k : j); ++l) {
          const double v = L[packed_four_index(i, j, k, l)];
          V[at(i, j, k, l)] = V[at(i, j, l, k)] = V[at(j, i, k, l)] = V[at(j, i, l, k)] = v;
          V[at(k, l, i, j)] = V[at(k, l, j, i)] = V[at(l, k, i, j)] = V[at(l, k, j, i)] = v;
        }
}

// A full n x m record into both diagonal blocks of the 2n x 2m one.
void spin_record(const char* full2, const double* a, int n, int m) {
  const int64_t size = 4 * int64_t{n} * m;
  double* a2 = arena_alloc<double>(size);
  sn_spin_matrix(a, a2, n, m);
  write_doubles(full2, 0, a2, size);
  arena_free(a2);
}

}  // namespace

void sn_spin_matrix(const double* A, double* A2, int n, int m) {
  const int64_t r = n, c = m;
  std::memset(A2, 0, sizeof(double) * 4 * r * c);
  for (int64_t q = 0; q < c; ++q)
    for (int64_t p = 0; p < r; ++p) A2[p + 2 * r * q] = A2[(r + p) + 2 * r * (c + q)] = A[p + r * q];
}

void sn_spin_integrals(const double* V, double* V2, int N) {
  const int64_t n = N, m = 2 * n;
  std::memset(V2, 0, sizeof(double) * m * m * m * m);
  for (int64_t s1 = 0; s1 < 2; ++s1)
    for (int64_t s2 = 0; s2 < 2; ++s2)
      for (int64_t p = 0; p < n; ++p)
        for (int64_t q = 0; q < n; ++q)
          for (int64_t r = 0; r < n; ++r) {
            const double* v = V + ((p * n + q) * n + r) * n;
            double* w = V2 + (((s1 * n + p) * m + s1 * n + q) * m + s2 * n + r) * m + s2 * n;
            for (int64_t s = 0; s < n; ++s) w[s] = v[s];
          }
}

void sn_spin_orbitals(const double* Ca, const double* Cb, double* C2, int N, int Nc, int Noa, int Nob) {
  const int64_t n = N, m = 2 * n;
  std::memset(C2, 0, sizeof(double) * m * m);
  int64_t col = 0;
  auto put = [&](const double* C, int64_t row0, int64_t from, int64_t to) {
    for (int64_t k = from; k < to; ++k, ++col)
      for (int64_t p = 0; p < n; ++p) C2[row0 + p + m * col] = C[p + n * k];
  };
  put(Ca, 0, 0, Nc);
  put(Cb, n, 0, Nc);
  put(Ca, 0, Nc, Nc + Noa);
  put(Cb, n, Nc, Nc + Nob);
  put(Ca, 0, Nc + Noa, n);
  put(Cb, n, Nc + Nob, n);
}

void snCIInt(const char* Snn, const char* Hnn, const char* Vnnnn, const char* Snm, const char* Smm, const char* Cno,
             const char* S, const char* H, const char* integrals, const char* Sfp, const char* Spp, const char* Ca,
             const char* Cb, int N, int M, int Nc, int Noa, int Nob) {
  const int64_t n = N, n2 = n * n, n4 = n2 * n2, np = packed_four_index_size(n);
  // The spatial matrices through the ci_Snn record, then spread over both spins.
  const char* full[2] = {Snn, Hnn};
  const char* packed[2] = {S, H};
  double* a = arena_alloc<double>(n2);
  for (int k = 0; k < 2; ++k) {
    unpack_record(full[k], packed[k], N);
    read_doubles(full[k], 0, a, n2);
    spin_record(full[k], a, N, N);
  }
  arena_free(a);
  if (M > 0) {
    const int64_t nm = n * M, m2 = int64_t{M} * M;
    double* b = arena_alloc<double>(nm);
    read_doubles(Sfp, 0, b, nm);
    spin_record(Snm, b, N, M);
    arena_free(b);
    unpack_record(Smm, Spp, M);
    double* c = arena_alloc<double>(m2);
    read_doubles(Smm, 0, c, m2);
    spin_record(Smm, c, M, M);
    arena_free(c);
  }
  RnnnnI(Vnnnn, integrals, 1);
  double* V2 = arena_alloc<double>(16 * n4 + n4 + np);
  double* V = V2 + 16 * n4;
  double* L = V + n4;
  read_doubles(Vnnnn, 0, L, np);
  expand_integrals(L, V, n);
  sn_spin_integrals(V, V2, N);
  write_doubles(Vnnnn, 0, V2, 16 * n4);
  arena_free(V2);
  double* C = arena_alloc<double>(6 * n2);
  read_doubles(Ca, 0, C, n2);
  read_doubles(Cb, 0, C + n2, n2);
  sn_spin_orbitals(C, C + n2, C + 2 * n2, N, Nc, Noa, Nob);
  write_doubles(Cno, 0, C + 2 * n2, 4 * n2);
  arena_free(C);
}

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
  expand_integrals(L, V, n);
  write_doubles(Vnnnn, 0, V, n4);
  arena_free(V);
}

void PnnnnI(const char* density, const char* integrals, int scale) {
  namespace br = block_record;
  int64_t counts[2] = {0, 0};
  int32_t shells = 0;
  disk_read(integrals, br::kBlocksAt, counts, sizeof counts);
  disk_read(integrals, br::kShellsAt, &shells, sizeof shells);
  int32_t* first = arena_alloc<int32_t>(int64_t{shells} + 1);
  disk_read(integrals, br::kTableAt, first, 4 * (int64_t{shells} + 1));
  const int64_t N = first[shells], size = packed_four_index_size(N), words = counts[0] + counts[1];
  double* Gamma = arena_alloc<double>(size + words + 1);
  double* stream = Gamma + size;
  if (master) read_doubles(density, 0, Gamma, size);
  mpi_message(Gamma, size, kMsgDouble, 0, 'b');
  const int64_t at = br::header_bytes(shells);
  if (words > 0) disk_read(integrals, at, stream, 8 * words);
  int64_t pos = 0;
  for (int64_t e = 0; e < counts[0]; ++e) {
    uint32_t code[2];
    std::memcpy(code, stream + pos, sizeof code);
    ++pos;
    const int i = br::code_higher(code[br::kBraCodeAt / 4]), j = br::code_lower(code[br::kBraCodeAt / 4]);
    const int k = br::code_higher(code[br::kKetCodeAt / 4]), l = br::code_lower(code[br::kKetCodeAt / 4]);
    const double x = scale != 0 ? br::coincidence_factor(i, j, k, l) : 1.0;
    for (int64_t a = first[i]; a < first[i + 1]; ++a)
      for (int64_t b = first[j]; b < first[j + 1]; ++b) {
        const int64_t P = packed_index(a, b);
        for (int64_t c = first[k]; c < first[k + 1]; ++c)
          for (int64_t d = first[l]; d < first[l + 1]; ++d) stream[pos++] = x * Gamma[packed_index(P, packed_index(c, d))];
      }
  }
  if (pos != words) stopf(" integral record '%s' holds %lld words, its blocks %lld\n", integrals,
                          static_cast<long long>(words), static_cast<long long>(pos));
  if (words > 0) disk_write(integrals, at, stream, 8 * words);
  arena_free(first);
}

void rnCIDen(const char* Wnn, const char* Dnn, const char* Pnnnn, const char* W, const char* D, const char* integrals,
             int N) {
  const int64_t n = N, n2 = n * n, n4 = n2 * n2, np = packed_size(n), size = packed_four_index_size(n);
  double* a = arena_alloc<double>(n4 + size);
  double* L = a + n4;
  const char* full[2] = {Wnn, Dnn};
  const char* packed[2] = {W, D};
  for (int m = 0; m < 2; ++m) {
    read_doubles(full[m], 0, a, n2);
    for (int64_t p = 0; p < n; ++p)
      for (int64_t q = 0; q <= p; ++q) L[packed_size(p) + q] = 0.5 * (a[p * n + q] + a[q * n + p]);
    write_doubles(packed[m], 0, L, np);
  }
  read_doubles(Pnnnn, 0, a, n4);
  auto at = [n](int64_t p, int64_t q, int64_t r, int64_t s) { return ((p * n + q) * n + r) * n + s; };
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j)
      for (int64_t k = 0; k <= i; ++k)
        for (int64_t l = 0; l <= (k < i ? k : j); ++l)
          L[packed_four_index(i, j, k, l)] = a[at(i, j, k, l)] + a[at(i, j, l, k)] + a[at(j, i, k, l)] +
                                             a[at(j, i, l, k)] + a[at(k, l, i, j)] + a[at(k, l, j, i)] +
                                             a[at(l, k, i, j)] + a[at(l, k, j, i)];
  disk_alloc(ao_bench::kPtmp, 8 * size);
  write_doubles(ao_bench::kPtmp, 0, L, size);
  arena_free(a);
  PnnnnI(ao_bench::kPtmp, integrals, 0);
  disk_free(ao_bench::kPtmp);
}

}  // namespace qv
