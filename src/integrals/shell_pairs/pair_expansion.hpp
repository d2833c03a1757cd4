// Hermite expansion of the product of two primitive real-solid-harmonic
// Gaussians, for every pair of components of the two shells, with the
// derivative, magnetic and four-component companions of each form.
//
// Tables E, I, J, II, IJ, JJ, IIJ, IJJ are one-dimensional Hermite tables
// (hermite_coefficients.hpp layout: t + 46 i + 1058 j, i the power on the
// first centre A, j on the second centre B), each given for x, y and z; the
// derivative tables come from derivative_tables.hpp. Ixyz and Lx are those of
// initLxyz. Output: for sB = 0..2lB (outer), sA = 0..2lA, component k < c, a
// block of h doubles (h = h3 of the record's degree) in packed Hermite order;
// cleared first. lA, lB <= 9, h <= 2300.
//
// Components by form:
//   daaij    1: the product
//   daaxij   7: product; d/dAx, d/dAy, d/dAz, d/dBx, d/dBy, d/dBz
//   daaxyij 28: as daaxij; then AxAx AxAy AyAy AxAz AyAz AzAz, the same for
//               B, AxBx AyBx AzBx AxBy AyBy AzBy AxBz AyBz AzBz
//   daahij   4: product; the x, y, z components of ((B - A) x r) times it
//   d4aaij   2: gA gB; grad gA . grad gB
//   d44aaij  5: as d4aaij; the z, x, y components of grad gA x grad gB
//   d4aaxij 14: as d4aaij; the six centre derivatives of component 0, of 1
//   d44aaxij 35: as d44aaij; the six centre derivatives of each component
#pragma once
#include <cstdint>

#include "integrals/shell_pairs/monomial_tables.hpp"

namespace qv {

void daaij(double* out, const double* Ex, const double* Ey, const double* Ez, const int32_t* Ixyz, MonomialDegrees Lx,
           int h, int lA, int lB);
// Tables with the powers raised by one on both centres.
void daaxij(double* out, const double* Ex, const double* Ey, const double* Ez, const double* Ix, const double* Iy,
            const double* Iz, const double* Jx, const double* Jy, const double* Jz, const int32_t* Ixyz,
            MonomialDegrees Lx, int h, int lA, int lB);
// Raised by two; I, J, II, JJ, IJ each as x, y, z.
void daaxyij(double* out, const double* Ex, const double* Ey, const double* Ez, const double* const I[3],
             const double* const J[3], const double* const II[3], const double* const JJ[3],
             const double* const IJ[3], const int32_t* Ixyz, MonomialDegrees Lx, int h, int lA, int lB);
// E raised by one on A; A and B the two centres (bohr).
void daahij(double* out, const double* Ex, const double* Ey, const double* Ez, const int32_t* Ixyz, MonomialDegrees Lx,
            double Ax, double Ay, double Az, double Bx, double By, double Bz, int h, int lA, int lB);
// Raised by one; I, J, IJ as x, y, z.
void d4aaij(double* out, const double* Ex, const double* Ey, const double* Ez, const double* const I[3],
            const double* const J[3], const double* const IJ[3], const int32_t* Ixyz, MonomialDegrees Lx, int h,
            int lA, int lB);
void d44aaij(double* out, const double* Ex, const double* Ey, const double* Ez, const double* const I[3],
             const double* const J[3], const double* const IJ[3], const int32_t* Ixyz, MonomialDegrees Lx, int h,
             int lA, int lB);
// Raised by two.
void d4aaxij(double* out, const double* Ex, const double* Ey, const double* Ez, const double* const I[3],
             const double* const J[3], const double* const IJ[3], const double* const IIJ[3],
             const double* const IJJ[3], const int32_t* Ixyz, MonomialDegrees Lx, int h, int lA, int lB);
void d44aaxij(double* out, const double* Ex, const double* Ey, const double* Ez, const double* const I[3],
              const double* const J[3], const double* const II[3], const double* const IJ[3],
              const double* const JJ[3], const double* const IIJ[3], const double* const IJJ[3],
              const int32_t* Ixyz, MonomialDegrees Lx, int h, int lA, int lB);

// Weights T_l(s, i) of Cartesian monomial i (cartlist order) in real solid
// harmonic s: element s + (2l+1) i; l <= 9. Built once per process.
const double* harmonic_weights(int l);

}  // namespace qv
