// The C1 and C2 tests of the QM bench: localised orthogonal orbitals that
// decouple F by direct minimisation (HSC or C0 window functional, Newton
// steps solved by short conjugate gradients), and the rotation diagonaliser.
#pragma once

#include <cstdint>

namespace qv {

// Collective. mode 0 the HSC functional, > 0 the C0 functional with stored
// centres, < 0 with population-weighted centres; m <= 0 means n orbitals.
// C (room for n x n) is replaced by the optimised orbitals, sorted.
void qm_t_fHSC_opt(double* C, const double* F, const double* xyz, const double* distance, const int32_t* offsets,
                   int m, int natoms, int mode, int iterations, double cE, double cF, double cS, double c4, double cW,
                   double eps);
// Collective C1 test: the exact reference, then two runs from the unit matrix.
void qm_t_C1test(const double* F, const double* xyz, const int32_t* offsets, const double* distance, int No, int natoms,
                 double p0, double p1);
// Collective C2 test: the rotation diagonaliser on F (the other arguments unused).
void qm_t_C2test(const double* F, int n, const int32_t* frag, int natoms, const int32_t* offsets, int print, int No,
                 int natoms2);

}  // namespace qv
