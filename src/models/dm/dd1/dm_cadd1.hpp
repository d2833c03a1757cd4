// Per-atom pair sums of the dd1 map (DmPairSumVector from a DmPairVector)
// with their transposed product, coordinate derivatives and the gradient and
// Hessian of a contraction; the atomic diagonal quantities and the
// conversion of trace-product gradients. Layouts in dm_dd1_vectors.hpp; the
// accumulating routines add, their callers clear.
#pragma once
#include <cstdint>

namespace qv {

// S += the pair sums of d.
void dm_cadd1(double* S, const double* d, const double* axes, const double* xyz, const int32_t* codes, int n);
// gd += the gradient over d of the trace contraction of Y with the pair sums.
void dm_caydd1(double* gd, const double* Y, const double* axes, const double* xyz, const int32_t* codes, int n);
// Sx (3n pair-sum vectors) += the coordinate derivatives of the pair sums.
void dm_cadd1x(double* Sx, const double* d, const double* axes, const double* xyz, const int32_t* codes, int n);
// gdx (3n pair vectors) += the coordinate derivatives of dm_caydd1 at fixed Y.
void dm_caydd1x(double* gdx, const double* Y, const double* axes, const double* xyz, const int32_t* codes, int n);
// g (3n) += the coordinate gradient of the contraction of Y with the sums at fixed d.
void dm_cadd1g(double* g, const double* Y, const double* d, const double* axes, const double* xyz, const int32_t* codes,
               int n);
// H (packed 3n x 3n) += its second coordinate derivatives.
void dm_cadd1h(double* H, const double* Y, const double* d, const double* axes, const double* xyz, const int32_t* codes,
               int n);
// E += P P - 2 P, plus I when flag != 0 (C + (I - P)^2 over the derived blocks C).
void dm_f0dd1(double* E, const double* P, const int32_t* codes, int n, int flag);
// E += X Y + Y X, minus 2 X when flag != 0.
void dm_f0dx1(double* E, const double* X, const double* Y, const int32_t* codes, int n, int flag);
// Doubles the off-diagonal elements of the four-orbital blocks of m block
// vectors interleaved atom by atom.
void dm_2dd1(double* V, const int32_t* codes, int n, int m);
// Checks of dm_cadd1x and dm_caydd1x against central differences (step
// 2^-16, the axes re-projected after every move); print only.
void dm_cadd1x_test(const double* d, const double* axes, const double* xyz, const int32_t* codes, int n);
void dm_caydd1x_test(const double* Y, const double* axes, const double* xyz, const int32_t* codes, int n);

}  // namespace qv
