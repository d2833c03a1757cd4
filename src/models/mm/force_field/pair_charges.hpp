// Pair charge transfers of the serial energy: environment-dependent ("qb"
// rows over the overlap sums n and channels T) and charge-dependent.
#pragma once

#include "models/mm/force_field/molecule_setup.hpp"

namespace qv {

// Charge pass (q, n, T given; dq with dn, dT for a Hessian): q += the pair
// increments and transfers, dq += their total Jacobian. Backward pass (v, n,
// T, dn, dT given): g, gn, gT and, for a Hessian, H, Mn (contracted as
// dn^T Mn + Mn^T dn) and MT (twice the coordinate-channel derivative) of
// sum (v_j - v_i) t at fixed v. Each output may be null.
void mm_Q0b(double* q, double* dq, double* g, double* H, const double* v, double* gn, double* gT, double* Mn,
            double* MT, const double* n, const double* T, const double* dn, const double* dT, const int32_t* Lt,
            const MmSystem& s);
// Charge pass: q1, dq1 (copies of q, dq) += the transfers f s (g - hi q_A +
// hj q_B). Backward pass (q1, dq1, dq null): vq += their charge derivatives,
// Mq (contracted with dq) and g, H at fixed v.
void mm_QQb(double* q1, double* dq1, double* g, double* H, const double* v, double* vq, double* Mq, const double* q,
            const double* dq, const MmSystem& s);

}  // namespace qv
