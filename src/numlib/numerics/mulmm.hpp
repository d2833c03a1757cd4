// Serial real matrix product C = beta C + alpha A B, every operand with its
// own StorageCode (numlib/matrix_storage.hpp), and the real-by-complex dot
// product. Counts are 32-bit; sizes and offsets are formed in 64 bits.
#pragma once
#include <complex>
#include <cstdint>

namespace qv {

// Blocking of the product: inner dimension (this one fixes the result),
// rows of C, columns of C; strips of the packed operands: rows of A,
// columns of B.
constexpr int kMulmmInner = 256;
constexpr int kMulmmRows = 96;
constexpr int kMulmmCols = 256;
constexpr int kMulmmStripA = 24;
constexpr int kMulmmStripB = 8;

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

// A left operand cut once into mulmm's packed blocks, for many products
// with the same A: mulmm_left_doubles(n, k) doubles, filled by
// mulmm_pack_left; mulmm_packed_left then gives the bits of mulmm with A.
int64_t mulmm_left_doubles(int n, int k);
void mulmm_pack_left(const double* A, int n, int k, int codeA, double* panels);
void mulmm_packed_left(const double* panels, const double* B, double* C, int n, int k, int m, double alpha, double beta,
                       int codeB, int codeC);

// Kernel path for the calls that follow in this process: -1 the widest the
// processor has, 0 portable, 1 AVX2 with fused multiply-add, 2 AVX-512 (a
// path the processor lacks falls back to the widest it has). Returns the
// path now in effect. Every path gives the same bits; tests compare them.
int mulmm_path(int want);

// The stages of mulmm.
// Block (rows k0.., columns c0..) of the K x N matrix held in src with the
// given code, kb x cb, into strips w columns wide: element (l, c) at
// (c / w) w kb + l w + c % w, the columns up to a multiple of w zero.
void mulmm_pack(const double* src, double* panel, int K, int N, int code, int k0, int c0, int kb, int cb, int w);
// t[i + kMulmmStripA j] = sum over l < kb, ascending, of a[kMulmmStripA l + i]
// b[kMulmmStripB l + j] by fused multiply-adds from 0, for i < rows <= 24,
// j < cols <= 8 (a strip of A and one of B).
void mulmm_tile(const double* a, const double* b, int kb, int rows, int cols, double* t);
// alpha times the nb x cb tile (leading dimension ldt) into the block of C
// at (i0, j0) by codeC (n the leading dimension of a full C).
void mmadd(double* C, const double* tile, int n, int m, int codeC, int i0, double alpha, int j0, int nb, int cb,
           int ldt);

// sum_l x[l] z[l]: x real, z complex (pairs of doubles, real part first).
std::complex<double> crdot(const double* x, const double* z, int n);

}  // namespace qv
