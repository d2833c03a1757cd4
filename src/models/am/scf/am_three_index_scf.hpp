// Self-consistent orbitals of the AM model over its three-index tensor.
#pragma once

namespace qv {

// Restricted determinant (Nb doubly, Na - Nb singly occupied, high spin)
// minimised over rotation angles by limited-memory BFGS with a step-halving
// line search, the two-electron energy from V3 (am_FJn3_1p, am_FKn3_1p).
// S, H packed over N (function basis); C (N x N, orbitals in the Loewdin
// basis S^-1/2) in: start, out: canonical orbitals with energies e. *E in:
// the constant term, out: the total energy. Out: dS = dE/dS, P = the total
// density in the function basis (= dE/dH), G3 = dE/dV3 in V3's layout per
// distinct element (am_DJn3_1p, am_DKn3_1p). g0 (or null) gets the gradient
// of the first pass. maxit >= 1 passes; a final largest gradient entry
// above 1e-6 prints " AM SCF not converged". print != 0: the pass lines,
// the orbitals and am_bond over the atoms of offs.
void am_EscfN3_1p(const double* S, const double* H, const double* V3, double* dS, double* P, double* G3, double* C,
                  double* e, double* E, double* g0, const int* offs, int Na, int Nb, int N, int natom, int maxit,
                  int print);

// Static dipole polarisability of the closed-shell orbitals C, e left by
// am_EscfN3_1p: the coupled-perturbed equations for a uniform field along
// x, y and z (R the three packed dipole matrices of the function basis, in
// sequence), solved by preconditioned steepest descent (64 passes at most,
// residual 1e-8); alpha 3 x 3, (k, l) at k + 3 l. An open shell gives zero.
// Rotations between orbitals of equal energy are left out, and counted in
// one line. print != 0: the pass lines and alpha.
void am_AscfN3_1p(const double* S, const double* R, const double* V3, const double* C, const double* e, double* alpha,
                  const int* offs, int Na, int Nb, int N, int natom, int print);

}  // namespace qv
