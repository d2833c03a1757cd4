// Molecular-orbital integrals of the in-memory correlated methods, from the
// in-memory list (STVmem) and the SCF orbitals, with Ncore frozen orbitals
// folded into the one-electron operator.
#pragma once

namespace qv {

// T (n a m, cleared first) = sum_l (ij|kl) C[p n + l] at (p n + k) a + IJ:
// the fourth index of the list over the m orbitals from C.
void RnnnoM(double* T, const double* C, const double* ERI, int n, int m);

// The spin-orbital blocks (occupied alpha, then beta; virtual alpha, then
// beta; strict pairs pair(i,j) = j(j-1)/2 + i, i < j; compound ov i Nv + a):
//   Foo, Fvv packed; Fov i Nv + a; oooo <ij||kl> packed over pairs;
//   oovv <ij||ab> at pair(i,j) Pvv + pair(a,b); ovov (ai|jb) - (ab|ij)
//   packed over compound ov; vvvv <ab||cd> packed over pairs;
//   ooov (ia|jk) - (ja|ik) at (k Nv + a) Poo + pair(i,j);
//   ovvv (ab|ic) - (ac|ib) at (i Nv + a) Pvv + pair(b,c).
// CA, CB: the first active orbital of each spin (the Ncore frozen ones stand
// before it). *E in: nuclear repulsion; out: the reference energy E[0]
// (printed with the Fock blocks). Hartree.
void sRNNNNmem(double* E, double* Foo, double* Fvv, double* Fov, double* oooo, double* oovv, double* ovov, double* vvvv,
               double* ooov, double* ovvv, const double* CA, const double* CB, const double* H, const double* ERI,
               int Ncore, int NoA, int NoB, int n);

// The unrestricted integrals over the m = n - Ncore active orbitals of each
// spin (pairs packed symmetric, t = m(m+1)/2): Fock matrices fA, fB (t);
// (pq|rs) over alpha orbitals AA and over beta orbitals BB, packed over the
// pairs; AB[PQ t + RS] = (rs|pq), rs an alpha pair, pq a beta pair. *E as
// for sRNNNNmem.
void uRNNNNmem(double* E, double* fA, double* fB, double* AA, double* BB, double* AB, const double* CA,
               const double* CB, const double* H, const double* ERI, int Ncore, int m, int NoA, int NoB, int n);

}  // namespace qv
