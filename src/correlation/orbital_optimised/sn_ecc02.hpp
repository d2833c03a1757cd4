// Spin-orbital orbital-optimised CC02 on the spin-orbital AO-basis bench,
// word "SN_CC02": occupied-virtual rotations make the orbital gradient
// vanish while the doubles solve the first-order doubles equations; then the
// multipliers and the AO densities of the Lagrangian.
#pragma once

namespace qv {

// Records of the spin-orbital bench (N spin-orbital functions, No occupied,
// every one correlated): S (unused), H, V, the spin orbitals (read, and
// written after the orbital iterations), W (neither read nor written), the
// one- and two-particle densities D, P (written; a null D skips the
// multipliers). E receives E0 + E2 with the nuclear repulsion enn (hartree).
// An iteration limit reached stops the run with one line.
void sn_ECC02(const char* S, const char* H, const char* V, const char* orbitals, const char* W, const char* D,
              double enn, const char* P, double* E, int N, int No);

// The same start, then 20 orbital and amplitude iterations with the plain
// diagonal step (the AO-Fock energy terms, no convergence test, nothing
// stored) and 20 plain multiplier passes; prints only, writes no record.
void sn_ECC02_test(const char* S, const char* H, const char* V, const char* orbitals, double enn, int N, int No);

}  // namespace qv
