// Hartree-Fock SCF with every integral in memory (the layout of STVmem).
#pragma once

namespace qv {

// Closed (closed != 0) or open-shell SCF with DIIS over four Fock matrices,
// from the start orbitals Ca (and Cb), n doubles per orbital. S, H packed,
// ERI the packed unique list. Out: converged Ca, Cb (n x n), ea, eb (n),
// *E the electronic energy (hartree, no nuclear repulsion) of the last
// density. Closed shell: Na doubly occupied orbitals, Cb, eb, Nb unused.
// Open shell: Nb <= Na. At most 48 iterations; returns 1 when the DIIS
// gradient fell below 1e-6 (or below convergence, the first "$scf
// convergence" value, where that is smaller; 0 for none), 0 at the limit.
int EHFmem(const double* S, const double* H, const double* ERI, double* Ca, double* Cb, double* ea, double* eb,
           double* E, int n, int Na, int Nb, int closed, double convergence = 0.0);

// The same SCF with fitted Coulomb and exchange (riFJKrM, riFJKuM): B the
// three-index list of c fit functions in the orthonormal fit basis of
// riSTVmem. Prints "EJ=" (the Coulomb energy) before every iteration line.
// Converged at a DIIS gradient below 1e-9 (or a smaller convergence): the
// fitted MP2 that follows moves at first order with the orbitals.
int EHFAmem(const double* S, const double* H, const double* B, double* Ca, double* Cb, double* ea, double* eb,
            double* E, int n, int Na, int Nb, int closed, int c, double convergence = 0.0);

// The iteration limit of EHFmem.
inline constexpr int kHfMemIterations = 48;

}  // namespace qv
