// The charge-transfer matrix and the core penetration energy of the DM
// model, with their derivatives. R bohr; gradients 3n, Hessians packed,
// 3n x n mixed matrices; all accumulated except dm_A0.
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

// A (packed n x n) = the graph Laplacian with edge weights a_ij = dm_Aij
// (sa of the two elements): A_ij = a_ij, A_ii = -sum_j a_ij.
void dm_A0(double* A, const double* R, const int32_t* e, const DmData* b, int n);
void dm_A0x(double* g, const double* u, const double* w, const double* R, const int32_t* e, const DmData* b, int n);
// Hessian of u^T A w and its derivatives with respect to w (Xw) and u (Xu).
void dm_A0xx(double* H, double* Xw, double* Xu, const double* u, const double* w, const double* R, const int32_t* e,
             const DmData* b, int n);
// E += sum_{i>j} Z_i Z_j e^(-c r)(1/r + c/2), Z = zcore, c = 2 y_i y_j/(y_i + y_j) of ua a.
void dm_v0b(double* E, const double* R, const int32_t* e, const DmData* b, int n);
void dm_v0bx(double* g, const double* R, const int32_t* e, const DmData* b, int n);
void dm_v0bxx(double* H, const double* R, const int32_t* e, const DmData* b, int n);

}  // namespace qv
