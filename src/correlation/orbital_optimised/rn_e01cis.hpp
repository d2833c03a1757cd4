// The Hamiltonian coupling between the closed-shell determinant and its
// lowest singlet CIS state (the method word "01CIS" of the restricted
// AO-basis bench).
#pragma once

namespace qv {

// With the orbitals of the orbital record orthonormalised symmetrically in
// S (not written back): the singlet CIS matrix over the non-core occupied
// and the virtual orbitals, all its vectors scaled to norm 1/sqrt(2) into
// the vector record (m^2 values, m = No Nv, vector k from k m, element
// a + Nv i for i -> a), and *E = E01 = 2 sum_ia X_ia F_ia of the lowest
// (hartree, no nuclear repulsion). With a D record, the AO densities D, W
// (N^2) and P (N^4) of E01 at fixed CIS vector: sum H D + sum V P = E01.
void rn_E01CIS(const char* S, const char* H, const char* V, const char* orbitals, const char* W, const char* D,
               const char* P, const char* vectors, double* E, int N, int Nc, int No);

}  // namespace qv
