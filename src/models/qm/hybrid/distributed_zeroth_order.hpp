// The zeroth-order hybrid energy (the sum of the occupied group-orbital
// energies of F_g = C_g' H C_g) minimised over the angles of the per-atom
// blocks, and its linear response, on the process group. H: atom-pair
// blocks in a pattern that lists every pair of atoms of an owned group once
// (cols, rowptr; entry (i, j) n_i x n_j row by row); atom owners for the
// block work, group owners for the group work; C complete on every process.
// Process 0 decides and prints; all processes call collectively.
#pragma once

#include <cstdint>

namespace qv {

// E: the energy of the last evaluation (process 0; the others hold their
// share); U, e: its group orbitals and energies for the owned groups (the
// caller sums them); C rotated in place. redundancy: the angles of two
// hybrids of one atom in one group kept at zero. Returns 0 when the largest
// angle gradient fell below g_thr, -1 when the outer limit ran out first.
int qm_n1_E0m_opt(double* E, double* const* U, double* const* e, double* const* C, const double* const* H,
                  const int32_t* cols, double t_max, double g_thr, const int32_t* rowptr, const int32_t* offsets,
                  const int32_t* map, const int32_t* groupOffsets, const int32_t* occ, const int32_t* atomOwner,
                  const int32_t* groupOwner, int natoms, int ngroups, int inner, int outer, int redundancy);
// The whole angle Hessian of the same energy (select: the angles that are
// not redundant) column by column from the Hessian products, printed with
// its asymmetry and eigenvalues on process 0 (print 1: the matrices, 2:
// every column too). U, e are overwritten for the owned groups.
void qm_n1_E0m_test(double* const* U, double* const* e, const double* const* C, const double* const* H,
                    const int32_t* cols, const int32_t* rowptr, const int32_t* offsets, const int32_t* map,
                    const int32_t* groupOffsets, const int32_t* occ, const int32_t* atomOwner,
                    const int32_t* groupOwner, int natoms, int ngroups, int select, int print);
// X (nt angles, then the VoVector; on every process) solves A X + r = 0, r
// read on process 0: the amplitudes eliminated exactly through 2 D,
// conjugate gradients on the angles. Returns 0 when the angle residual fell
// below g_thr, -1 otherwise (limit, a step beyond t_max, a refused step):
// X is then no solution.
int qm_n1_X0m(double* X, const double* r, const double* const* C, const double* const* U, const double* const* e,
              const double* const* H, double t_max, double c_floor, double g_thr, const int32_t* cols,
              const int32_t* rowptr, const int32_t* offsets, const int32_t* map, const int32_t* groupOffsets,
              const int32_t* occ, const int32_t* atomOwner, const int32_t* groupOwner, int natoms, int ngroups,
              int limit, int redundancy);

// The same equations by conjugate gradients on the whole vector (the
// amplitude part preconditioned by 1 / (2 D)), no redundancy handling.
int qm_n1_X00m(double* X, const double* r, const double* const* C, const double* const* U, const double* const* e,
               const double* const* H, double t_max, double c_floor, double g_thr, const int32_t* cols,
               const int32_t* rowptr, const int32_t* offsets, const int32_t* map, const int32_t* groupOffsets,
               const int32_t* occ, const int32_t* atomOwner, const int32_t* groupOwner, int natoms, int ngroups,
               int limit);

}  // namespace qv
