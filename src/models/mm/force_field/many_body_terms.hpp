// Many-body angular energy: each bond's direction functions against the
// overlap multipole of its centre without the bond's own share, with
// strengths linear in the overlap sums of both atoms (serial form).
#pragma once

#include "models/mm/force_field/molecule_setup.hpp"

namespace qv {

// E += sum over atoms i with Lt_i > 0 and partners j of Q(ij) . (M_i - T(ij));
// g, H the explicit derivatives at fixed n and M; gn, gM the multipliers;
// Xn, XM (with H; they need dM and dn) their coordinate derivatives for the
// Hessian assembly.
void mm_Emb(double* E, double* g, double* H, double* gn, double* Xn, double* gM, double* XM, const double* n,
            const double* dn, const double* M, const double* dM, const int32_t* Lt, const MmSystem& s, int nLt);

}  // namespace qv
