// Rotation matrices of the Cartesian monomials of degrees 0..6, with first
// and second derivatives with respect to three parameters of the map.
//
// R: nb blocks of 9 doubles (nb = 1, 4, 10 for nd <= 0, 1, >= 2), element
// (i, j) of block b at 9b + 3i + j, x'_i = sum_j R(i, j) x_j; blocks 1..3 are
// dR/dk, block 3 + j(j-1)/2 + k is d2R/djdk (1 <= k <= j <= 3).
// M[l]: nb blocks of ncart(l)^2 doubles, element (p, q) at p ncart(l) + q,
// with p(R x) = sum_q M_l(p, q) q(x) for monomials p, q in cartlist order.
#pragma once

namespace qv {

constexpr int kXyzrotMaxDegree = 6;

// Fills every block of degrees 0..L (L <= 6; L < 0 writes nothing, L above 6
// stops with a message). nd above 2 acts as 2. R is not read for L = 0.
void xyzrot(double** M, const double* R, int L, int nd);

// Degree step: out (ncart(l)^2) += F_l(P, B), P a degree-(l-1) block, B 3 x 3.
using XyzrotStep = void (*)(double* out, const double* P, const double* B);
void xyzrot00(double* out, const double* P, const double* B);  // does nothing
void xyzrot01(double* out, const double* P, const double* B);  // out = B (9 doubles)
void xyzrot02(double* out, const double* P, const double* B);
void xyzrot03(double* out, const double* P, const double* B);
void xyzrot04(double* out, const double* P, const double* B);
void xyzrot05(double* out, const double* P, const double* B);
void xyzrot06(double* out, const double* P, const double* B);
// The steps by degree 0..6.
extern const XyzrotStep xyzrotl[kXyzrotMaxDegree + 1];

}  // namespace qv
