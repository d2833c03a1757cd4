// The AM basis over a molecule: the plain basis (the occupied sets of atoms
// 0 .. N-1) and the doubled basis (followed by their virtual sets). Block b
// of B = N (plain) or 2N (doubled) belongs to atom b mod N and is its
// virtual set when b >= N. Matrices over a basis are packed lower triangles.
#pragma once
#include <cstdint>

#include "models/am/integrals/am_shells.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv::am {

struct BasisBlock {
  int atom;
  int set;    // 0 occupied, 1 virtual
  int first;  // first function
  int size;
};

inline int block_count(int N, int doubled) { return doubled ? 2 * N : N; }
inline BasisBlock basis_block(const unsigned char* const* atoms, int N, int b) {
  BasisBlock k{b % N, b >= N ? 1 : 0, 0, 0};
  for (int c = 0; c < b; ++c) k.first += set_size(atoms[c % N], c >= N ? 1 : 0);
  k.size = set_size(atoms[k.atom], k.set);
  return k;
}
inline int basis_size(const unsigned char* const* atoms, int N, int doubled) {
  int n = 0;
  for (int b = 0; b < block_count(N, doubled); ++b) n += set_size(atoms[b % N], b >= N ? 1 : 0);
  return n;
}

// Stores an nbra x nket block (bra fastest) with the bra functions as
// columns and the ket functions as rows of the packed triangle; add != 0
// adds. A diagonal block contributes its lower half once.
inline void put_packed(double* M, const double* blk, const BasisBlock& bra, const BasisBlock& ket, bool add) {
  const bool diag = bra.first == ket.first;
  for (int q = 0; q < ket.size; ++q)
    for (int p = 0; p < (diag ? q + 1 : bra.size); ++p) {
      double& m = M[packed_index(ket.first + q, bra.first + p)];
      m = add ? m + blk[p + int64_t{bra.size} * q] : blk[p + int64_t{bra.size} * q];
    }
}

}  // namespace qv::am
