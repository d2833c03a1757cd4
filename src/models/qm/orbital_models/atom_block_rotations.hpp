// Per-atom rotations of the basis functions (the Haa functional): R holds an
// orthogonal d_a x d_a block per atom (column k the k-th rotated function),
// H_ab = R_a^T F_ab R_b the rotated Fock matrix, and
//   f(R) = wa/2 sum_a sum_{k != l} H_aa(k, l)^2 - wc sum_a sum R_a^4
//          - sum_{a < b} sum H_ab^4,
// minimised over the rotation angles of each block (the layout of the block
// rotations of the density models).
#pragma once

#include <cstdint>

namespace qv {

// H (packed; may be F itself) = the rotated Fock matrix.
void qm_t_Haa(double* H, const double* F, const double* R, const int32_t* offsets, int natoms);
// Start rotations: each atom's rows of F (own block zeroed) localised over
// the atoms by fourth-power sweeps.
void qm_t_c0Haa(double* R, const double* F, const int32_t* offsets, int natoms, int maxsweeps, double thr);
// Refinement: each atom's rows of H outside its block localised element by
// element, passes until none rotates (at most maxit); one line per pass.
void qm_t_c1Haa(double* R, const double* F, const int32_t* offsets, int natoms, int maxsweeps, int maxit, double thr);
// f and its gradient G by the elements of R.
void qm_t_fHaan(double* f, double* G, const double* R, const double* F, const int32_t* offsets, int natoms, double wa,
                double wc);
// G and its derivative Gp along dR.
void qm_t_fxHaan(double* G, double* Gp, const double* R, const double* dR, const double* F, const int32_t* offsets,
                 double wa, double wc, int natoms);
// f and the angle gradient gX at zero angles.
void qm_t_fHaa(double* f, double* gX, const double* R, const double* F, const int32_t* offsets, int natoms, double wa,
               double wc);
// The angle Hessian times dX.
void qm_t_fxHaa(double* hX, const double* R, const double* dX, const double* F, const int32_t* offsets, int natoms,
                double wa, double wc);
// Collective restricted Newton minimisation over the angles (R in place).
void qm_t_fHaa_opt2(double* R, const double* F, const int32_t* offsets, int natoms, int maxit, double wa, double wc,
                    double thr);
// Master: central differences (step 2^-16) of the angle gradient and Hessian.
void qm_t_fHaa_test(const double* R, const double* F, const int32_t* offsets, int natoms, double wa, double wc);
// E2 = sum_{i < No <= a} A(a, i)^2 / (A(i, i) - A(a, a)) of a packed Fock
// matrix in an orbital basis; 0 unless 0 < No < n.
void qm_t_E2vo(double* E2, const double* A, int No, int n);

}  // namespace qv
