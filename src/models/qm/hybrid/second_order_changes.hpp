// First-order changes of the second-order pair energy (second_order_energy.hpp)
// along a perturbation given by the changes Fx of the basis Fock matrix, Cx
// of the hybrid blocks and Ux of the group orbitals, for one spin set. The
// orbital energies change with the full occupied-occupied and
// virtual-virtual blocks of the group Fock matrices, so that the results are
// the exact derivatives of the rotation-invariant energy of canonical group
// orbitals. Stores as in second_order_energy.hpp; a pair with equal
// energies is skipped, and each routine returns how many it skipped.
#pragma once

#include <cstdint>

namespace qv {

// The change of the kernel's X, Y and E along (Fhx, Ux, Fgx): Fhx the change
// of the hybrid-basis Fock matrix, Fgx (packed group blocks) that of the
// group Hamiltonians. Xx, Yx, Ex: added to.
int qm_E2mmx_1p(double* Xx, const double* Fhx, const double* Fh, double* const* Yx, double* const* Ex,
                const double* const* Ux, const double* const* U, const double* const* Fgx, const double* const* Fg,
                const double* const* e, const int32_t* members, const int32_t* goff, const int32_t* occ, int nb);

// The change of qm_E2mmBC_1p's Q (overwritten), G (Gx added to) and Y (Yx
// overwritten) along (Fx, Cx, Ux).
int qm_E2mmBCx_1p(double* Qx, const double* Fx, const double* F, double* const* Gx, const double* const* Cx,
                  const double* const* C, double* const* Yx, const double* const* Ux, const double* const* U,
                  const double* const* e, const int32_t* offsets, const int32_t* map, const int32_t* members,
                  const int32_t* goff, const int32_t* occ, int atoms, int nb);

// The same for qm_E2mmBCe_1p (canonical orbitals; Gx overwritten).
int qm_E2mmBCex_1p(double* Qx, const double* Fx, const double* F, double* const* Gx, const double* const* Cx,
                   const double* const* C, double* const* Yx, const double* const* Ux, const double* const* U,
                   const int32_t* offsets, const int32_t* map, const int32_t* members, const int32_t* goff,
                   const int32_t* occ, int atoms, int nb);

// Prints qm_E2mmBCe_1p's gradients and qm_E2mmBCex_1p's changes beside
// central differences (step 2^-16) for every element of the hybrid blocks,
// of the group orbitals and of the packed F, with the largest deviation of
// each change ("max=").
void qm_E2mmBCe_test1(const double* F, const double* const* C, const double* const* U, const int32_t* offsets,
                      const int32_t* map, const int32_t* members, const int32_t* goff, const int32_t* occ, int atoms,
                      int nb);

}  // namespace qv
