// Hartree-Fock equations with stored four-index integrals by quasi-Newton
// rotations of the orbitals (closed shell, restricted open shell,
// unrestricted). Collective; the master prints one line per pass.
#pragma once

#include <cstdint>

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

// What the solvers carry from pass to pass for the end of a pass.
struct ScfPasses {
  bool final = false;      // the pass now running is the last one
  bool converged = false;  // the convergence test has succeeded
  double previous = 0.0;   // energy of the previous pass (master)
};

// The end of a pass, shared by the SCF solvers. The master prints the row:
// pass, energy, change from the previous pass, the convergence measure, the
// step limit (null: no column), the time and the integral count (null: no
// column). After the last pass it prints " SCF not converged" unless the
// test succeeded, and true is returned. Otherwise the master tests the
// measure against the threshold (" converged!") or, failing that, takes
// last_next (the limit makes the next pass the last); either makes the next
// pass the last. The decision is broadcast. Collective.
bool end_scf_pass(ScfPasses* run, int pass, double e, double measure, const double* limit, double time,
                  const int64_t* count, double threshold, bool last_next);

// After a converged solve: each spin's occupied orbitals (the first na of
// ea; the first nb of eb when unrestricted) must be its lowest, no occupied
// energy above an empty one by more than kOccupationSlack hartree, unless
// the order lists of $guess placed the orbitals. A state above the ground
// state is no result: one line naming the two orbitals, and the run ends.
// Collective; does nothing when run is not converged.
inline constexpr double kOccupationSlack = 1e-4;
void refuse_excited(const ScfPasses& run, const char* ea, const char* eb, int n, int na, int nb, int restricted);

}  // namespace qv
