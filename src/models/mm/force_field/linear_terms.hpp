// Terms of the serial energy linear in the charges and in the permanent
// multipoles: their coefficient vectors v (per atom) and V (per multipole
// slot) from one-body and pair terms, with the derivatives of q . v and M . V.
#pragma once

#include "models/mm/force_field/molecule_setup.hpp"

namespace qv {

// v += "qa" u1 and the "ub" functions of every ordered pair (i, j); g, H of
// q . v at fixed q; Dv (3N x N) += dv/dx.
void mm_U0b(double* v, double* g, double* H, double* Dv, const double* q, const MmSystem& s);
// V (slots of atom i) += the "vb"-scaled direction functions towards every
// partner; g, H of M . V at fixed M; DV (3N x nL) += dV/dx.
void mm_Umb(double* V, double* g, double* H, double* DV, const double* M, const int32_t* L, const MmSystem& s, int nL);
// The three-body series linear in the overlap sums ("usc") and in the charges
// ("uc"), weighted over the angle's atoms: gn, v += the coefficients; g, H of
// n . gn + q . v at fixed n and q; Dn, Dv (3N x N) += their Jacobians. A block
// whose arrays (coefficients, Jacobian, weights) are all null is skipped.
void mm_U0c(double* gn, double* v, double* g, double* H, double* Dn, double* Dv, const double* n, const double* q,
            const MmSystem& s);

}  // namespace qv
