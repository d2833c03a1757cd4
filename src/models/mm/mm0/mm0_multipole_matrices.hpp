// MM0 multipole interaction matrices: multipole-charge (n x M), multipole-
// multipole (packed M x M) and the environment field on the multipoles (M),
// with the modes of the interaction assemblers (mm0_charge_matrix.hpp).
// Pair blocks carry 1, 4 or 10 derivative blocks (in the first atom's
// position) by the level d.
#pragma once
#include <cstdint>

namespace qv {

// Per derivative block one column of m_A entries: order c at c^2 - 1, type-0
// damped blocks (c, 0) with alpha from a_c(A) and a0(B).
void mm0_vm0ij(double* V, const double* RA, const double* RB, const double* row_A, const double* row_B, int lA, int d);
// Per derivative block an m_B x m_A matrix (rows B's components): the type-0
// blocks of orders (A', u) with A' + u <= vmm, zeros above.
void mm0_vmmij(double* V, const double* RA, const double* RB, const double* row_A, const double* row_B, int vmm,
               int lA, int lB, int d);
// As mm0_vm0ij with c_l times the type-5 block of centre d_l (pair row).
void mm0_vmoij(double* V, const double* RA, const double* RB, const double* row_A, const double* row_B,
               const double* pair_row, int lA, int d);

// V: row j (charge site) of M; Dq (3n x M) the derivatives of V^T q, Dmu
// (3n x n) those of V mu (derivative mode only).
void mm0_Vm0(double* G, double* Hs, double* Dq, double* Dmu, double* V, const double* mu, const double* q,
             const double* R, const int32_t* types, const int32_t* orders, const unsigned char* block, int n);
// V packed over the M components; D (3n x M) the derivatives of V mu.
void mm0_Vmm(double* G, double* Hs, double* D, double* V, const double* mu, const double* R, const int32_t* types,
             const int32_t* orders, const unsigned char* block, int n);
// v (M) added to in assembly mode, weights W in derivative mode; D (3n x M) the
// derivatives of v. Bonded neighbours take their kind-specific pair row.
void mm0_Vmo(double* G, double* Hs, double* D, double* v, const double* W, const double* R, const int32_t* types,
             const int32_t* orders, const int32_t* bonds, const int32_t* kinds, const unsigned char* block, int width,
             int n);

}  // namespace qv
