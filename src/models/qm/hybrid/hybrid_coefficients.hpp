// Orbital coefficients over the basis functions in the hybrid-orbital form:
// an orbital is column c of its group's eigenvectors C_g over the group's
// hybrids, each hybrid a column of its atom's block B_D, so its coefficients
// are (B C) on the atoms the group covers. Sparse layout: block rows of
// orbitals (by atom: row rho holds list[listOffsets[rho]] ..; or one orbital
// per row), block columns the atoms (entry e of row rho: cols[e], rows[rho]
// .. rows[rho+1] - 1), entry blocks r x n_D row by row (row t: orbital t's
// coefficients on atom D). Orbitals are named by their group-ordered
// position p (group g: groupOffsets[g] <= p < groupOffsets[g+1]).
#pragma once

#include <cstdint>

namespace qv {

// Patterns (cols null: count only; rowOffsets always complete).
void qm_kCnm(int32_t* cols, int32_t* rowOffsets, const int32_t* atomLists, const int32_t* atomListOffsets,
             const int32_t* groupOffsets, const int32_t* list, const int32_t* listOffsets, int R, int G);
void qm_kCnm1(int32_t* cols, int32_t* rowOffsets, const int32_t* atomLists, const int32_t* atomListOffsets,
              const int32_t* groupOffsets, const int32_t* list, int R, int G);
// The product blocks (overwritten), by atom and one orbital per row.
void qm_bCnm(double* const* blocks, const double* const* B, const double* const* C, const int32_t* offsets,
             const int32_t* cols, const int32_t* rows, const int32_t* members, const int32_t* groupOffsets,
             const int32_t* list, const int32_t* listOffsets, int R, int G);
void qm_bCnm1(double* const* blocks, const double* const* B, const double* const* C, const int32_t* offsets,
              const int32_t* cols, const int32_t* rows, const int32_t* members, const int32_t* groupOffsets,
              const int32_t* list, int R, int G);
// Adds d/dB (GB) and d/dC (GC) of sum <Y, B C> (Y in the product's pattern, by atom).
void qm_bGnm(double* const* GB, double* const* GC, const double* const* B, const double* const* C,
             const double* const* Y, const int32_t* offsets, const int32_t* cols, const int32_t* rows,
             const int32_t* members, const int32_t* groupOffsets, const int32_t* list, const int32_t* listOffsets,
             int R, int G);

}  // namespace qv
