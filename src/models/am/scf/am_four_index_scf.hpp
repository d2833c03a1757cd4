// Self-consistent orbitals of the AM model over its packed four-index tensor.
#pragma once
#include <cstdint>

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

// The same over an orthonormal basis, expanded about the reference spin
// density Dref with F0 the Fock matrix there: E = E0 + sum_s tr(P_s F0) +
// 1/2 sum_s tr(dP_s G_s(dP)), dP_s = P_s - Dref (packed, leading n x n of
// F0 and Dref). Always writes Ptot = P_a + P_b and Gsum = G_a(dP) + G_b(dP);
// deriv != 0 overwrites T by the derivative of the density-change energy.
// atom (or null): the atom of each function when T holds elements of one
// or two atoms only (the fitted tensor), whose contractions then visit
// only those blocks (am_pFJKn4_1p), with the same numbers.
void am_EscfN4s_1p(double* T, const double* F0, const double* Dref, double* Ptot, double* Gsum, double* C, double* e,
                   double* E, double* g0, const int* offs, int* nfail, int Na, int Nb, int n, int natom, int coulomb,
                   int maxit, int deriv, int print, const int32_t* atom = nullptr);

}  // namespace qv
