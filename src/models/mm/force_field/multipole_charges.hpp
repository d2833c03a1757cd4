// Permanent multipoles of the serial energy from the bond directions, with
// strengths over the overlap sums, and the charge moved along each pair by
// the projection of the overlap multipole on its direction functions.
#pragma once

#include "models/mm/force_field/molecule_setup.hpp"

namespace qv {

// Build pass: M (nL) += the "pb" direction functions of every ordered pair,
// dM (3N x nL, needs dn) += their total Jacobian. Derivative pass (V, n
// given): gn += dE/dn, g, H of V . M at fixed V and n, Mn (3N x N) the
// mixed derivatives.
void mm_Qmb(double* M, double* dM, double* g, double* H, const double* V, double* gn, double* Mn, const double* n,
            const double* dn, const int32_t* L, const MmSystem& s, int nL);
// Build pass: q += the "ql" transfers, dq (needs dMo) += their Jacobian.
// Derivative pass (v, Mo given): gMo += dE/dMo, g, H of v . q at fixed v
// and Mo, XMo (3N x nLt) the mixed derivatives.
void mm_Q0bl(double* q, double* dq, double* g, double* H, const double* v, double* gMo, double* XMo, const double* Mo,
             const double* dMo, const int32_t* Lt, const MmSystem& s, int nLt);

}  // namespace qv
