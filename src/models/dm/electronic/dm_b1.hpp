// Bond values, coordination sums and one-centre parameter terms of the DM
// model. Pairs (i, j < i) in row order, each evaluated with atom j as the
// first point of dm_oij on the ob row of the pair; an 11 pair (two
// four-orbital atoms) carries two bond values. Coordinates bohr; gradients
// 3n, Hessians packed over the 3n coordinates, accumulated.
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

// Bond data b: o_0 per pair, (o_0, 2 o_1) for an 11 pair.
void dm_b1(double* b, const double* X, const int32_t* codes, const int32_t* elem, const DmData* P, int n);
// Clears the 3n x c matrix B and writes the coordinate derivatives of b.
void dm_b1x(double* B, const double* X, const int32_t* codes, const int32_t* elem, const DmData* P, int n);
// Gradient and Hessian of sum_k w_k b_k at fixed w.
void dm_eb1x(double* G, const double* w, const double* X, const int32_t* codes, const int32_t* elem, const DmData* P,
             int n);
void dm_eb1xx(double* H, const double* w, const double* X, const int32_t* codes, const int32_t* elem, const DmData* P,
              int n);

// Coordination sums s_a = sum of the pair switches o_0 of atom a (added),
// with their derivatives into the 3n x n matrix D when D is given.
void dm_sb(double* s, double* D, const double* X, const int32_t* elem, const DmData* P, int n);
// Gradient and Hessian of sum_a w_a s_a at fixed w.
void dm_sbx(double* G, const double* w, const double* X, const int32_t* elem, const DmData* P, int n);
void dm_sbxx(double* H, const double* w, const double* X, const int32_t* elem, const DmData* P, int n);

// Parameter gathers into the order the kernels read them.
void dm_wa1(double* v, const int32_t* codes, const int32_t* elem, const DmData* P, int n);
void dm_wa(double* v, const int32_t* codes, const int32_t* elem, const DmData* P, int n);
void dm_wb1(double* v, const int32_t* codes, const int32_t* elem, const DmData* P, int n);
void dm_wb(double* v, const int32_t* codes, const int32_t* elem, const DmData* P, int n);
void dm_wha(double* v, const int32_t* codes, const int32_t* elem, const DmData* P, int n);
void dm_wea(double* v, const int32_t* elem, const DmData* P, int n);
// 1 when any gathered one-centre o parameter is non-zero.
int dm_woa(double* v, const int32_t* codes, const int32_t* elem, const DmData* P, int n);

// One-centre energies over the blocks D (10 packed values per four-orbital
// atom, 1 per one-orbital atom): E_ha = sum h_k (tr D_k / 4 - (D_k)_ss),
// E_da = sum x_a tr((D_a + y_a I)^2); E (when given) and the gradient G over
// D accumulate.
void dm_eha(double* E, double* G, const double* D, const double* h, const int32_t* codes, int n);
void dm_eda(double* E, double* G, const double* D, const double* wd, const int32_t* codes, int n);
// HV += the second derivative of E_da applied to m block vectors V.
void dm_edaxx(double* HV, const double* V, const double* wd, const int32_t* codes, int n, int m);

}  // namespace qv
