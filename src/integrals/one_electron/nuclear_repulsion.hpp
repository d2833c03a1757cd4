// Repulsion energy of the nuclei as point charges and their moments.
#pragma once

namespace qv {

// E = sum over pairs of q_I q_J / r_IJ (hartree, bohr). On the master only
// (elsewhere 0 and nothing written). gradient (3N) and Hessian (packed over
// 3N coordinates) are overwritten when given. Pairs with q_I q_J = 0 (ghost
// atoms) are skipped; two charged nuclei at one point stop the run naming
// both atoms.
double Enn(double* gradient, double* hessian, const double* xyz, const double* charges, int natom);

// m = sum q x, q y, q z, q x^2, q y^2, q z^2, q xy, q xz, q yz over the atoms.
void ptquad(double* m, const double* xyz, const double* charges, int natom);

}  // namespace qv
