// The HSC functional of m orbitals (coefficient columns of C, normalised or
// with a pivot coefficient fixed by normalisation):
//   f = cE sum eps_i + cF sum_{i<j} Phi_ij^2 + cS sum_{i<j} S_ij^2
//       - c4 sum_i sum_A q_iA^2,
// Phi = c^T F c, S = c^T c, q_iA the squared norm of c_i on atom A.
// Collective where it multiplies; data on the master.
#pragma once

#include <cstdint>

namespace qv {

// f and its gradient G by the free coefficients.
void qm_t_fHSC(double* f, double* G, const double* F, const double* C, const int32_t* offsets, const int32_t* pivot,
               int n, int m, int natoms, double cE, double cF, double cS, double c4);
// Y = the Hessian of f at C applied to V.
void qm_t_fxHSC(double* Y, const double* F, const double* C, const double* V, const int32_t* offsets,
                const int32_t* pivot, int n, int m, int natoms, double cE, double cF, double cS, double c4);
// The population term -x sum q_A^2 of one vector u: f (unless null) and g
// accumulated; its second derivative along d accumulated into y.
void qm_t_fc4(double* f, double* g, const double* u, const int32_t* offsets, int natoms, double x);
void qm_t_fxc4(double* y, const double* u, const double* d, const int32_t* offsets, int natoms, double x);

}  // namespace qv
