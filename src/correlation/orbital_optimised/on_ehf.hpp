// Restricted open-shell Hartree-Fock re-solved on the full AO arrays by
// rotations between the doubly occupied, singly occupied and virtual
// orbitals (the method word "HF" of the restricted AO-basis bench with
// singly occupied orbitals).
//
// Orbitals C orbital-major: Nd doubly occupied, Ns singly occupied (alpha),
// the rest virtual. Rotation vectors are the blocks ds[d][s], dv[d][v],
// sv[s][v] one after another (upper class fastest). Energies in hartree.
#pragma once

namespace qv {

// The electronic energy (without nuclear repulsion), the gradient (one half
// of dE/d angle: g_ds = Fb_ds, g_dv = Fa_dv + Fb_dv, g_sv = Fa_sv) and the
// diagonal-class blocks of the averaged Fock matrix (all overwritten).
void on_G_HF(double* E, double* g_ds, double* g_dv, double* g_sv, double* Fdd, double* Fss, double* Fvv,
             const double* H, const double* V, const double* C, int N, int Nd, int Ns);
// Y = one half of the orbital Hessian at C applied to X (overwritten).
void on_GX_HF(double* Y_ds, double* Y_dv, double* Y_sv, const double* X_ds, const double* X_dv, const double* X_sv,
              const double* H, const double* V, const double* C, int N, int Nd, int Ns);
// From the orbitals of the orbital record (orthonormalised in S), Newton
// steps solved by preconditioned conjugate directions until |g| <= 1e-10;
// writes the orbitals canonical per class and their averaged Fock
// eigenvalues, *E the energy with the nuclear repulsion enn. At 64
// iterations without convergence the run ends with one line, no result.
void on_EHF(const char* S, const char* H, const char* V, const char* orbitals, const char* energies, double* E,
            double enn, int N, int Nd, int Ns);
// The diagnostic listing: the matrix of the Hessian products of every unit
// rotation vector (column i the product with e_i; blocks ds, dv, sv), after
// "A:", then its antisymmetric part A - A^T after a second "A:".
void on_G_HF_test(const double* H, const double* V, const double* C, int N, int Nd, int Ns);
// The densities of the energy at the orbitals of the orbital record (Ns = 0:
// closed shell), full N x N and N^4 as the bench's records hold them: D =
// dE/dH, P = dE/dV at each position, W = dE/dS through the orthonormality
// of the orbitals (stationary ones); prints " E(D)=" (sum H D + V P + enn).
void on_DHF(const char* H, const char* V, const char* W, const char* D, const char* P, const char* orbitals, double enn,
            int N, int Nd, int Ns);

}  // namespace qv
