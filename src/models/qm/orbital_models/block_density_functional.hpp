// The Do test of the QM bench: a five-term functional of a symmetric matrix X
// by atom blocks against a reference projector Y,
//   E = sum_a [ w0/2 ||X_aa - Y_aa||^2 + w1/4 ||Z_a||^2
//             + sum_{b != a} ( w2/2 tr(X_ab X_ba Q_ab^2) + w4/4 tr(X_ab X_ba R_ab R_ba) )
//             + sum_{b < a} w3/4 ||X_ab X_ba||^2 ],
//   Z_a = Y_aa^2 - Y_aa + sum_{b != a} X_ab X_ba, Q_ab = I/4 - Y_ab Y_ba, R = X - Y,
// over the packed elements of X (an off-diagonal element stands for both of
// its positions). Atom blocks hold at most 16 functions.
#pragma once

#include <cstdint>

namespace qv {

constexpr int kDoBlock = 16;  // largest atom block of the work areas

// *E and the packed gradient G. One process.
void qm_t_EDo(double* E, double* G, const double* X, const double* Y, const int32_t* offsets, const double* w,
              int natoms);
// The Hessian of E times the packed direction d, into Hd. One process.
void qm_t_ExDo(double* Hd, const double* d, const double* X, const double* Y, const int32_t* offsets, const double* w,
               int natoms);
// Collective Newton minimisation of E over X in place (steps of at most
// radius per element), at most maxit iterations.
void qm_t_EDo_opt2(double* X, const double* Y, const int32_t* offsets, const double* w, int natoms, int maxit,
                   double threshold, double radius);
// Master: central differences (step 2^-16) of the gradient and Hessian products at X.
void qm_t_EDo_test(double* X, const double* Y, const int32_t* offsets, const double* w, int natoms);
// out = (B + I/4)^2 for the packed n x n block B (n <= 16), packed.
void qm_t_fwDo(double* out, const double* B, int n);
// Collective driver: Y the projector on the No lowest orbitals of F; t = 0
// minimises from X = Y, any other t checks the derivatives at X = -F. A block
// above 16 functions is refused before any work.
void qm_t_Do_test(const double* F, const int32_t* offsets, const double* penalty, int No, int natoms, int t);

}  // namespace qv
