// Three-body charge transfers of the serial energy, with the Jacobian of the
// charges and the backward pass of v . q with its Hessian.
#pragma once

#include "models/mm/force_field/molecule_setup.hpp"

namespace qv {

// Charge pass: q += the "qc" transfers, dq (3N x N) += their Jacobian.
// Backward pass: g += gradient and H += Hessian of sum v q at fixed v.
void mm_Q0c(double* q, double* dq, double* g, double* H, const double* v, const MmSystem& s);

}  // namespace qv
