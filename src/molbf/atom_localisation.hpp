// Localisation of orbitals grouped by atom: the orthogonal mixing between
// the groups of different atoms that drives the transition dipoles between
// them, projected on the bond and divided by its length, to zero.
// Orbitals: the first nper[0] belong to atom 0, the next nper[1] to atom 1,
// ...; X holds the packed x, y and z dipole matrices over the n orbitals one
// after another; R the atom positions (3 per atom). Generator vectors hold
// one value per orbital pair i > j at i(i-1)/2 + j (the element of row j,
// column i of an antisymmetric matrix D).
#pragma once
#include <cstdint>

namespace qv {

// U (n x n, vector after vector) the rotation that localises; X and R are
// not written. 0 when converged (largest gradient <= eps), -1 after maxit
// outer iterations. Collective; every process gets the result.
int mbf_loc(double* U, const double* X, const double* R, const int32_t* nper, int natoms, int maxit, double eps,
            int maxinner);
// F = 1/2 sum over pairs on different atoms of mu_ij^2, mu_ij = v_AB . X_ij
// with v_AB = (R_B - R_A) / |R_B - R_A|^2 (F may be null), and G_x,y,z (3
// packed matrices) = mu_ij v_AB; zero within an atom. Master only.
void mbf_floc(double* F, double* G, const double* X, const double* R, const int32_t* nper, int natoms);
// The first search direction: per pair the sine of the Jacobi rotation of
// the dipole along the bond, negated. Master only.
void mbf_tloc(double* d, const double* X, const double* R, const int32_t* nper, int natoms);
// Clears every entry of a generator vector whose two orbitals share an atom.
void mbf_x0loc(double* x, const int32_t* nper, int natoms);

}  // namespace qv
