// Exchange-type Fock builds and two-particle density updates over the
// stored four-index integrals in the basis-function basis, batch by batch,
// with the eight-fold symmetry applied per stored shell quadruple.
//
// A batch of m matrices in shell-pair order: element (mu, nu), mu in shell
// P, nu in shell Q, of matrix t at m (tab[P + ns Q] + (mu - off[P]) + n_P
// (nu - off[Q])) + t (tab from nnind). Matrices on records: matrix t at
// 8 t n^2 bytes, element (mu, nu) at mu + n nu.
#pragma once

namespace qv {

// F_t(mu, la) = sum (mu nu|la si) X_t(nu, si) for the m matrices of `in`
// into `out` (both on the master only; `out` is created, of m n^2
// doubles, when it does not exist). nb not null: only the batch size
// the arena allows (may be 0), the master's on every process. Collective.
void FK22I(const char* out, const char* in, const char* V, int* nb, int m);

// V(mu nu|la si) += sum_t sum over the eight permutations (pq|rs) of
// B_t(p, r) A_t(q, s), A_t = matrix 2t, B_t = matrix 2t + 1 of `in`
// (master), on every process's record V in place. nb not null: only the
// pair batch size. Collective.
void DK22I(const char* in, const char* V, int* nb, int m);

// One stored quadruple v (shells i, j, k, l; a function of i fastest):
// every |x| >= 1e-10 adds x X(nu, si) to Y(mu, la) and its seven images,
// over the m slots. The block pointers in the order (i,k), (k,i), (j,k),
// (k,j), (i,l), (l,i), (j,l), (l,j).
void mFK22(const double* v, const double* Xik, const double* Xki, const double* Xjk, const double* Xkj,
           const double* Xil, const double* Xli, const double* Xjl, const double* Xlj, double* Yik, double* Yki,
           double* Yjk, double* Ykj, double* Yil, double* Yli, double* Yjl, double* Ylj, int ni, int nj, int nk,
           int nl, int m);

// One stored quadruple: every value += the eight products B(p, r) A(q, s)
// summed over the m pairs; Z blocks of 2m slots (A in 0 .. m-1, B in m ..
// 2m-1), in the order of mFK22.
void mDK22(double* v, const double* Zik, const double* Zki, const double* Zjk, const double* Zkj, const double* Zil,
           const double* Zli, const double* Zjl, const double* Zlj, int ni, int nj, int nk, int nl, int m);

}  // namespace qv
