// MM0 dipole maps, the field on the charges and point potentials.
#pragma once
#include <cstdint>

namespace qv {

// D (3 x n, row by row): the x, y and z coordinates of the atoms, the
// derivative of sum q_i R_i by each charge.
void mm0_u0r(double* D, const double* R, int n);
// The order-1 columns of the 3 x M dipole map of the multipoles (component
// order z, x, y, scale sqrt 3); the rest of U is left as it is.
void mm0_umr(double* U, const int32_t* orders, int M, int n);
// G[3i + k] += q_i F_k.
void mm0_ux0r(double* G, const double* q, const double* F, int n);
// Adds q_i to the diagonal of atom i's 3 x 3 block of D.
void mm0_u0rx(double* D, const double* q, int n);
// Potentials at P of unit charges (V0) and, with orders, of unit multipole
// components (Vm) on the atoms: damped blocks of type 0 with alpha 10000.
void mm0_v0r(double* V0, double* Vm, const double* P, const double* R, const int32_t* orders, int n);

}  // namespace qv
