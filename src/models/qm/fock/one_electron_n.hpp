// The zeroth-order energy and the one-electron Hamiltonian of the QM model
// over the atom-block pattern a process holds (hartree, bohr), with their
// gradients. No ownership tests, no messages: each routine covers exactly
// the entries of the pattern it is given and the caller sums energies and
// gradients over the processes. Blocks are row-major, rows the set-0
// functions of the row atom, columns the functions of the column atom in
// the term's set (term 0: set 0, lower triangle, one entry per unordered
// pair; term 1 (+1): set 1; term 2 (-1): set 2; both orientations).
// Gradients are only added to, three doubles per atom.
#pragma once

#include <cstdint>

namespace qv {

// This process's share of the zeroth-order energy: one-centre and near-
// neighbour terms of its diagonal entries, pair terms of its other entries.
void qm_E0n(double* energy, const double* X, const int32_t* Z, const char* qmdata, const int32_t* cols,
            const int32_t* rs, const int32_t* near_cols, const int32_t* near_rs, int n);
void qm_E0xn(double* gradient, const double* X, const int32_t* Z, const char* qmdata, const int32_t* cols,
             const int32_t* rs, const int32_t* near_cols, const int32_t* near_rs, int n);
// Overwrites every block of the pattern with the term's Hamiltonian block.
void qm_Hn(double* const* table, const double* X, const int32_t* Z, const char* qmdata, const int32_t* cols,
           const int32_t* rs, int term, int n);
// Adds the neighbour potentials to the diagonal blocks: flag 0 term 0, else term 1.
void qm_Vn(double* const* table, const double* X, const int32_t* Z, const char* qmdata, const int32_t* cols,
           const int32_t* rs, const int32_t* near_cols, const int32_t* near_rs, int flag, int n);
// Gradients of the blocks of qm_Hn / qm_Vn contracted with the density
// blocks of a table over the same pattern (term-0 pairs count twice).
void qm_Hxn(double* gradient, const double* const* density, const double* X, const int32_t* Z, const char* qmdata,
            const int32_t* cols, const int32_t* rs, int term, int n);
void qm_Vxn(double* gradient, const double* const* density, const double* X, const int32_t* Z, const char* qmdata,
            const int32_t* cols, const int32_t* rs, const int32_t* near_cols, const int32_t* near_rs, int flag, int n);

}  // namespace qv
