// Packed 4x4 one-centre blocks of a four-orbital atom (orbitals s, z, x, y):
// scaling by orbital class, weighted traces, the embedding of the trace-free
// coordinates and its adjoint, and the 10x10 and 9x9 matrices of the
// bilinear forms the derivative code needs.
//
// A block is the lower triangle of a symmetric 4x4 matrix row by row, 10
// doubles: (0,0) (1,0) (1,1) (2,0) (2,1) (2,2) (3,0) (3,1) (3,2) (3,3).
// s-s element 0, s-p 1, 3, 6, p-p diagonal 2, 5, 9, p-p off-diagonal 4, 7, 8.
// A reduced vector v (9 doubles) stands for elements 1..9 of a block whose
// element 0 follows from the trace; E v is the trace-free block with element
// 0 = -(v1 + v4 + v8). A form matrix (55) is the packed 10x10 matrix
// M_kl = beta(e_k, e_l) over the unit blocks e_k (both mirror positions set
// off the diagonal); a reduced form matrix (45) is E^T M E.
#pragma once

namespace qv {

// out = a at element 0, b at the s-p elements, c at the six p-p elements.
void dm_m4c(double* out, double a, double b, double c);
// y = x scaled by class (a s-s, b s-p, c p-p).
void dm_m4s(double* y, const double* x, double a, double b, double c);
// y += x scaled by class.
void dm_m4sa(double* y, const double* x, double a, double b, double c);
// Tr(X Y) with the s-s, s-p and p-p parts weighted by a, b and c.
double dm_m4t(const double* x, const double* y, double a, double b, double c);
// The s-s element of X Y.
double dm_m4v0(const double* x, const double* y);
// The s-s element of P M Q.
double dm_mm4v0(const double* p, const double* q, const double* m);
// The diagonal elements of x times s, in place.
void dm_m4_s(double* x, double s);
// y = E00 X + X E00, E00 the s-s unit block.
void dm_m4_0(double* y, const double* x);
// g = E^T G (9 values): 2 G_(k+1) off the diagonal, G_(k+1) - G_0 at 1, 4, 8.
void dm_m4_1(double* g, const double* G);
// x = E v (10 values).
void dm_m4_2(double* x, const double* v);
// Form matrix of (Y, Z) -> Tr(X Y Z).
void dm_M4444(double* M, const double* x);
// Form matrix of (Y, Z) -> Tr(X Y X Z).
void dm_MM4444(double* M, const double* x);
// Reduced form matrix of (Y, Z) -> Tr(X Y Z), written.
void dm_M4444_11(double* N, const double* x);
// Adds the reduced form matrix of (Y, Z) -> Tr(X Y X Z).
void dm_MM4444_11(double* N, const double* x);
// Adds the reduced form matrix of (A, B) -> Tr(X A Y B).
void dm_MM4444x_11(double* N, const double* x, const double* y);
// N += E^T M E.
void dm_M9(double* N, const double* M);
// The same by two general matrix products.
void dm_M9_c(double* N, const double* M);
// dm_M4444_11 through the form matrix and dm_M9.
void dm_M99(double* N, const double* x);
// dm_MM4444_11 through the form matrix and dm_M9 (adds).
void dm_MM99(double* N, const double* x);

}  // namespace qv
