// Coefficient matrices of chosen cluster orbitals over the atoms' set-0
// functions, rows the orbitals: by atom (one block row per atom holding the
// listed orbitals of that atom) or one orbital per block row. An orbital k
// (numbered like the member positions) of cluster c has on atom A the
// coefficients sum over c's members phi on A of Q_c[k - first of c, .] Y_A[phi, .].
// Y: per atom its hybrid transform (one hybrid per row); Q: per cluster its
// eigenvectors (one orbital per row, columns in member order). Every
// process keeps the block rows whose atom it owns; no messages.
#pragma once

#include <cstdint>

#include "models/qm/sparse/sparse_layout.hpp"

namespace qv {

// *C: a new matrix on the arena; orbitalOffsets (natoms + 1) written. The
// list holds count orbital numbers grouped by atom, atoms ascending.
void qm_n1_BCn(SparseBlockMatrix** C, const double* const* Y, const double* const* Q, const int32_t* offsets,
               int32_t* orbitalOffsets, const int32_t* members, const int32_t* clusterOffsets,
               const int32_t* clusterAtoms, const int32_t* clusterAtomOffsets, const int32_t* atomOf,
               const int32_t* list, const int32_t* owner, int count, int natoms, int nclusters);
// One block row of height 1 per listed orbital, owned by its atom's owner.
void qm_n1_BC1(SparseBlockMatrix** C, const double* const* Y, const double* const* Q, const int32_t* offsets,
               const int32_t* members, const int32_t* clusterOffsets, const int32_t* clusterAtoms,
               const int32_t* clusterAtomOffsets, const int32_t* atomOf, const int32_t* list, const int32_t* owner,
               int count, int nclusters);

}  // namespace qv
