// Checks of the C1 functionals (HSC when which = 0, else the C0 window
// functional) at a point C: the full Hessian from Hessian products with its
// asymmetry and spectrum, and the gradient and Hessian columns against
// central differences (step 1e-4). Collective; prints on the master.
#pragma once

#include <cstdint>

namespace qv {

void qm_t_fC_diag(const double* F, const double* C, double* R, const double* xyz, const int32_t* offsets,
                  const int32_t* pivot, int n, int m, int natoms, int which, double cE, double cF, double cS,
                  double c4, double cW, double d0, double d1);
void qm_t_fC_test(const double* F, double* C, double* R, const double* xyz, const int32_t* offsets,
                  const int32_t* pivot, int n, int m, int natoms, int which, double cE, double cF, double cS,
                  double c4, double cW, double d0, double d1);

}  // namespace qv
