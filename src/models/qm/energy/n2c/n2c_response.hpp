// The coupled orbital-rotation equations of the localised-orbital SCF,
// (A + C) X = -G, on all processes: A the orbital-energy operator
// (A X)_ia = sum_b X_ib Fvv_ba - sum_j Foo_ij X_ja, C the Fock response to
// the density change of the rotation, (C X)_ia = c_i' F^x[D_X] c_a with
// D_X = sum_ia X_ia (c_a c_i' + c_i c_a'). X and G occupied x virtual (G's
// pattern), Foo and Fvv by half, the coefficient rows by atom.
#pragma once

#include "models/qm/energy/n2c/n2c_work.hpp"
#include "models/qm/sparse/sparse_snapshot.hpp"

namespace qv {

// The rotation density T' Co + Co' T, T the product of X and Cv (X in
// the pattern xc, xr), screened at z and z2; what it makes on the arena is
// released before it returns.
SparseSnapshot qm_n2c_rotation_density(SparseBlockMatrix* Cv, double** X, const int32_t* xc, const int32_t* xr,
                                       SparseBlockMatrix* Co, double z, double z2, const QmN2cModel& m);

// Status of qm_n2c_X.
constexpr int kN2cXConverged = 1;  // the largest residual row norm below gconv
constexpr int kN2cXStopped = -1;   // X beyond tmax, or a later step without curvature
constexpr int kN2cXStep = 2;       // ended after a clipped or floored step, which was taken
constexpr int kN2cXLimit = 0;      // the outer limit reached without a verdict

// Preconditioned conjugate directions, the preconditioner an inner solve
// of A Z = -G (qm_n1_Xvo, dmin, tmax, inner limit); a curvature floor cf
// times the square of the largest direction row norm; every step bounded
// by tmax. X (G's pattern) overwritten; G <- G + (A + C) X over the steps
// taken. z drops and z2 screens the products. Prints the " it =" lines.
int qm_n2c_X(double** X, SparseBlockMatrix* G, SparseBlockMatrix* Foo, SparseBlockMatrix* Fvv,
             SparseBlockMatrix* Co, SparseBlockMatrix* Cv, double tmax, double dmin, double cf, double gconv, double z,
             double z2, const QmN2cModel& m, int inner, int outer);

}  // namespace qv
