// The C test of the QM bench: the orbital-centre functional on the model
// Fock matrix (optionally in per-atom rotated functions): derivative checks,
// or chains of conjugate-direction or Newton optimisations from a perturbed
// unit matrix.
#pragma once

#include <cstdint>

namespace qv {

// Collective. R bohr, Z atomic numbers; distance = (a, b) the window;
// penalty = (ws, wf, wc, wr, wq). Mode bits: 1 start from the eigenvectors,
// 2 add the Hessian spectrum, 4 rotate the atoms' functions first; mode / 32:
// 0, 1 checks, 2 conjugate directions, 3 Newton.
void qm_t_Ctest(const double* F, const double* R, const int32_t* Z, const int32_t* offsets, const double* distance,
                const double* penalty, int No, int natoms, int mode);

}  // namespace qv
