// Unrestricted orbital-optimised CC02 with a core class on the unrestricted
// AO-basis bench, every word "UN_...": alpha and beta orbitals rotated
// separately (core with occupied, core with virtual, occupied with virtual)
// until the six orbital gradients vanish, the doubles solving the first-order
// doubles equations; then the multipliers and the AO densities.
#pragma once

namespace qv {

// Records of the unrestricted bench (N functions, Nc core, Noa and Nob
// correlated occupied): S and W (unused), H, V, the alpha and beta orbitals
// (read, and written after the orbital iterations, alpha first), the
// densities D, P (written; a null D skips the multipliers). E receives
// E0 + E2 with the nuclear repulsion enn (hartree). An iteration limit
// reached stops the run with one line.
void un_ECC02c(const char* S, const char* H, const char* V, const char* Ca, const char* Cb, const char* W, double enn,
               const char* D, const char* P, double* E, int N, int Nc, int Noa, int Nob);

}  // namespace qv
