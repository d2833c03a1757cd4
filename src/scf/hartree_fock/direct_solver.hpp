// Hartree-Fock equations without stored integrals: the rotation solver's
// passes with every Fock build recomputed from the basis functions
// (direct_fock.hpp), working on the orbital records in place. Collective;
// the master prints one line per pass with the integral values computed.
#pragma once

namespace qv {

// Record names in: molecule, basis, overlap, core Hamiltonian, shell-pair
// estimates, start orbitals Ca (Cb when unrestricted); cut: the integral
// cut-off. Out: Cb, energies, densities (alpha, beta, total), Fock
// matrices, energy-weighted density, core + Coulomb; work: exchange
// matrices (Ka, Kb), gradient (3 R), step (R), history (2 L R). Energies
// (master): total, one-electron, Coulomb, exchange out, constant in. A limit
// below 1 runs one pass. Prints " converged!" when the largest orbital
// gradient drops below the threshold and " SCF not converged" when the
// limit ends the passes first.
void EHF(const char* molecule, const char* basis, const char* S, const char* H, const char* Q, const char* Ca,
         double cut, double threshold, const char* Cb, const char* ea, const char* eb, const char* Da,
         const char* Db, const char* Fa, const char* Fb, const char* D, const char* W, const char* FJ,
         const char* Ka, const char* Kb, const char* gradient, const char* step, const char* history, double* e,
         double* e1, double* ej, double* ex, const double* enuc, int na, int nb, int n, int restricted,
         int iterations);

}  // namespace qv
