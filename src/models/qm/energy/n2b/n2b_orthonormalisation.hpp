// Symmetric (Loewdin) orthonormalisation of sparse coefficient matrices
// (rows orbitals by atom over orbitalOffsets, columns the atoms' set-0
// functions, the basis orthonormal) within their sparsity: S = C C', its
// inverse square root by Newton-Schulz iterations in S's pattern, C <-
// S^-1/2 C. The coefficient matrices are replaced: the old ones and the
// temporaries are released and the new ones laid out in their place, their
// headers stored through the given addresses. Collective.
#pragma once

#include <cstdint>

#include "models/qm/sparse/sparse_layout.hpp"

namespace qv {

// S (symmetric by half, blocks over orbitalOffsets) <- S^-1/2; prints
// " it =" lines on process 0. Returns 0 when the largest element of
// X S X - I fell to conv, -1 when the iteration limit came first (S then
// holds the last iterate).
int qm_n1_S12(double** S, const int32_t* orbitalOffsets, const int32_t* cols, const int32_t* rows,
              const int32_t* domain, const int32_t* domainOwner, double conv, double screen, int natoms, int ndomains,
              int limit);
// One matrix (timer "CS"): a the first threshold of the coefficient
// product, b that of the overlap and the convergence threshold, e the
// second threshold of both and of the inverse square root. Returns the
// status of qm_n1_S12.
int qm_n1_CSo(SparseBlockMatrix** C, const int32_t* offsets, const int32_t* orbitalOffsets, const int32_t* domain,
              const int32_t* domainOwner, int natoms, double a, double b, double e, int ndomains, int limit);
// The occupied rows, then the virtual ones with the occupied component
// removed (timer "CSov"); c the first threshold of the overlaps. Co must
// lie below Cv on the arena. Returns 0 when both inverse square roots
// converged.
int qm_n1_CS(SparseBlockMatrix** Co, SparseBlockMatrix** Cv, const int32_t* offsets, const int32_t* occOffsets,
             const int32_t* virtOffsets, const int32_t* domain, double a, double b, double c, double e,
             const int32_t* domainOwner, int natoms, int ndomains, int limit);

}  // namespace qv
