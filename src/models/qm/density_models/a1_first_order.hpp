// First-order changes of the a1 block density along a direction of its
// parameters: dR in the layout of R, de in that of e (F fixed); the o forms
// take the rotation part as block angles (dR_b = R_b K_b). Layouts as in
// a1_block_density.hpp. The transform into the eigenbasis is always applied.
#pragma once

#include <cstdint>

namespace qv {

// K = h M, dK = h dM - (de_a(i) + de_b(j)) h^2 M, h = 1 / (e_a(i) + e_b(j));
// K may be M and dK may be dM.
void qm_t_xaaij(double* K, double* dK, const double* M, const double* dM, const double* ea, const double* eb,
                const double* dea, const double* deb, int na, int nb);
// Change of qm_t_Da1ij (in-flag set) along (dR_a, dR_b, de_a, de_b).
void qm_t_Xa1ij(double* dP, const double* Q, const double* Ra, const double* Rb, const double* ea, const double* eb,
                const double* dRa, const double* dRb, const double* dea, const double* deb, int na, int nb,
                int out_flag);
// The qm_t_Da1ii block with trace t and its change at that trace.
void qm_t_Xa1ii(double* D, double* dD, const double* F, const double* R, const double* e, const double* dR, double t,
                const double* de, int n, int out_flag);
// Change of the qm_t_Da1N density (targets required).
void qm_t_Xa1N(double* dD, const double* F, const double* targets, const double* R, const double* e, const double* dR,
               const double* de, const int32_t* offsets, int nblocks);
void qm_t_Xa1No(double* dD, const double* F, const double* targets, const double* R, const double* e,
                const double* angles, const double* de, const int32_t* offsets, int nblocks);
// Change of the qm_t_Da1QN density with the half-flag set.
void qm_t_Xa1QN(double* dD, const double* F, const double* R, const double* e, const double* dR, const double* de,
                const int32_t* offsets, int nblocks, double x);
void qm_t_Xa1QNo(double* dD, const double* F, const double* R, const double* e, const double* angles, const double* de,
                 double x, const int32_t* offsets, int nblocks);
// Change of the qm_t_Ua1ii value along the direction, H fixed.
double qm_t_UXa1ii(const double* H, const double* R, const double* e, const double* dR, const double* de, int n,
                   int out_flag);

}  // namespace qv
