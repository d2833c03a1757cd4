// Serial real matrix product C = beta C + alpha A B, every operand with its
// own StorageCode (numlib/matrix_storage.hpp), and the real-by-complex dot
// product. Counts are 32-bit; sizes and offsets are formed in 64 bits.
#pragma once
#include <complex>

namespace qv {

// Blocking of the product: inner dimension, rows of C, columns of C.
constexpr int kMulmmInner = 128;
constexpr int kMulmmRows = 96;
constexpr int kMulmmCols = 96;

// C (n x m; m x m packed for codes 0, +-2, +-3) = beta C + alpha A B with A
// n x k and B k x m. A packed C receives only its stored triangle (codes -2
// and -3 the negated product); codes outside -3..3 for C only scale it.
// C must not overlap A or B; A and B may be the same array.
void mulmm(const double* A, const double* B, double* C, int n, int k, int m, double alpha, double beta, int codeA,
           int codeB, int codeC);

// C = beta C + alpha op(A) op(B) on blocks inside larger column-major
// arrays: op(A) n x k, op(B) k x m, C n x m, each with its leading dimension.
// codeA 1 reads A(i, l) at A[i + lda l], -1 at A[l + lda i] (the array holds
// the transpose); likewise codeB. The summation order is that of mulmm.
void mulmm_ld(const double* A, int lda, int codeA, const double* B, int ldb, int codeB, double* C, int ldc, int n,
              int k, int m, double alpha, double beta);

// The stages of mulmm.
// Block (rows k0.., columns c0..) of the K x N matrix held in src with the
// given code, kb x cb, into a panel of 3-column strips 4 inner indices deep:
// element (l, c) at (c/3) 3 kb4 + (l/4) 12 + (c%3) 4 + l%4, zero padding to
// kb4 rows and to a multiple of 3 columns.
void mmmov_43(const double* src, double* panel, int K, int N, int code, int k0, int c0, int kb, int cb, int kb4);
// tile(r, c) = sum_l panelA(l, r) panelB(l, c), tile column by column with
// leading dimension nb3; diag != 0: only the tiles with r <= c are formed.
void mmmul_343(const double* panelA, const double* panelB, double* tile, int nb3, int kb4, int cb3, int diag);
// out[i + 3 j] = strip i of a . strip j of b over steps groups of 4.
void mul_343(double* out, const double* a, const double* b, int steps);
// The six products i <= j at out[j (j + 1) / 2 + i].
void mul_343s(double* out, const double* a, const double* b, int steps);
// alpha times the nb x cb tile into the block of C at (i0, j0) by codeC.
void mmadd(double* C, const double* tile, int n, int m, int codeC, int i0, double alpha, int j0, int nb, int cb,
           int nb3);

// sum_l x[l] z[l]: x real, z complex (pairs of doubles, real part first).
std::complex<double> crdot(const double* x, const double* z, int n);

}  // namespace qv
