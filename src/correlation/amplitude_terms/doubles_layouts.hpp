// Symmetrisations, sub-range transfers, diagonals, pair-domain masks and the
// packed vo x vo form of doubles arrays.
#pragma once

namespace qv {

void sci_sym2(double* T2, int No, int Nv);  // antisymmetric projection in place, zero diagonals
// The same projection; without zero_repeats an element with a repeated index
// keeps what the four-term difference leaves (the rounding of its two pairs).
void antisymmetrise_doubles(double* T2, int No, int Nv, bool zero_repeats);
void rci_sym2(double* T2, int No, int Nv);  // T(a,b,i,j) = T(b,a,j,i) = their mean
void rci_move_uuoo(double* A, double* B, int No, int Nu, int Nw,
                   int direction);                             // A (Nu,Nu,No,No) += B (Nw,..) or B += A
void rci_Raaii(double* D, const double* X, int No, int Nv);    // D(a,i) = X(a,a,i,i)
void rci_pvopvo(double* W, const double* P, int No, int Nv);   // W = union-domain product mask
void rci_X2vovo(double* M, const double* X, int No, int Nv);   // vvoo to packed vo x vo
void rci_X2vvoo(double* X, const double* M, int No, int Nv);   // packed vo x vo to vvoo

}  // namespace qv
