// Orbital models that diagonalise one given matrix (a model Fock or a
// one-electron matrix) and fill its eigenvectors from the lowest up:
// orbitals, densities, the band energy, the uncoupled first-order density
// and the band energy's second derivatives. Orbitals one after another, n
// coefficients each; packed matrices lower triangles by rows; restricted
// filling nc = min(na, nb) closed, ns = |na - nb| open (counted alpha), the
// rest virtual.
#pragma once

namespace qv {

// Orbitals C (n n), energies e, densities P and Ds of the matrix F.
void qm_EF_1p(double* C, double* e, double* P, double* Ds, const double* F, int na, int nb, int n);
void qm_DH_1p(double* P, double* Ds, const double* F, double* C, double* e, int na, int nb, int n);
// The same for H with the reference orbitals R (or null) shifted up by
// sigma (restricted: virtuals 2 sigma, open sigma; unrestricted: each
// set's virtuals sigma), unrestricted two sets; E += the band energy.
void qm_EH_1p(double* E, double* C, double* e, double* P, double* Ds, const double* H, double sigma,
              const double* R, int na, int nb, int n, int restricted);
// Px = first-order total density when the matrix changes by Fx (its spin
// part Fsx read only when na != nb), uncoupled, restricted filling.
void qm_DxH_1p(double* Px, const double* Fx, const double* Fsx, const double* C, const double* e, int na, int nb,
               int n);
// Hxx (packed K x K) += second derivatives of the band energy of no
// occupied orbitals over the K perturbations Fx.
void qm_ExxH_1p(double* Hxx, const double* Fx, const double* C, const double* e, int n, int no, int K);

}  // namespace qv
