// The C0 window model: each orbital seen through window weights that follow
// its own centre (qm_cron spreads an orbital's window data over the basis
// functions), renormalised, and scored by
//   f = cE sum eps_i + cF/2 sum_{i<j} Phi_ij^2 + cS/2 sum_{i<j} S_ij^2
//       + cW/2 sum |r_i|^2,
// u_i = w_i o c_i, u~_i = u_i / |u_i|, r_i = (c_i - u_i) / |u_i|,
// Phi = u~^T F u~, S = u~^T u~, eps_i = Phi_ii. Orbitals (n each)
// contiguous; optional pivots fix one coefficient of each orbital to the
// value that normalises it.
#pragma once

#include <cstdint>

namespace qv {

// The window data of one orbital c (outputs 1 to 12 of the per-function
// table: weights, their centre derivatives times c, the centre derivatives
// by c, ..., the mask); centre null: the weighted mean. Returns the centre
// search's status (0 without a centre).
int qm_cron(double* o1, double* o2, double* o3, double* o4, double* o5, double* o6, double* o7, double* o8,
            double* o9, double* o10, double* o11, double* o12, const double* c, double* centre, const double* xyz,
            const int32_t* offsets, int natoms, int start, double d0, double d1);
// Collective: f, the gradient G and (unless null) the preconditioner P.
void qm_t_fC0o(double* f, double* G, double* P, const double* F, const double* C, double* R, double d0, double d1,
               double cE, double cF, double cS, double cW, const double* xyz, const int32_t* offsets,
               const int32_t* pivot, int n, int m, int natoms);
// Collective: Y = the Hessian of f at C applied to V.
void qm_t_f1C0o(double* Y, const double* F, const double* C, const double* V, double* R, const double* xyz,
                const int32_t* offsets, const int32_t* pivot, int n, int m, int natoms, double d0, double d1,
                double cE, double cF, double cS, double cW);
// Collective C0 test driver ("print" 300-399; No and print unused): windowed
// orbitals of every function, minimised by preconditioned conjugate
// gradients, then the checks of the gradient and the Hessian product.
void qm_t_C0test(const double* F, const double* xyz, const int32_t* offsets, int No, int natoms, int print, double d0,
                 double d1, double p);

}  // namespace qv
