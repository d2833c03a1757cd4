// The quadratic model of the QM_N2 Newton steps without Coulomb or exchange
// response: its two matrices and the elementwise preconditioner.
#pragma once

namespace qv {

struct QmN2Setup;
struct SparseBlockMatrix;

// A1 = -2 F + 2a P (d lower), A2 = 3 F - 2 (F P + P F) + a (I - 6 P + 4 P^2)
// (dd lower) and Z (d lower), the inverse of an estimate of the model's
// diagonal curvature, cut by the distance switch, with the truncation
// penalty b in the switching zone, mapped by invr2 with x = 1/4 (so no
// element exceeds 4). F, P on d lower, FP = F P on dd full, P2 = P P on dd
// lower; xyz the coordinates (bohr). Collective.
void qm_n2_Z(SparseBlockMatrix* A1, SparseBlockMatrix* A2, SparseBlockMatrix* Z, SparseBlockMatrix* F,
             SparseBlockMatrix* P, SparseBlockMatrix* FP, SparseBlockMatrix* P2, const double* xyz, const QmN2Setup& s,
             double a, double b);
// v[i] = 1 / sqrt(v[i]^2 + x^2), i < m.
void invr2(double* v, int m, double x);

}  // namespace qv
