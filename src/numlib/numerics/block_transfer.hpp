// Block transfers between small dense blocks and larger two-, three- and
// four-index arrays. Two-index target: element (r, c) at r lda + c; block
// element (i, j) at i nc + j (complex arrays: two doubles per element, real
// scale). Three-index target (., d2, d3): (a, b, c) at (a d2 + b) d3 + c.
// Packed four-index X with 8-fold symmetry: (i, j, k, l) at
// pair(pair(i, j), pair(k, l)), pair(p, q) = max(max+1)/2 + min. Strided X:
// (i, j, k, l) at i s4 + j s3 + k s2 + l s1. Dense four-index block:
// ((i nj + j) nk + k) nl + l. Counts <= 0 move nothing; positions are
// formed in 64 bits.
#pragma once

namespace qv {

// A(r0+i, c0+j) += x B(i, j), i < nr, j < nc.
void submatn(double* A, const double* B, int lda, int c0, int r0, int nc, double x, int nr);
// The same for complex A and B.
void csubmatn(double* A, const double* B, int lda, int c0, int r0, int nc, double x, int nr);
// The reverse, complex: B(i, j) += x A(r0+i, c0+j).
void csubmatnr(const double* A, double* B, int lda, int c0, int r0, int nc, double x, int nr);
// A(i0+i, j0+j, k0+k) += x B(i, j, k); B(i, j, k) at (i nj + j) nk + k for
// layout 1, at (j ni + i) nk + k otherwise.
void submatn3(double* A, const double* B, int d3, int d2, int k0, int j0, double x, int i0, int nk, int nj, int ni,
              int layout);
// B(i, j, k, l) <-> X(i0+i, j0+j, k0+k, l0+l), X packed 8-fold: dir != 0
// reads X into B, dir 0 writes B into X (later block elements win where
// several map to one packed position).
void submat4(double* X, double* B, int l0, int k0, int j0, int i0, int nl, int nk, int nj, int ni, int dir);
// The same copy with the strided X (strides s1 .. s4 for l, k, j, i).
void submat4n(double* X, double* B, int s1, int s2, int s3, int s4, int l0, int k0, int j0, int i0, int nl, int nk,
              int nj, int ni, int dir);

}  // namespace qv
