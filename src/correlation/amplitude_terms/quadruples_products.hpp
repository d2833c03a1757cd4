// Explicit spin-orbital quadruples products and their contraction back to
// doubles; canonical elements written on their 576 signed copies.
#pragma once

namespace qv {

// T4 += x times the antisymmetrised product of X and Y (for X = Y and x = 1/2 the quadruples of T2^2 / 2).
void sci_T22(double* T4, const double* X, const double* Y, double x, int No, int Nv);
// T4 += x times the antisymmetrised product of X1 and X3 (the quadruples of T1 T3); every element rewritten.
void sci_T1T3(double* T4, const double* X1, const double* X3, double x, int No, int Nv);
// R2 += x/4 sum_cdkl X2(c,d,k,l) X4(a,b,c,d,i,j,k,l) on canonical pairs, signed copies, repeats cleared.
void sci_S22T4(double* R2, const double* X2, const double* X4, double x, int No, int Nv);

}  // namespace qv
