// Second quarter of the transformation over the sliced (mu nu|la i) records,
// and the back-transformation of a quantity in that layout onto the stored
// integral blocks.
#pragma once

namespace qv {

// From the sliced (mu nu|la i) record `in` (RnnnoI with the same first and
// count), per local slice: `nono` (mu k|la i) at mu + N la + N N k, N N count
// doubles, and `nnoo` (mu nu|k i) at mu(mu+1)/2 + nu + N(N+1)/2 k, k over the
// same orbitals. A null name skips that output. Collective (one broadcast).
void RnnooI(const char* nono, const char* nnoo, const char* in, const char* coefficients, int N, int first, int count);

// Adds to every value of this process's integral record the back-transform
// of the sliced X_i(mu nu, la) of `in`: for the stored quartet (i j|k l),
// 2 sum_m [X_m(l k, i) C_jm + X_m(l k, j) C_im + X_m(j i, k) C_lm + X_m(j i, l) C_km]
// over the orbitals m of the range, functions named by their shells.
// Codes, sizes and order of the record stay. Collective.
void PnnnoI(const char* in, const char* integrals, const char* coefficients, int N, int first, int count);

// The adjoint of mVCo: adds the four back-contractions to the values of one
// stored quartet (arguments as mVCo).
void mPCo(double* V, const double* Ci, const double* Cj, const double* Ck, const double* Cl, const double* X1,
          const double* X2, const double* X3, const double* X4, int si, int sj, int sk, int sl, int nb);

}  // namespace qv
