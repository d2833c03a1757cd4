// The Hartree-Fock orbital response of the local-orbital drivers, over an AO
// correlation density and a Lagrangian already converted to the canonical
// orbitals (the localisation response included).
#pragma once

namespace qv {

// Collective; records on the master. In: D the AO correlation density
// (packed), Wno the Lagrangian (N x N, AO row, canonical column), C, e the
// canonical orbitals and energies, V the stored AO integrals. Out: D the
// total relaxed density, W the total energy-weighted density (packed AO),
// D0nn = C_occ C_occ^T, D1nn = D / 2; Wvo (3 vo vectors), Xvo (2), F1nn work
// records. nO = Nc + No; thr and maxit bound the response equations.
void r_D1nn_HF(const char* D, const char* W, const char* Wno, const char* C, const char* e, const char* Wvo,
               double thr, const char* Xvo, const char* V, const char* D0nn, const char* D1nn, const char* F1nn, int N,
               int nO, int maxit);
// W (packed, orbital basis) less 2 e_i on each occupied diagonal, to the AO
// basis: W <- C W C^T. Collective.
void rsd_W1nn(const char* W, const char* C, const char* e, int N, int nO);
// D += 2 C_occ C_occ^T; D0nn <- C_occ C_occ^T, D1nn <- D / 2 (all packed AO).
// Collective.
void rsd_D0nn(const char* D0nn, const char* D1nn, const char* D, const char* C, int N, int nO);

}  // namespace qv
