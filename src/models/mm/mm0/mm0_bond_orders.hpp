// Model-3 bond orders and coordination: per pair o0 + 2 o1 with o the
// saturation 1 - exp(-exp(-a (r - c))) of the bo row's two (centre,
// steepness) pairs, cut at the mean r0 of the two atoms.
#pragma once
#include <cstdint>

namespace qv {

// The saturation of one pair with its R_A gradient and packed Hessian (H
// only with g); centre <= 0 gives zeros.
void mm0_foij(double* f, double* g, double* H, const double* RA, const double* RB, double centre, double steep,
              double cut);
// B (strictly lower triangle, b > i at b (b - 1)/2 + i) over all pairs.
void mm0_borr(double* B, const double* X, const double* R, const int32_t* types, const unsigned char* block, int n);
// C[i] = the sum of the bond orders over i's bond list (each bond once).
void mm0_co(double* C, const double* R, const int32_t* types, const int32_t* bonds, const unsigned char* block, int nb,
            int n);

}  // namespace qv
