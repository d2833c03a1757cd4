// The QM model's interaction matrices of atomic multipoles over the model
// Hessian's multipole tensors (bare long range, separation x_i - x_j, bohr):
// Cartesian with derivative blocks, and real solid harmonic.
#pragma once

namespace qv {

// Cartesian orders a at i and b at j, derivatives with respect to x_i up to
// order (value; x, y, z; xx, xy, yy, xz, yz, zz): blocks of ncomp(b) rows
// (components at j) of ncomp(a) values (at i); nothing when an order is
// negative. a, b <= 3, order <= 2.
void qm_Uij(double* U, const double* xi, const double* xj, int a, int b, int order);
// Solid harmonic: (Lb + 1)^2 rows (degrees 0 .. Lb at j) by (La + 1)^2
// columns (degrees 0 .. La at i), the row index fastest; nothing when La or
// Lb is negative. The same matrix as qm_Uij_cl of the blocks, which builds
// it in the bond frame.
void qm_Uij_l(double* U, const double* xi, const double* xj, int La, int Lb);

}  // namespace qv
