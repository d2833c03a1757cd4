// Charge and multipole utilities of the DM model: core charges, the level
// parameters of the atom types, the integer occupation guess, the per-atom
// layout of charges and multipoles (order l times (2l+1)!!) and the
// potential of charges and multipoles at points (bohr, atomic units).
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

void dm_qc(double* charges, const int32_t* elem, const DmData* b, int n);    // zcore of each atom
void dm_uq(double* lh, const int32_t* types, const DmData* b, int n);        // un (l, h) of each atom's type
// The guess: the sum of zcore minus charge electrons fill the lowest slot
// energies (k - z_a) h_a - l_a, k < s_a; dq[a] = electrons of a - z_a. More
// electrons than slots stop.
void dm_qn(double* dq, const double* lh, const int32_t* slots, int n, int charge);
void dm_enq(double* e, int z, int s, double l, double h);  // the slot energies of one atom
// The map of a split vector with orders S (charges, then multipoles) to the
// atom-major layout with orders T: source positions and weights.
void dm_icm(int32_t* idx, double* w, const int32_t* T, const int32_t* S, int n);
void dm_cm(double* out, const double* charges, const double* multipoles, const int32_t* T, const int32_t* S, int n);
void dm_ccm(double* out, const double* M, const int32_t* T, const int32_t* S, int n);
// V[k] = minus the potential at point k of the charges q and multipoles m
// (orders L) of the n atoms at X; m points P.
void dm_vrn(double* V, const double* P, const double* X, const double* q, const double* m, const int32_t* L, int n,
            int npoints);

}  // namespace qv
