// Two-spinor coefficients over the real solid harmonics and the small
// complex matrix products that apply them. Complex numbers are two doubles
// (real, imaginary); matrices are stored by columns, leading dimension =
// row count.
#pragma once

namespace qv {

constexpr int kSpinorMaxDegree = 9;
constexpr int kSpinorBlock = 4 * (2 * kSpinorMaxDegree + 1) * (2 * kSpinorMaxDegree + 1);  // complex per degree

// Sets *alpha and *beta to the nh x ns complex matrices (nh = 2l + 1,
// ns = 2 nh) of degree l, 0 <= l <= 9: column s gives spinor s as
// sum_h (alpha[h, s] S_h) alpha-spin + (beta[h, s] S_h) beta-spin. Spinors
// j = l - 1/2 first, then j = l + 1/2; within each, m_j = m + 1/2 followed by
// -(m + 1/2), m = 0, 1, .... The table is filled on the first call.
void C_spinor(const double** alpha, const double** beta, int l);

// C (m x n) = beta C + alpha A B with A real m x k, B complex k x n.
void mulmm_rc_nn(const double* A, const double* B, double* C, int m, int k, int n, double alpha_re,
                 double alpha_im, double beta);
// C = beta C + alpha A B, A complex m x k, B complex k x n.
void mulmm_cc_nn(const double* A, const double* B, double* C, int m, int k, int n, double alpha_re,
                 double alpha_im, double beta);
// C = beta C + alpha A^H B, A complex stored k x m, B complex k x n.
void mulmm_cc_tn(const double* A, const double* B, double* C, int m, int k, int n, double alpha_re,
                 double alpha_im, double beta);
// C = beta C + alpha A B^H, A complex m x k, B complex stored n x k.
void mulmm_cc_nt(const double* A, const double* B, double* C, int m, int k, int n, double alpha_re,
                 double alpha_im, double beta);
// C real m x n = beta C + Re(alpha A B^H), A complex m x k, B complex stored n x k.
void mulmm_ccr_nt(const double* A, const double* B, double* C, int m, int k, int n, double alpha_re,
                  double alpha_im, double beta);

}  // namespace qv
