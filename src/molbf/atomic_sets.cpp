// Descriptors and counts of the atomic function sets, and the layout of the
// per-atom, per-l blocks.
//
// Counts per l from the basis block: k occupied shells (core included), k_c
// core shells. More than one valence shell of an l cannot be described by one
// occupied function, so all occupied shells but the last then count as core:
// c = k - 1, o = 1; otherwise c = k_c, o = k - k_c. v = n - c - o and
// e = electrons of l - (4l + 2) c. Tested in tests/molbf/atomic_sets_test.cpp.
#include "molbf/atomic_sets.hpp"

#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

void mbf_nbas(MbfAtomSets& sets, const AtomicBasisBlock* const* blocks, int natoms) {
  const int k = sets.e != nullptr ? 5 : 4;
  int64_t total = 0;
  for (int a = 0; a < natoms; ++a)
    if (blocks[a] != nullptr && blocks[a]->lmax >= 0) total += blocks[a]->lmax + 1;
  int32_t* L = arena_alloc<int32_t>(natoms + k * total + 1);
  sets.L = L;
  for (int a = 0; a < natoms; ++a) L[a] = blocks[a] != nullptr ? blocks[a]->lmax : -1;
  int32_t* at = L + natoms;
  int32_t** tables[5] = {sets.n, sets.c, sets.o, sets.v, sets.e};
  for (int t = 0; t < k; ++t)
    for (int a = 0; a < natoms; ++a) {
      tables[t][a] = at;
      if (L[a] >= 0) at += L[a] + 1;
    }
  for (int a = 0; a < natoms; ++a) {
    const AtomicBasisBlock* b = blocks[a];
    for (int l = 0; l <= L[a]; ++l) {
      const int32_t n = b->nsl[l];
      const int32_t occupied = b->nminl[l];
      const int32_t core = b->ncorel[l];
      int32_t c = core, o = occupied - core;
      if (occupied - core > 1) {
        c = occupied - 1;
        o = 1;
      }
      sets.n[a][l] = n;
      sets.c[a][l] = c;
      sets.o[a][l] = o;
      sets.v[a][l] = n - c - o;
      if (sets.e != nullptr) sets.e[a][l] = b->nell[l] - (4 * l + 2) * c;
    }
  }
}

int64_t mbf_nf1(const int32_t* counts, int L) {
  if (counts == nullptr) return 0;
  int64_t total = 0;
  for (int l = 0; l <= L; ++l) total += int64_t{2 * l + 1} * counts[l];
  return total;
}

int64_t mbf_nf(int64_t* per_atom, const int32_t* const* counts, const int32_t* L, const int32_t* list, int m) {
  if (counts == nullptr || m < 1) return 0;
  int64_t total = 0;
  for (int i = 0; i < m; ++i) {
    const int a = list != nullptr ? list[i] : i;
    const int64_t own = L[a] >= 0 ? mbf_nf1(counts[a], L[a]) : 0;
    if (per_atom != nullptr) per_atom[i] = own;
    total += own;
  }
  return total;
}

namespace {

int64_t block_doubles(int64_t n, int kind) {
  if (kind == kMbfSquare) return n * n;
  if (kind == kMbfPacked) return packed_size(n);
  return n;
}

}  // namespace

int64_t mbf_clmem(double*** table, double*** pointers, const int32_t* const* n, const int32_t* L, int natoms,
                  int kind) {
  int64_t slots = 1, doubles = 0;
  for (int a = 0; a < natoms; ++a)
    for (int l = 0; l <= L[a]; ++l) {
      ++slots;
      doubles += block_doubles(n[a][l], kind);
    }
  double** p = arena_alloc<double*>(slots);
  *pointers = p;
  double* data = arena_alloc<double>(doubles > 0 ? doubles : 1);
  int64_t at = 0;
  for (int a = 0; a < natoms; ++a) {
    table[a] = p;
    for (int l = 0; l <= L[a]; ++l) {
      *p++ = data + at;
      at += block_doubles(n[a][l], kind);
    }
  }
  for (int64_t i = 0; i < doubles; ++i) data[i] = 0.0;
  if (slots == 1) *p = data;
  return doubles;
}

void mbf_c10(double** const* C, const int32_t* const* n, const int32_t* L, int natoms) {
  for (int a = 0; a < natoms; ++a)
    for (int l = 0; l <= L[a]; ++l) {
      const int64_t m = n[a][l];
      for (int64_t i = 0; i < m * m; ++i) C[a][l][i] = 0.0;
      for (int64_t i = 0; i < m; ++i) C[a][l][i * m + i] = 1.0;
    }
}

}  // namespace qv
