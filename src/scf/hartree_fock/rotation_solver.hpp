// Hartree-Fock equations with stored four-index integrals by quasi-Newton
// rotations of the orbitals (closed shell, restricted open shell,
// unrestricted). Collective; the master prints one line per pass.
#pragma once

namespace qv {

// Record names in: overlap, core Hamiltonian, spin-dependent one-electron
// operator (or null), integral record, start orbitals; out: orbitals,
// energies, densities (alpha, beta, total), Fock matrices, energy-weighted
// density, core + Coulomb; work: gradient (3 R), step (R), history
// ((2 L + 1) R). Energies (master): total, one-electron, Coulomb, exchange
// out, constant (nuclear repulsion) in. keep != 0 takes only the occupied
// orbitals from the solve. Prints " converged!" when the largest orbital
// gradient drops below the threshold and " SCF not converged" when the
// iteration limit ends the passes first.
void EHFI(const char* S, const char* H, const char* X, const char* V, const char* Ca, const char* Cb,
          double threshold, const char* ea, const char* eb, const char* Da, const char* Db, const char* Fa,
          const char* Fb, const char* D, const char* W, const char* FJ, const char* gradient, const char* step,
          const char* history, double* e, double* e1, double* ej, double* ex, const double* enuc, int na, int nb,
          int n, int keep, int restricted, int iterations);

// One pass of the rotation solvers after its Fock build: block
// diagonalisation of Fa (Fb) when diagonalise (quasi-Newton history
// restarted from the orbital energies), the orbital gradient (its largest
// |element| broadcast, returned) and the quasi-Newton step into step, its
// length limit in *limit. count: the history length the caller keeps.
double rotation_pass(const char* Fa, const char* Fb, const char* Ca, const char* Cb, const char* ea, const char* eb,
                     const char* gradient, const char* step, const char* history, double* limit, int* count, int n,
                     int na, int nb, int restricted, bool diagonalise, bool first);

}  // namespace qv
