// Coordination energy terms of the serial energy: a quadratic in each
// atom's overlap sum with a coupling to its square sum, and per degree the
// products T_l = |M_l|^2 - S_l of the overlap multipoles weighted by
// u_l + us_l n.
#pragma once
#include <cstdint>

#include "models/mm/force_field/parameter_block.hpp"

namespace qv {

// E += us n + us2 n^2/2 + uss (n^2 - s) per atom ("qa" row); gn, gs (given
// together) += its derivatives; Mn (3N x N) += (us2/2 + uss) dn.
void mm_Es(double* E, double* gn, double* gs, double* Mn, const double* n, const double* s, const double* dn,
           const int32_t* atom_type, const MmData* block, int N);
// Forward (T given): T = |M_l|^2 - S_l, dT (given) its Jacobian (set).
// Backward (gT given): gM += 2 gT_l M, gS -= gT; with MT given XM += MT M +
// gT dM and XS -= MT/2 (added).
void mm_tt(double* T, double* dT, const double* gT, const double* MT, const double* M, const double* S,
           const double* dM, const double* dS, double* gM, double* gS, double* XM, double* XS, const int32_t* Lt,
           int N, int nLt, int sLt);
// E += sum_l (u_l + us_l n_i) T_l ("pa" row); gT, gn (together); MT, Mn
// (together) as the Hessian assembly contracts them.
void mm_Et(double* E, double* gT, double* gn, double* MT, double* Mn, const double* T, const double* n,
           const double* dT, const double* dn, const int32_t* atom_type, const int32_t* Lt, const MmData* block,
           int N, int sLt);

}  // namespace qv
