// Overlap multipoles M_i (degrees 1..Lt_i, real solid harmonics) summed over
// every bonded and near partner of atom i, and their per-degree square sums
// S_i,l, with the backward pass (serial form).
#pragma once

#include "models/mm/force_field/molecule_setup.hpp"

namespace qv {

// Adds into every output given: M (nLt), S (sLt); their Jacobians dM, dS
// (3N x nLt, 3N x sLt); the gradient g and packed Hessian H of
// sum gM M + sum gS S at fixed multipliers.
void mm_Omb(double* M, double* S, double* dM, double* dS, double* g, double* H, const double* gM,
            const double* gS, const int32_t* Lt, const MmSystem& s, int nLt, int sLt);

}  // namespace qv
