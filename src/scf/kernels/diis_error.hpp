// DIIS error vectors of the SCF and the effective Fock matrix of a restricted
// open shell. Collective: every process calls with the same counts (the
// products run over all processes); the master alone reads and writes
// records and fills the overlaps.
#pragma once

namespace qv {

// X = C0^T (S D F - F D S) C0 with D from the first nocc orbitals and C0 the
// reference orbitals, stored packed (antisymmetric, p >= q at p(p+1)/2 + q)
// in slot `slot` of the error record (P = N(N+1)/2 doubles a slot); then
// overlaps[i] = X_i . X over the packed values of slots 0 .. count - 1.
void diis_grad(const char* error, const char* F, const char* S, const char* C, const char* C0, double* overlaps,
               int nocc, int N, int slot, int count);
// Both spins at once (Fb null: alpha only): the alpha and beta error vectors
// in slot `slot` of their records and, on the master, their overlaps summed
// into overlaps (overlapsb: count doubles of scratch). Returns the error norm
// sqrt(overlaps[slot]) on the master, 0 elsewhere.
double diis_grad_spins(const char* errorA, const char* errorB, const char* Fa, const char* Fb, const char* S,
                       const char* Ca, const char* Cb, const char* C0a, const char* C0b, double* overlaps,
                       double* overlapsb, int na, int nb, int N, int slot, int count);
// Effective Fock matrix of a restricted open shell in the AO basis: in the
// orbitals of C, (Fa + Fb) / 2 except Fb between open and closed and Fa
// between virtual and open orbitals; written packed to the output record.
void Fnn_ro(const char* out, const char* Fa, const char* Fb, const char* S, const char* C, int ndocc, int nopen,
            int N);

}  // namespace qv
