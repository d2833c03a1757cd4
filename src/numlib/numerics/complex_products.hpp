// Complex matrix-vector products and rank updates, the blocked complex
// product and the real-by-complex product. Complex numbers are pairs of
// doubles, real part first; a complex factor is passed as two doubles.
// Complex operands use the storage codes 1 (full, column by column), -1 (the
// array holds the adjoint) and 0 (packed Hermitian, the upper triangle
// stored: (i, j), i <= j, at j(j+1)/2 + i). Counts are 32-bit; sizes and
// offsets are formed in 64 bits.
#pragma once

#include <cstdint>

namespace qv {

// Edge of the square blocks of cmulmm and rcmulmm.
constexpr int kCmulBlock = 32;

// y (n) = beta y + alpha op(A) x, alpha = ar + i ai, beta real. code > 0: A
// full n x m; code < 0: A holds the adjoint (runs of m); code 0: A packed
// Hermitian of order n. beta == 0 clears y without reading it.
void cmulmv(const double* A, const double* x, double* y, int n, int m, int code, double ar, double ai, double beta);
// A = beta A + alpha x y^H, beta real: code 1 full n x m, -1 stored runs of m
// get beta S + alpha conj(x(i)) y(j), 0 packed Hermitian of order n gets
// (alpha/2)(x y^H + y x^H) on its stored triangle. Other codes change nothing.
void cmulvm(double* A, const double* x, const double* y, int n, int m, int code, double ar, double ai, double beta);
// C (n x m) = beta C + conj(alpha) op(A) op(B), alpha = ar + i ai, beta =
// br + i bi, A n x k, B k x m. The product carries the CONJUGATE of alpha
// (for a real alpha that is alpha itself): callers pass a real alpha. A packed
// C (code 0) receives only its stored triangle. Codes of A or B outside
// 1, -1, 0, or of C outside them, only scale C (code 2 of C as packed).
// C must not overlap A or B; A and B may be the same array. Not reentrant
// (static block buffers).
void cmulmm(const double* A, const double* B, double* C, int n, int k, int m, double ar, double ai, double br,
            double bi, int codeA, int codeB, int codeC);
// C (complex n x m) = beta C + alpha op(A) op(B): A real n x k in any real
// storage code (1, -1, 0, +-2, +-3), B complex k x m, alpha and beta real.
// Unsupported codes only scale C. Not reentrant (static block buffers).
void rcmulmm(const double* A, const double* B, double* C, int n, int k, int m, double alpha, double beta, int codeA,
             int codeB, int codeC);

// s (a pair) = sum conj(a_k) b_k over n complex numbers, first to last in one
// sum (the real parts as ar br + ai bi, the imaginary as ar bi - ai br).
void cdotseq(const double* a, const double* b, int64_t n, double* s);
// Re sum conj(a_k) b_k = sum (ar br + ai bi), first to last in one sum.
double cdotseq_re(const double* a, const double* b, int64_t n);

// Block kernels, all blocks full column by column.
// Cb (t x o) += Ab^H Bb for complex Ab (u x t) and Bb (u x o).
void cmmul(const double* Ab, const double* Bb, double* Cb, int t, int u, int o);
// Cb (complex t x o) += Ab^T Bb for real Ab (u x t) and complex Bb (u x o).
void rcmmul(const double* Ab, const double* Bb, double* Cb, int t, int u, int o);

}  // namespace qv
