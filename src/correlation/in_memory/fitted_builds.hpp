// Density-fitted Coulomb and exchange, transformed three-index integrals and
// the closed-shell MP2 energy of the in-memory path. B: the three-index list
// in an orthonormal fit basis (riSTVmem), at IJ c + P (c fit functions, fit
// index fastest): fitted (pq|rs) = sum_P B(P|pq) B(P|rs). Hartree.
#pragma once

namespace qv {

// J (packed) = fitted Coulomb matrix of 2D, D = C C^T over the no orbitals;
// K = minus the fitted exchange matrix of D. Prints "FK:" and K.
void riFJKrM(double* J, double* K, const double* C, const double* B, int n, int no, int c);
// J = fitted Coulomb of DA + DB; KA, KB minus the fitted exchange of DA, DB
// (NoB <= NoA).
void riFJKuM(double* J, double* KA, double* KB, const double* CA, const double* CB, const double* B, int n, int NoA,
             int NoB, int c);
// T[(i n + m) c + P] = (P|m i) over the no orbitals of C.
void RmnoM(double* T, const double* B, const double* C, int n, int no, int c);
// T[(i Nv + a) c + P] = (P|a i), Co the No occupied, Cv the Nv virtual orbitals.
void RmvoM(double* T, const double* B, const double* Co, const double* Cv, int n, int No, int Nv, int c);
// The MP2 correlation energy *E over the doubly occupied orbitals Nc .. No-1
// of C (the Nc lowest frozen; n orbitals, energies e), fitted integrals;
// prints the pair energies. A vanishing denominator stops the run naming it.
void ErMP2Amem(const double* B, const double* C, const double* e, double* E, int n, int Nc, int No, int c);

}  // namespace qv
