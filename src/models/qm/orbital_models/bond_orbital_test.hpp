// The bond-orbital test of the QM bench: canonical orbitals of the model
// Fock matrix, then, by case, checks and optimisations of the rotation and
// coefficient functionals of bond orbitals, the pair-class block
// diagonaliser or the two-orbital rotation scan.
#pragma once

#include <cstdint>

namespace qv {

// Collective. penalty: the five values of the control record, of which
// (p0, w, z, s) are read; v = print - 800; cases without an entry print the
// opening only.
void qm_t_Cb_test(const double* F, const int32_t* offsets, const double* penalty, int No, int natoms, int v);

}  // namespace qv
