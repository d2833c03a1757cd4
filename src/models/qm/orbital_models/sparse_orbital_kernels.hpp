// Kernels that improve a set of sparse orbitals (orbital k's n coefficients
// at k n): occupied-virtual rotations, fourth-power localisation of atom
// segments, dropping segments of squared norm below zc^2 and repairing the
// orthonormality. Pair rotations as rot2x2: v_i <- c v_i + s v_j,
// v_j <- c v_j - s v_i. Master only except qm_t_orthSooNN, qm_t_orthSovNN.
#pragma once

#include <cstdint>

namespace qv {

// Jacobi sweep over the occupied-virtual pairs with |A(j, i)| >= thr,
// rotating A and C; returns the rotations.
int qm_t_rotFvo(double* C, double* A, int n, int No, double thr);
// The Jacobi sines of those pairs (clamped to smax) in X(i, a) at i Nv + a;
// returns their number.
int qm_t_xrotFvo(double* X, const double* A, int n, int No, double thr, double smax);
// Rotations with the fixed couplings G(i, a) and energies e; segments
// dropped after each; returns the rotations.
int qm_t_rotGvo(double* C, const double* G, const double* e, const int32_t* offsets, int n, int No, double thr,
                double zc);
// One localisation sweep of m orbitals; returns the rotations.
int qm_t_loc4C(double* C, const int32_t* offsets, int natoms, int m, double thr, double zc);
// The first-order sines of that sweep, X(i, j) = -s, X(j, i) = s; returns
// the pairs at or above thr.
int qm_t_xloc4C(double* X, const double* C, const int32_t* offsets, int natoms, int m, double thr, double smax);
// Segments of squared norm below zc^2 dropped: of one orbital, of m.
void qm_t_zerCn(double* c, const int32_t* offsets, int n, double zc);
void qm_t_zerCnN(double* C, const int32_t* offsets, int n, int m, double zc);
// Each of m orbitals scaled to unit norm (a zero orbital stays zero).
void qm_t_normCNN(double* C, int n, int m);
// P(k, a) at k natoms + a: the norm of orbital k's segment on atom a.
void qm_t_CnNN(double* P, const double* C, const int32_t* offsets, int natoms, int m);
// First-order pairwise orthogonalisation with the packed overlaps S; returns
// the corrected pairs.
int qm_t_orthSoo1(double* C, const double* S, const int32_t* offsets, int n, int m, double thr, double zc);
// C1 orbitals projected off the C2 orbitals with overlaps S(i, j) at i m2 + j.
int qm_t_orthSov1(double* C1, double* C2, const double* S, const int32_t* offsets, int n, int m1, double thr,
                  double zc, int m2);
// Collective iterative orthonormalisation (at most eight overlaps).
void qm_t_orthSooNN(double* C, const int32_t* offsets, int n, int m, double thr, double zc);
// Collective iterative projection of Cv off Co (at most eight passes).
void qm_t_orthSovNN(double* Cv, const double* Co, const int32_t* offsets, int n, int mv, int mo, double thr,
                    double zc);

}  // namespace qv
