// The H0 model Hessian's ingredients: the per-element parameter table with its
// pair rules, and the bonded kernels that return the Cartesian 3 x 3 blocks of
// a term's outer product, already multiplied by the distance weights of its
// bonds. Block formats: a symmetric block of one atom is 6 doubles (xx, yx,
// yy, zx, zy, zz); a pair block of atoms p > q (argument order) is 9 doubles
// row by row, rows for atom p, columns for atom q. A kernel over m atoms
// returns its blocks in packed lower-triangle order: (1,1), (2,1), (2,2),
// (3,1), (3,2), (3,3), (4,1) .. (4,4). Lengths in bohr.
#pragma once
#include <cstdint>

namespace qv {

// Columns of a table row: 0 exponent alpha, 1 reference length r0, 2 .. 5
// strengths of the stretch, bend, out-of-plane and torsion terms, 6 .. 8 the
// cut-offs of the stretch, bend, and out-of-plane and torsion terms.
constexpr int kH0Columns = 9;
enum H0Kind { kH0Stretch = 0, kH0Bend = 1, kH0Far = 2 };

// For each atom its table row and three half cut-offs: radii[i] stretch,
// radii[n + i] bend, radii[2n + i] out-of-plane and torsion. Prepares the
// table on its first call (a per-process table). Z <= 0 takes hydrogen's row,
// Z >= 103 row ((Z - 86) mod 32) + 54.
void mm_H0p(const double** rows, double* radii, const int32_t* Z, int n);

// Pair quantities of two table rows.
double h0_alpha(const double* a, const double* b);              // 2 a_i a_j / (a_i + a_j)
double h0_strength(const double* a, const double* b, int kind);  // k_i k_j exp(alpha_ij r0_ij), kind 0 .. 3
double h0_cutoff(const double* a, const double* b, int kind);    // (c_i + c_j) / 2, kind 0 .. 2
// Distance weight of a bond: exp(-alpha r) for rc <= 0; 0 beyond rc > 0;
// else the switched exponential expz(alpha r, alpha rc).
double h0_weight(double r, double alpha, double rc);

// Stretch x1-x2: S = w d d^T, d = x1 - x2.
void mm_h0ij(double* S, const double* x1, const double* x2, double alpha, double rc);
// Bend x1-x3-x2 (apex x3): w times the outer product of the angle gradient
// (w times the second derivatives of the cosine when 1 - cos^2 <= 1e-6).
void mm_h0ijk(double* B11, double* B21, double* B22, double* B31, double* B32, double* B33, double alpha1,
              double alpha2, double rc1, double rc2, const double* x1, const double* x2, const double* x3);
// Out-of-plane of the centre x4: w (1 - q^2)^2 g g^T, q = d1.(d2 x d3)/(|d1||d2||d3|).
void mm_h0ijkl(double* B11, double* B21, double* B22, double* B31, double* B32, double* B33, double alpha1,
               double alpha2, double alpha3, double rc1, double rc2, double rc3, double* B41, double* B42,
               double* B43, double* B44, const double* x1, const double* x2, const double* x3, const double* x4);
// Torsion of the chain x1-x3-x4-x2 about x3-x4: w g g^T with g the dihedral
// gradient times sin^2 t1 sin^2 t2.
void mm_h0iklj(double* B11, double* B21, double* B22, double* B31, double* B32, double* B33, double alpha1,
               double alpha2, double alpha3, double rc1, double rc2, double rc3, double* B41, double* B42,
               double* B43, double* B44, const double* x1, const double* x2, const double* x3, const double* x4);

}  // namespace qv
