// Restricted open-shell second-order energy over the (mu nu|la i) slices
// with its unrelaxed density, Lagrangian, shift derivatives and two-particle
// density, for the gradient (DMP2rI, PnnnoI).
#pragma once

namespace qv {

// One pass for correlated orbital g (column nc + g; doubly occupied for g <
// nd, else singly occupied): adds the classes it counts to sums[0..6], the
// dd, ss and vv blocks of the orbital-basis density to D (packed N), the
// Lagrangian Ya(mu, p) to Y (N x N), z_s to lz[nc + nd + s], its singles
// t_ia (nv x nd, column g; read complete in the passes of singly occupied
// orbitals). Z: the slice, overwritten with its two-particle density.
// C: N x N orbitals, e: orbital energies, H = 1/2 (Fa - Fb) C_s (N x ns).
void E2rNNNj(double* sums, double* D, double* Y, double* lz, double* t1, double* Z, const double* C, const double* e,
             const double* H, int g, int nc, int nd, int ns, int N);

// All slices of `slices` (RnnnoI of the na correlated occupied orbitals,
// nb of them doubly occupied): result[0] E2 and result[1..7] the classes
// (hartree) on the master; the master writes the density (packed, orbital
// basis, both spins), the Lagrangian (N x N) and the shift derivatives (N).
// The shifts come from the packed Fock matrices Fa, Fb. Collective.
void E2rNNNo(const char* slices, const char* Fa, const char* Fb, const char* coefficients, const char* energies,
             const char* density, const char* lagrangian, const char* shifts, double* result, int nc, int na, int nb,
             int N);

}  // namespace qv
