// Start values of the pair-variable vectors and the perpendicular axis
// vectors of the pairs of two four-orbital atoms (layouts in
// dm_dd1_vectors.hpp). Pairs (i, j), j < i, in row order.
#pragma once
#include <cstdint>

namespace qv {

// dd1 form d from the compact bond data b: a pair's value, (b0, b1/2, 0, b1/2)
// for an 11 pair with (b0, b1).
void dm_t0x(double* d, const double* b, const int32_t* codes, int n);
// m angle pairs (c, s), s = sqrt(1 - c^2); returns s.
double dm_c0a(double* cs, int m, double c);
// v = the unit vector perpendicular to ra - rb made from the first Cartesian
// axis of smallest |component|.
void dm_x0ij(double* v, const double* ra, const double* rb);
// dm_x0ij(v + 3k, r_j, r_i) for the k-th 11 pair (i, j).
void dm_x0b1(double* v, const double* xyz, const int32_t* codes, int n);
// v without its component along ra - rb, normalised again.
void dm_x1ij(double* v, const double* ra, const double* rb);
// dm_x1ij(v + 3k, r_j, r_i) for every 11 pair, after a move of the atoms.
void dm_x1b1(double* v, const double* xyz, const int32_t* codes, int n);
// The pair section of a bond-amplitude vector from b: amplitude sqrt(b0),
// for an 11 pair also sqrt(b1/2) u in (z, x, y), u = (R_j - R_i)/|R_j - R_i|;
// form != 0 with the angles per pair, each set to angle.
void dm_t0b1(double* t, const double* b, const double* xyz, const int32_t* codes, int n, int form, double angle);

}  // namespace qv
