// The second-order energy of the hybrid-orbital model over sparse,
// distributed group pairs, perturbatively: the Fock pair blocks in the
// hybrid basis, gathered onto the group pairs each process handles (every
// pair on one process: both groups its own, or one by the parity rule),
// amplitudes F_ai / (e_a - e_i) from the given orbital energies. E2 carries
// no spin factor. Atom-pair matrices are SparseBlockMatrix values (Q's
// pattern: each pair once over all processes); group stores as for the
// group terms. Collective.
#pragma once

#include <cstdint>

#include "models/qm/sparse/sparse_layout.hpp"

namespace qv {

// E2 (process 0; the others 0); Q's blocks overwritten by dE2/dF over the
// basis functions (its pattern, with the density part formed in S's
// pattern, which lists every pair of atoms that share a group once over
// all processes); G = dE2/dC and Y = dE2/dU (U's energies taken as
// diag U' Hb U), complete on every process. Fpairs: the Fock blocks in Q's
// pattern; Hs: the Fock matrix in the pattern of the owned groups' atom
// pairs; (gcols, grows): the atoms of every group. Returns the number of
// couplings of equal orbital energies skipped (summed over the processes).
int64_t qm_n1_E2mmBC(double* E2, SparseBlockMatrix* Q, const SparseBlockMatrix* S, const SparseBlockMatrix* Hs,
                     const double* const* Fpairs, double* const* G, double* const* Y, const double* const* C,
                     const double* const* U, const double* const* e, const double* const* Hb, const int32_t* offsets,
                     const int32_t* map, const int32_t* members, const int32_t* groupOffsets, const int32_t* gcols,
                     const int32_t* grows, const int32_t* groupOwner, const int32_t* occ, int ngroups, int natoms);

}  // namespace qv
