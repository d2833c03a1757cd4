// rCIInt: the restricted bench's Fock, dipole, overlap and integral blocks.
// The M = No + Nv orbitals (occupied first) are transformed at once: the
// first quarter on the record store (RnnnoI over a scratch coefficient
// record), the other three one of its slices at a time in memory (the
// second as RnnooI forms it, so the half-transformed integrals need no
// record) into the M^4 array G(w,x,y,z) = (wy|xz), from which mov4m cuts
// the six classes.
// Tests: tests/decks/correlation/r_bench_*.in (MP2 against peer values, all
// electrons and with a frozen core).
#include "correlation/mo_methods/rci_int.hpp"

#include <algorithm>
#include <cstdint>

#include "correlation/conventional/first_quarter.hpp"
#include "correlation/mo_methods/mov4m.hpp"
#include "correlation/mo_methods/records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// G = C^T X C (M x M, full) for the packed N x N matrix X; W is N x M scratch.
void transform(const double* X, const double* C, double* W, double* G, int N, int M) {
  mulmm(X, C, W, N, N, M, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  mulmm(C, W, G, M, N, M, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
}

// Block (r0.., c0..) of the full M x M matrix G, rows x cols, to the record at the offset (doubles).
void write_block(const char* name, int64_t offset, double* G, double* B, int M, int r0, int c0, int rows, int cols) {
  if (rows <= 0 || cols <= 0) return;
  submat(G, B, M, M, kStoreFull, r0, c0, rows, cols, 1);
  disk_write(name, 8 * offset, B, 8 * int64_t{rows} * cols);
}

}  // namespace

void rCIInt(const char* Foo, const char* Fvo, const char* Fvv, const char* Svv, const char* Roooo,
            const char* Rvooo, const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
            const char* /*Voo*/, const char* /*Vvv*/, const char* Cocc, const char* Cvirt, const char* S,
            const char* F, const char* V, const char* X, const char* /*T*/, const char* /*J*/, const char* /*W*/,
            int N, int Nc, int No, int local) {
  const int Nv = local != 0 ? N : N - Nc - No;
  const int M = No + Nv, m = std::max(M, N);
  const int64_t mm = int64_t{m} * m, np = packed_size(N);
  double* block = arena_alloc<double>(3 * mm);
  double* A = block;       // packed AO matrix, then products
  double* W = block + mm;  // N x M, then a cut block
  double* C = block + 2 * mm;
  if (local != 0) {
    disk_read(Cocc, 8 * int64_t{N} * Nc, C, 8 * int64_t{N} * No);
    disk_read(Cvirt, 0, C + int64_t{N} * No, 8 * int64_t{N} * N);
  } else {
    disk_read(Cocc, 8 * int64_t{N} * Nc, C, 8 * int64_t{N} * M);
  }
  double* G = arena_alloc<double>(mm);
  disk_read(S, 0, A, 8 * np);
  transform(A, C, W, G, N, M);
  write_block(Svv, 0, G, W, M, No, No, Nv, Nv);
  const int passes = X != nullptr ? 4 : 1;
  for (int k = 0; k < passes; ++k) {
    if (k == 0)
      disk_read(F, 0, A, 8 * np);
    else
      disk_read(X, 8 * (k - 1) * np, A, 8 * np);
    transform(A, C, W, G, N, M);
    write_block(Foo, k * int64_t{No} * No, G, W, M, 0, 0, No, No);
    write_block(Fvo, k * int64_t{Nv} * No, G, W, M, No, 0, Nv, No);
    write_block(Fvv, k * int64_t{Nv} * Nv, G, W, M, No, No, Nv, Nv);
  }
  arena_free(G);

  disk_write(mo::kCnoTmp, 0, C, 8 * int64_t{N} * M);
  RnnnoI(mo::kRnnno, V, mo::kCnoTmp, N, 0, M);

  // I holds all M^4 MO integrals; each block is written one slice of its
  // last index at a time, so that R needs no more than an Nv^3 slice.
  const int64_t m2 = int64_t{M} * M, m4 = m2 * m2, n2 = int64_t{N} * N;
  const int64_t most = int64_t{No > Nv ? No : Nv} * (No > Nv ? No : Nv) * (No > Nv ? No : Nv);
  double* I = arena_alloc<double>(m4 + most + np * N + n2 * M + int64_t{N} * M);
  double* R = I + m4;
  double* slice = R + most;        // (mu nu|la t), mu >= nu packed, la slow
  double* half = slice + np * N;   // (mu q|la t) at mu + N la + N^2 q
  double* P = half + n2 * M;       // N x M
  for (int64_t t = 0; t < M; ++t) {
    disk_read(mo::kRnnno, 8 * t * N * np, slice, 8 * N * np);
    for (int64_t la = 0; la < N; ++la) {
      mulmm(slice + la * np, C, P, N, N, M, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      for (int64_t q = 0; q < M; ++q) copy(half + N * la + n2 * q, P + N * q, N);
    }
    for (int64_t q = 0; q < M; ++q) {
      const int64_t k = q + M * t;
      mulmm(half + n2 * q, C, W, N, N, M, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
      mulmm(C, W, I + m2 * k, M, N, M, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    }
  }
  // Class letters give the range and source offset of each index.
  struct Class {
    const char* name;
    bool v[4];
  };
  const Class classes[] = {{Roooo, {false, false, false, false}}, {Rvooo, {true, false, false, false}},
                           {Rvvoo, {true, true, false, false}},   {Rvovo, {true, false, true, false}},
                           {Rvvvo, {true, true, true, false}},    {Rvvvv, {true, true, true, true}}};
  for (const Class& c : classes) {
    int o[4], n[4];
    for (int q = 0; q < 4; ++q) {
      o[q] = c.v[q] ? No : 0;
      n[q] = c.v[q] ? Nv : No;
    }
    const int64_t slice = int64_t{n[0]} * n[1] * n[2];
    for (int s = 0; s < n[3]; ++s) {
      clear(R, slice, 0.0);
      mov4m(R, I, o[0], o[1], o[2], o[3] + s, n[0], n[1], n[2], 1, 0, 0, 0, 0, n[0], n[1], n[2], M, 1);
      disk_write(c.name, 8 * slice * s, R, 8 * slice);
    }
  }
  arena_free(I);
  arena_free(block);
  disk_free(mo::kRnnno);
  disk_free(mo::kCnoTmp);
}

}  // namespace qv
