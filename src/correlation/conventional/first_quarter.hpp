// First quarter of the four-index transformation: (mu nu|la i) of a range of
// orbitals from this process's integral block record, one sliced block per
// orbital, and the shell-triple work area its kernels share with the
// back-transformation.
#pragma once
#include <cstdint>

namespace qv {

// Sliced record `out` of (mu nu|la i) = sum_si (mu nu|la si) C_si,i for the
// orbitals first .. first+count-1 of the coefficient record (N coefficients
// per orbital); block of orbital first+g: la N(N+1)/2 + mu(mu+1)/2 + nu,
// mu >= nu, N N(N+1)/2 doubles. Collective.
void RnnnoI(const char* out, const char* integrals, const char* coefficients, int N, int first, int count);

// Shell tables of the work area: sizes[P] and the triple offsets T over
// (P >= Q, R), pair P(P+1)/2 + Q slow, R fast; T has ns ns(ns+1)/2 + 1
// entries, the last the doubles one orbital needs. ns <= 0: T[0] = 0 only.
void nnnind(int64_t* T, int32_t* sizes, const int32_t* starts, int ns);

// Packed triangle Z (mu >= nu) of function la and batch orbital m to
// (direction 1) or from (direction 0) the work area of nb orbitals; from it,
// a diagonal shell pair counts twice (its stored square holds halves); into
// it, both places of a diagonal pair receive the value.
void nnnmat(double* Z, double* X, const int32_t* starts, const int64_t* T, int la, int m, int ns, int nb,
            int direction);

// direction 1: B[mu nb + m] = A[mu + N m] for nb orbitals of N coefficients;
// direction 0: back.
void nomat(double* A, double* B, const int32_t* starts, int ns, int nb, int direction);

// The four quarter transforms of one stored quartet (i j|k l), i <= j, k <= l,
// values with the function of i fastest: work blocks X1 .. X4 of the
// triples (l, k; i), (l, k; j), (j, i; k), (j, i; l); C_x the coefficient
// rows of the first function of shell x, orbital fastest.
void mVCo(const double* V, const double* Ci, const double* Cj, const double* Ck, const double* Cl, double* X1,
          double* X2, double* X3, double* X4, int si, int sj, int sk, int sl, int nb);

}  // namespace qv
