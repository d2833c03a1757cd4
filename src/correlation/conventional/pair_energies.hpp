// Second-order pair energies from the (mu nu|la i) slices of the occupied
// orbitals, with what the relaxed density and the gradient need: the
// unrelaxed density correction (orbital basis), the Lagrangian Y(mu, p) and
// the non-separable two-particle density, written over the slices.
#pragma once

namespace qv {

// One slice, orbital i = nc + g: adds to Ess and Eos (hartree; E2(aa) = Ess
// summed, E2(ab) = 2 Eos summed), to the packed orbital-basis density D
// and to Y (N x N, column p for orbital p), and overwrites the slice Z with
// Gamma(mu nu|la i)/2. C: N x N coefficients, e: N orbital energies.
void E2cNNN(double* Ess, double* Eos, double* D, double* Y, double* Z, const double* C, const double* e, int g, int nc,
            int no, int N);

// The closed-shell energy over all local slices of `slices` (RnnnoI of the
// no occupied orbitals after nc): R[0] E2, R[1] E2(aa), R[2] E2(bb), R[3]
// E2(ab) on the master, who writes the density correction to `density` and
// the Lagrangian to `lagrangian`; the slices then hold Gamma. Collective.
void E2cNNNoI(const char* slices, const char* coefficients, const char* energies, const char* density,
              const char* lagrangian, double* R, int nc, int no, int N);

// One slice of the own spin (orbital i = nc + g of C): same-spin pairs with
// the own occupied orbitals, opposite-spin pairs with the other spin's (Co,
// eo, no_other); adds Ess, Eos and to both spins' densities and
// Lagrangians, and overwrites the slice with Gamma.
void E2uNNN(double* Ess, double* Eos, double* D, double* Do, double* Y, double* Yo, double* Z, const double* C,
            const double* Co, const double* e, const double* eo, int g, int nc, int no, int no_other, int N);

// The unrestricted energy over the alpha and the beta slices: R as
// E2cNNNoI, the two densities and Lagrangians written by the master in the
// order alpha density, beta density, alpha, beta Lagrangian. Collective.
void E2uNNNoI(const char* alpha, const char* beta, const char* Ca, const char* Cb, const char* ea, const char* eb,
              const char* Da, const char* Db, const char* Ya, const char* Yb, double* R, int nc, int noa, int nob,
              int N);

}  // namespace qv
