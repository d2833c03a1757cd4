// The neighbour field of the DM default variant and its angular invariants.
// Per atom i with lsh >= 0 the field S_i = sum_{j != i} s_ij, s_ij the
// columns c_l times the type-3 blocks of order l (zb of the ordered type
// pair, centre first), l = 0..lsh, (lsh+1)^2 values (DmNeighbourField); U_i,l
// = -sum_j |s_ij,l|^2 (DmAngularInvariants, lsh+1 values), so that
// w_i,l = |S_i,l|^2 + U_i,l holds only the cross terms of different
// neighbours. Derivative matrices have one row per coordinate (3a + x) or
// other direction; all outputs accumulate unless said.
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

// The pair column and its derivatives with respect to Ri: 1, 4 or 10
// vectors of (lsh+1)^2.
void dm_smij(double* out, const double* Ri, const double* Rj, const double* zb, int lsh, int order);
// S and U, and with G given their coordinate Jacobians G (3n x nm) and GU (3n x nl).
void dm_smb(double* S, double* U, double* G, double* GU, const double* R, const int32_t* el, const int32_t* ty,
            const DmData* b, int n);
// The gradient and Hessian of VS . S + VU . U at fixed potentials.
void dm_smbx(double* Gr, const double* VS, const double* VU, const double* R, const int32_t* el, const int32_t* ty,
             const DmData* b, int n);
void dm_smbxx(double* H, const double* VS, const double* VU, const double* R, const int32_t* el, const int32_t* ty,
              const DmData* b, int n);

// w = |S_l|^2 and wd[k] = 2 S_l . Sd_k (written; nd derivative rows).
void dm_ssm(double* w, double* wd, const double* S, const double* Sd, const int32_t* L, int n, int nd);
// E_ss = sum_i sum_l (v_l + u_i vs_l) w_i,l (za of the element) with its
// derivatives: g over w, Eu over u, Gw and Gu the mixed rows.
void dm_Ess(double* E, double* g, double* Eu, double* Gw, double* Gu, const double* w, const double* u,
            const double* wd, const double* ud, const int32_t* el, const DmData* b, int n, int nd);
// The site shift u0_i = sum_l y_l w_i,l with its derivative rows.
void dm_u0ss(double* u0, double* u0d, const double* w, const double* wd, const int32_t* el, const DmData* b, int n,
             int nd);
void dm_u0ssy(double* g, const double* e, const int32_t* el, const DmData* b, int n);  // g += e_i y_l
// The field potential VS = 2 pw S (and its derivative rows) of an invariant potential pw.
void dm_usm(double* VS, double* VSd, const double* pw, const double* pwd, const double* S, const double* Sd,
            const int32_t* L, int n, int nd);

}  // namespace qv
