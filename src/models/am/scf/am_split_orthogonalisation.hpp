// Split orthogonalisation of the AM basis: the o functions (first, n_o of
// them) orthonormalised among themselves by S_oo^-1/2, the v functions
// (n_v, after them) projected free of the o space, scaled to unit norm and
// orthonormalised symmetrically. S, W, H, D, Dx, P, F, G packed symmetric
// over N = n_o + n_v; X, dX, Wx, C full N x N by columns; X^T S X = 1.
#pragma once

namespace qv {

// d_k = A_kk^-1/2, A to unit diagonal (packed, order n).
void s12m(double* A, double* d, int n);
// The same with the derivative in direction dA.
void sx12m(double* A, double* dA, double* d, double* dd, int n);
// X of the split orthogonalisation; am_S12ov is the same transformation.
void am_S12_1p(double* X, const double* S, int no, int nv);
void am_S12ov(double* X, const double* S, int no, int nv);
// The same for the three blocks S_oo (packed n_o), S_vo (full n_v x n_o)
// and S_vv (packed n_v): X_oo (full n_o x n_o), X_vo (full n_o x n_v, o rows)
// and X_vv (full n_v x n_v). Collective: every process calls it, the
// matrices live on the master (other processes may pass null); X_vo and
// X_vv are not touched when n_v = 0.
void am_S12(double* Xoo, double* Xvo, double* Xvv, const double* Soo, const double* Svo, const double* Svv, int no,
            int nv);
// X and its derivative dX for the change dS of S.
void am_S12ovx(double* X, double* dX, const double* S, const double* dS, int no, int nv);
// W with dE = sum_ij W_ij dS_ij (full sum) through X(S), given G = dE/dX
// (its v-row, o-column block is not read).
void am_W12_1p(double* W, const double* S, const double* G, int no, int nv);
// The chain rule through the unit-diagonal scaling of am_W12_1p (step 7).
void w12m(double* A, const double* P, double* x, const double* d, int n);
// H = X^T F X; Dx = 1/2 X^T S diag(d) S X.
void am_H12_1p(double* H, double* Dx, const double* S, const double* F, const double* d, const double* X, int N);
// D = X P X^T; Wx = 2 F X P + 2 S X G Dx.
void am_D12_1p(double* D, const double* S, const double* F, double* Wx, const double* X, const double* P,
               const double* Dx, const double* G, int N);
// Start orbitals of the o space from a guess over the atoms' guess sets
// ((L0[Z]+1)^2 functions each, m in all, C0 m x m): returns n_o. A guess
// set larger than the atom's o set stops the run.
int am_C0(double* C, const double* C0, const unsigned char* const* elements, const int* Z, int natom);
// C = S^1/2 C0 (C and C0 may be the same array).
void am_C01(double* C, const double* C0, const double* S, int no, int nv);

// Difference checks (they print and return the largest deviation): dX of
// am_S12ovx against central differences with step 1e-5 along dS, along every
// packed unit direction (test1), and W of am_W12_1p (step 1e-4).
double am_S12ov_test(const double* S, const double* dS, int no, int nv);
double am_S12ov_test1(const double* S, int no, int nv);
double am_test_W12_1p(const double* S, const double* G, int no, int nv);
// x_k = sum_i A(k,i) B(k,i) / d_k, then A = diag(d) A (n x n by columns).
void y12m(double* A, const double* B, double* x, const double* d, int n);

}  // namespace qv
