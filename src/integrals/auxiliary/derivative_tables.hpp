// Hermite coefficient tables of a Gaussian pair differentiated with respect
// to the centres A (centre I) and B (centre J) of one Cartesian direction.
#pragma once

namespace qv {

// Each member fills C = D_I^nI D_J^nJ E for the rows i <= li, j <= lj, in the
// layout of hermite_coefficients.hpp: row (i, j) gets t = 0 .. i + j + nI + nJ
// and zeros up to t = i + j + 4. D_I f(t, i, j) = 2a f(t, i+1, j) - i f(t, i-1, j)
// and D_J alike with b and j. E, from xxcoef, must hold the rows
// i <= li + nI, j <= lj + nJ; C and E must not overlap. a, b in bohr^-2.
void CxxI(double* C, const double* E, int li, int lj, double a);               // nI = 1
void CxxJ(double* C, const double* E, int li, int lj, double b);               // nJ = 1
void CxxII(double* C, const double* E, int li, int lj, double a);              // nI = 2
void CxxIJ(double* C, const double* E, int li, int lj, double a, double b);    // 1, 1
void CxxJJ(double* C, const double* E, int li, int lj, double b);              // nJ = 2
void CxxIIJ(double* C, const double* E, int li, int lj, double a, double b);   // 2, 1
void CxxIJJ(double* C, const double* E, int li, int lj, double a, double b);   // 1, 2
void CxxIIIJ(double* C, const double* E, int li, int lj, double a, double b);  // 3, 1
void CxxIIJJ(double* C, const double* E, int li, int lj, double a, double b);  // 2, 2
void CxxIJJJ(double* C, const double* E, int li, int lj, double a, double b);  // 1, 3

}  // namespace qv
