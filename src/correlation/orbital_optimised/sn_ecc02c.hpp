// Spin-orbital orbital-optimised CC02 with a core class on the spin-orbital
// AO-basis bench, word "SN_CC02C": the core spin orbitals stay uncorrelated
// but are rotated with the occupied and the virtual ones, so that the three
// orbital gradients vanish while the doubles solve the first-order doubles
// equations; then the multipliers and the AO densities of the Lagrangian.
#pragma once

namespace qv {

// Records of the spin-orbital bench (N spin-orbital functions, Nc core, No
// correlated occupied): S (unused), H, V, the spin orbitals (core, occupied,
// virtual; read, and written after the orbital iterations), W (neither read
// nor written), the densities D, P (written; a null D skips the
// multipliers). E receives E0 + E2 with the nuclear repulsion enn (hartree).
// An iteration limit reached stops the run with one line.
void sn_ECC02c(const char* S, const char* H, const char* V, const char* orbitals, const char* W, const char* D,
               double enn, const char* P, double* E, int N, int Nc, int No);

// The same start, then 20 iterations with the plain diagonal step over the
// AO-Fock form of the terms (sn_G_CC02c): no convergence test, no energy
// stored, no multipliers; prints only, writes no record.
void sn_ECC02c_test(const char* S, const char* H, const char* V, const char* orbitals, double enn, int N, int Nc,
                    int No);

}  // namespace qv
