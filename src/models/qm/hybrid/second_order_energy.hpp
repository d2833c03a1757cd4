// The second-order pair energy of the hybrid-orbital model:
// E2 = -2 sum over ordered group pairs (J virtual, I occupied) of
// F_ai^2 / (e_a - e_i), F_ai the Fock element between virtual group orbital
// a of J and occupied group orbital i of I. Stores: group orbitals U (full
// n_I x n_I, occupied first), energies e, weights E (packed group blocks),
// gradients Y (full group blocks) as in group_terms.hpp; members: the
// hybrids of each group in member order. A pair with equal energies has no
// amplitude: it is skipped, and each routine returns how many it skipped.
#pragma once

#include <cstdint>

namespace qv {

// The kernel in the hybrid basis: E2 -= the sum; X (packed over hybrids)
// += the weights (off-diagonal: dE/dFh of that entry, diagonal twice it);
// Y += dE/dU at fixed energies; E += dE/de extended to the occupied and
// virtual blocks (-T'T and +T T').
int qm_E2mm_1p(double* E2, double* X, const double* Fh, double* const* Y, double* const* E, const double* const* U,
               const double* const* e, const int32_t* members, const int32_t* goff, const int32_t* occ, int nb);

// Over basis functions: E2 (spin factor 2) of the basis Fock matrix F;
// Q = dE2/dF (trace sense over both triangles); G += dE2/dC / 2; Y =
// dE2/dU / 2, the energies as functions of the orbitals (e_p = (U'F_g U)_pp).
int qm_E2mmBC_1p(double* E2, double* Q, const double* F, double* const* G, const double* const* C, double* const* Y,
                 const double* const* U, const double* const* e, const int32_t* offsets, const int32_t* map,
                 const int32_t* members, const int32_t* goff, const int32_t* occ, int atoms, int nb);

// The same after making U canonical within its occupied and its virtual
// columns (G overwritten; Y turned back to the input orbitals): invariant
// under those rotations of U.
int qm_E2mmBCe_1p(double* E2, double* Q, const double* F, double* const* G, const double* const* C, double* const* Y,
                  const double* const* U, const int32_t* offsets, const int32_t* map, const int32_t* members,
                  const int32_t* goff, const int32_t* occ, int atoms, int nb);

}  // namespace qv
