// The F test of the QM bench: how well the model Fock matrix is described by
// sparse localised orbitals built from per-atom rotations, groups of strong
// couplings and occupied-virtual rotations.
#pragma once

#include <cstdint>

namespace qv {

// Collective. F packed over offsets[natoms] functions, No occupied; wa, wc
// the weights of the atom-block rotations; g0 the threshold of the sparse
// steps; mode (print - 900) selects the route.
void qm_t_Ftest(const double* F, const int32_t* offsets, int No, int natoms, int mode, double wa, double wc,
                double g0);

}  // namespace qv
