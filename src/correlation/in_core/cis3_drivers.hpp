// CIS3: the effective Hamiltonian of the CIS space (the reference and the
// single excitations) to third order, rebuilt over the CIS2 eigenvectors
// and diagonalised; roots in hartree above the reference determinant.
#pragma once

namespace qv {

// The nine spin-orbital or closed-shell records (s_ECISD's order); *E the
// root IE (from 0). The closed shell in factorised products, or with the
// triples formed (r_ECIS3_n8), which checks them.
void s_ECIS3(const char* const in[9], double* E, int No, int Nv, int IE);
void r_ECIS3(const char* const in[9], double* E, int No, int Nv, int IE);
void r_ECIS3_n8(const char* const in[9], double* E, int No, int Nv, int IE);
// Closed-shell CIS2 over the same sigma vectors: *E root IE; the densities
// of that root written to D (Doo, Dvo, Dvv, Pvooo, Pvovo, Pvvoo, Pvvvo);
// the derivatives of the effective matrix along the perturbation blocks 1
// to 3 of the Fock records (four blocks each) printed as "Hx:", "Hy:", "Hz:".
void r_ECIS2(const char* const in[9], const char* const D[7], double* E, int No, int Nv, int IE);

}  // namespace qv
