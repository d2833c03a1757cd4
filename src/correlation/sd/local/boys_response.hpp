// Response of the centroid (Boys) localisation of a block of orbitals: the
// functional f(x) = -1/4 sum_k sum_c [(U(x)^T P_c U(x))_kk]^2 of the rotation
// parameters x (one per pair i > j at i(i-1)/2 + j, U = I + K + K^2 / 2 with
// K_ji = x_ij = -K_ij), its Hessian at x = 0 in diagonal, product and full
// form, the solve H z = y with the weights W = sum_p z_p dg_p/dP, and the
// conversion of an energy gradient from the localised to the canonical
// coefficients. P and W: three packed symmetric n x n matrices (x, y, z) one
// after the other; A: packed antisymmetric n x n with diagonal slots (slot
// i(i+1)/2 + j, j < i, holds row j, column i).
#pragma once

namespace qv {

// Collective: columns first .. first+n-1 of record gout <- G = Y U^T -
// 2 sum_c D_c C U W_c U^T (Y those columns of gin, C of canonical, U =
// C^T S C_l), weights_c <- (accumulate ? weights_c : 0) - C U W_c U^T C^T.
// Records: dipoles (three packed N x N), canonical, localised, gin, gout (N
// rows per column), overlap (packed), weights (three packed N x N).
void localC1no(const char* dipoles, const char* canonical, const char* localised, const char* overlap, const char* gin,
               const char* gout, const char* weights, int first, int n, int N, int accumulate);
// W for the solution z of H z = y, y_ij = 2 A[i(i+1)/2 + j], by conjugate
// gradients preconditioned with the diagonal of H, at most n(n-1)
// iterations; one line per iteration. Master, memory only.
void local3oo1(const double* P, double* W, const double* A, int n, double tolerance);
// The same W by the full Hessian and its eigenvectors, with prints.
void local3oo1_n6(const double* P, double* W, const double* A, int n);
// h (pair vector) <- the diagonal of H.
void h_local3oo(double* h, const double* P, int n);
// out <- H v in O(n^3).
void Hx_local3oo(double* out, const double* v, const double* P, int n);
// out <- H v, the Hessian formed column by column.
void Hx_local3oo_n4(double* out, const double* v, const double* P, int n);
// Hp <- H, packed symmetric of order n(n-1)/2.
void H_local3oo(double* Hp, const double* P, int n);
// W <- sum_p z_p dg_p/dP, the derivative of an off-diagonal element split
// equally between its two positions.
void W_local3oo(double* W, const double* P, const double* z, int n);
// f(x).
double f_local3oo(const double* P, const double* x, int n);
// Checks against differences of f_local3oo and of local3oo (prints only).
void local3oo_num_test(const double* P, int n);
void local3oo_num_test1(const double* P, const double* G, int n);
void local3oo_num_test2(const double* P, const double* A, int n);

}  // namespace qv
