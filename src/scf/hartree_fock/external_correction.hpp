// Second-order energy of the external orbitals coupled to the occupied
// valence orbitals through the Fock matrix, with its first-order densities
// and orbital Lagrangian, and finite-difference checks of both.
//
// Orbital columns: Nc core, Nv valence (nd doubly then ns singly occupied
// first), ne = n - Nc - Nv external. Fbar = (Fa + Fb) / 2 (Fa when both
// names are the same record).
#pragma once

namespace qv {

// Solves Fxx T - T Foo = -R (T, R ne x nocc column by column, Foo and Fxx
// packed; all on the master, null elsewhere) by preconditioned conjugate
// gradients, one " it=" line per pass; collective. Returns the passes run.
int itTvo(double* T, const double* R, const double* Foo, const double* Fxx, int nocc, int ne, double threshold,
          int limit);
// Collective. E2o = 2 <Td, Fbar_xd>, E2s = <Ts, Fa_xs> (master); writes the
// packed first-order densities and columns Nc .. n - 1 of the n x n
// Lagrangian record.
void scfE2vo(const char* Fa, const char* Fb, const char* orbitals, const char* D1a, const char* D1b, const char* Y,
             double* E2o, double* E2s, int n, int Nc, int Nv, int nd, int ns);
// Checks by central differences (step 1e-4), printed on the master: the
// density of one spin (spin 0 alpha) as dE2/dF, and the Lagrangian as
// dE2/dC. Records are restored element by element.
void test_D_scfE2vo(const char* Fa, const char* Fb, const char* orbitals, const char* D1a, const char* D1b,
                    const char* Y, int n, int Nc, int Nv, int nd, int ns, int spin);
void test_Y_scfE2vo(const char* Fa, const char* Fb, const char* orbitals, const char* D1a, const char* D1b,
                    const char* Y, int n, int Nc, int Nv, int nd, int ns);

// The same for the open-shell energy of the orbitals themselves plus E2
// (densities of na = Nc + nd + ns and nb = Nc + nd orbitals, two-electron
// matrices from the integral record V, core Hamiltonian H) against the
// Lagrangian completed with the Fock matrices of the first-order densities;
// prints " E0=" first. Scratch records "t1.Da" .. "t1.Fb" stay in the store.
void test_Y1_scfE2vo(const char* H, const char* V, const char* Fa, const char* Fb, const char* orbitals,
                     const char* D1a, const char* D1b, const char* Y, int n, int Nc, int Nv, int nd, int ns);

}  // namespace qv
