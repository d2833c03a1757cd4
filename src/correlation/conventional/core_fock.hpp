// The core part of an active-space Hamiltonian: the density of the first Nc
// orbitals, its Fock matrix and energy, and the core Fock matrix over a
// range of orbitals.
//   Dc = C_c C_c^T;  Fc = H + 2 J(Dc) - K(Dc);  *E0 += 2 tr(H Dc) + tr((Fc - H) Dc)   (hartree)
//   Hr = C_r^T Fc C_r over the nr orbitals from Nc (packed)
// Records: Dc, Fc packed N(N+1)/2, Hr packed nr(nr+1)/2, made by the caller
// on the master; the orbital record holds orbital p at N p. Collective (one
// Fock build over the stored integrals). Test: tests/decks/correlation/cispt2_*.
#pragma once

namespace qv {

void mcHooI(const char* Hr, const char* Fc, const char* Dc, const char* C, const char* H, const char* ints, double* E0,
            int N, int Nc, int nr);

}  // namespace qv
