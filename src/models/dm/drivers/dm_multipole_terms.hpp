// Charge-multipole and multipole-multipole terms of the DM model. The
// multipoles mu are a DmMultipoleVector: per atom with lmul L > 0 the orders
// 1..L, 2l+1 components each (m = 0, 1c, 1s, ...), nL = (L+1)^2 - 1 of them
// from the atom's column offset c_i; M in all. Gradients 3n, Hessians
// packed over the coordinates, Xq 3n x n, Xmu 3n x M; all accumulated.
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

// V (n x M): V[j][c_i + .] the Tang-Toennies-damped potential of atom i's
// multipole components at atom j; V[i][c_i + .] the bond-direction
// coupling sum_j kappa U(i, j) of atom i's charge to its own multipoles.
void dm_Vm0(double* V, const double* R, const int32_t* e, const DmData* b, int n);
void dm_Vm0x(double* g, const double* q, const double* mu, const double* R, const int32_t* e, const DmData* b, int n);
void dm_Vm0xx(double* H, double* Xq, double* Xmu, const double* q, const double* mu, const double* R, const int32_t* e,
              const DmData* b, int n);
// The unit bond-direction multipoles U_1..U_L of atom i towards j (vb a, o
// of the ordered pair) with derivatives: 1, 4 or 10 blocks of nL values.
void dm_umij(double* out, const double* Ri, const double* Rj, const double* vb, int L, int order);

// W (packed M x M): damped interactions between the multipoles of
// different atoms, zero diagonal blocks; 1/2 mu^T W mu the energy.
void dm_Vmm(double* W, const double* R, const int32_t* e, const DmData* b, int n);
void dm_Vmmx(double* g, const double* mu, const double* R, const int32_t* e, const DmData* b, int n);
void dm_Vmmxx(double* H, double* Xmu, const double* mu, const double* R, const int32_t* e, const DmData* b, int n);
// Self blocks D (per atom packed nL x nL, atoms one after another): order l
// of atom i has v + x_i vs of its va entry (x null: v) on its diagonal.
void dm_vm(double* D, const double* x, const int32_t* e, const DmData* b, int n);
void dm_vm_add(double* W, const double* D, const int32_t* L, int n);     // D into the diagonal blocks of W
void dm_vm_mul(double* P, const double* mu, const int32_t* L, int n);    // blocks 1/2 mu_i mu_i^T
void dm_vmy(double* y, const double* P, const int32_t* e, const DmData* b, int n);  // y_i += sum_l vs_l tr_l P_i
// Xmu[k][c_i + m] += X[k][i] vs_l mu_i,m (X = dx/dR, 3n x n).
void dm_vmxx(double* Xmu, const double* X, const double* mu, const int32_t* e, const DmData* b, int n);

}  // namespace qv
