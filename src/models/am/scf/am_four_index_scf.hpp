// Self-consistent orbitals of the AM model over its packed four-index tensor.
#pragma once

namespace qv {

// Restricted determinant (Nb doubly, Na - Nb singly occupied, high spin)
// minimised over rotation angles by limited-memory BFGS with a step-halving
// line search. S, h packed over n; T the packed tensor (am_FJKn4_1p), on
// request (deriv != 0) overwritten by dE/dT, with dS = dE/dS and P = the
// total density in the function basis (= dE/dh). C (n x n, orbitals in the
// orthonormal basis S^-1/2) in: start, out: canonical orbitals with energies
// e. *E in: the constant term, out: the total energy (hartree). g0 (or null)
// gets the gradient of the first pass; a final largest gradient above 1e-6
// prints " AM SCF not converged" and is counted in *nfail (or null).
// coulomb != 0 drops exchange. print: 1 the iteration lines, 2 also the
// orbitals and am_bond over the atoms of offs.
void am_EscfN4_1p(const double* S, const double* h, double* T, double* dS, double* P, double* C, double* e, double* E,
                  double* g0, const int* offs, int* nfail, int Na, int Nb, int n, int natom, int coulomb, int maxit,
                  int deriv, int print);

}  // namespace qv
