// The Eoa term of the dd1 state: per atom four polynomials of the cross
// products of its pair blocks (the square of the sum less the sum of the
// squares, from the per-atom squared pair blocks O of dm_odd1.hpp):
//   E0 = c0 tr S1 + c1/2 tr(S1 S1), S1 = B0 B0 - B1,
//   E1 = 2 c2 tr C + c3 |C|^2, C = B2 B0,
//   E2 = c4 tr S2 + c5/2 tr(S2 S2), S2 = B2 B2 - B3,
//   E3 = c6 tr S3 + c7/2 tr(S3 S3), S3 = B4 B4 - B5
// (a one-orbital atom: E0 of s = b0^2 - b1 alone). coef: c0..c7 per
// four-orbital atom, c0, c1 per one-orbital atom, atoms in order (dm_woa).
#pragma once
#include <cstdint>

namespace qv {

// E (4, may be null) +=, G (6h) += the gradient over O.
void dm_eoa(double* E, double* G, const double* O, const double* coef, const int32_t* codes, int n);
// E (4) = the partial energies of the state; gd += the gradient of their sum
// over d, the angles following the per-atom solve (P, atomw as in dm_tadd1.hpp).
void dm_eodd1(double* E, double* gd, const double* d, const double* ang, const double* P, const double* axes,
              const double* xyz, const double* atomw, const double* coef, const int32_t* codes, int n);
// g (3n) += the coordinate gradient of the sum at fixed d.
void dm_eodd1g(double* g, const double* d, const double* ang, const double* P, const double* axes, const double* xyz,
               const double* atomw, const double* coef, const int32_t* codes, int n);

// dG (6h) += the change of the dm_eoa gradient at O along dO.
void dm_eoaxx(double* dG, const double* dO, const double* O, const double* coef, const int32_t* codes, int n);
// Z (k pair vectors) += the pair-variable Hessian of the term applied to the
// k directions D, the angles following the per-atom solve.
void dm_eoxdd1(double* Z, const double* D, const double* d, const double* ang, const double* P, const double* axes,
               const double* xyz, const double* atomw, const double* coef, const int32_t* codes, int n, int k);
// X (3n pair vectors) += the coordinate derivatives of the dm_eodd1 gradient at fixed d.
void dm_eodd1x(double* X, const double* d, const double* ang, const double* P, const double* axes, const double* xyz,
               const double* atomw, const double* coef, const int32_t* codes, int n);
// H (packed 3n x 3n) += the coordinate Hessian of the term at fixed d.
void dm_eodd1h(double* H, const double* d, const double* ang, const double* P, const double* axes, const double* xyz,
               const double* atomw, const double* coef, const int32_t* codes, int n);

// Checks, print only. dm_eodd1_test: the gradient over d against central
// differences (2^-16) of the energy, the angles and blocks re-solved from
// copies ("yt(%2d) = ..."), then the Hessian of dm_eoxdd1 on the unit
// vectors against differences of the gradient ("max=" and the rows).
// dm_eodd1h_test: the coordinate Hessian against second differences
// (2^-12) and dm_eodd1x against differences of the gradient, the axes
// re-projected. dm_odd1x_test: dm_odd1x and dm_eoaxx on its columns
// against differences (2^-16) at fixed d and angles.
void dm_eodd1_test(const double* d, const double* ang, const double* P, const double* target, const double* axes,
                   const double* xyz, const double* atomw, const double* coef, const int32_t* codes, int n);
void dm_eodd1h_test(const double* d, const double* ang, const double* P, const double* target, const double* axes,
                    const double* xyz, const double* atomw, const double* coef, const int32_t* codes, int n);
void dm_odd1x_test(const double* d, const double* ang, const double* axes, const double* xyz, const double* coef,
                   const int32_t* codes, int n);

}  // namespace qv
