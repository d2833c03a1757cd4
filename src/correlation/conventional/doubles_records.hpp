// Vector operations on sliced doubles records (amplitudes, residuals,
// integral and density blocks with two virtual and two occupied indices).
// A record is sliced over an outer occupied orbital i (slices.hpp); a slice
// holds X(a, b, j; i) with a (inner virtual) fastest, then b (outer
// virtual), then j (inner occupied): a + nv_in b + nv_in nv_out j. A record
// may stack K vectors: slice i of vector k is at (k L + i / Nproc) S doubles,
// S the slice size, L the local slices. Every routine is called by all
// processes together; scalar results are written on the master only.
//
// Closed shell (suffix c): one record "...pq", nv_in = nv_out = nv, j over no.
// Unrestricted (suffix u): the group of outer spin s is the same-spin record
// Xss (antisymmetric in a, b) and the mixed record Xos (inner pair of the
// other spin); counts no_o, nv_o of the other spin and no_s, nv_s of spin s.
// Three-record form (suffix uI): pp, qq and pq (beta outer) only.
#pragma once

namespace qv {

// Creates name with K nv^2 no L doubles (L for no outer orbitals); contents undefined.
void setvvooc(const char* name, int no, int nv, int K);
// X[kx] <- alpha X[kx] + beta Y', Y' = Y[ky] or, with tilde != 0, 2 Y[ky] - Y[ky]^T
// per (j; i) sub-matrix. alpha = 0 does not read X; beta = 0 does not read Y.
void addvvooc(const char* X, const char* Y, int kx, int ky, int no, int nv, double alpha, double beta, int tilde);
// *p <- 1/4 sum (X - X^T)(Y - Y^T) (one same-spin channel), *q <- sum X Y
// (the opposite-spin channel), over vectors kx of X and ky of Y.
void mulvvooc(const char* X, const char* Y, double* p, double* q, int kx, int ky, int no, int nv);
// Exchange symmetry of the pairs: X(a, b, i; j) <- X(b, a, j; i) for j < i.
void symvvooc(const char* X, int no, int nv);
// The group of outer spin s: Xss <- alpha Xss + beta Yss, Xos <- alpha Xos +
// beta Yos; a missing X record is created first.
void addvvoou(const char* Xss, const char* Xos, const char* Yss, const char* Yos, int no_o, int no_s, double alpha,
              double beta, int nv_o, int nv_s);
// Creates the three records pp, qq, pq with K vectors each; contents undefined.
void setvvoouI(const char* Xpp, const char* Xqq, const char* Xpq, int noa, int nob, int nva, int nvb, int K);
// The same over the three records pp, qq, pq (vectors kx of X and ky of Y).
void addvvoouI(const char* Xpp, const char* Xqq, const char* Xpq, const char* Ypp, const char* Yqq, const char* Ypq,
               double alpha, double beta, int noa, int nob, int nva, int nvb, int kx = 0, int ky = 0);
// *p <- 1/4 sum Xss Yss, *q <- 1/2 sum Xos Yos.
void mulvvoou(const char* Xss, const char* Xos, const char* Yss, const char* Yos, double* p, double* q, int no_o,
              int no_s, int nv_o, int nv_s);
// *paa <- 1/4 sum Xpp Ypp, *pbb <- 1/4 sum Xqq Yqq, *pab <- sum Xpq Ypq (vectors kx of X and ky of Y).
void mulvvoouI(const char* Xpp, const char* Xqq, const char* Xpq, const char* Ypp, const char* Yqq, const char* Ypq,
               double* paa, double* pbb, double* pab, int noa, int nob, int nva, int nvb, int kx = 0, int ky = 0);
// Diagnostic print of the first c e a L local doubles (L for b outer) as c e rows by a L columns.
void dumpRvvooI(const char* name, int a, int b, int c, int e);

}  // namespace qv
