// Densities and traceless field-gradient tensors at the nuclei (print keys
// EFG and ESR).
#pragma once

namespace qv {

// Collective. mode 1: the density Da + Db with the other nuclei (electric
// field gradients); -1: the spin density Da - Db; 0: Da + Db alone. Prints the
// density at each nucleus (e/bohr^3, from the Laplacian of the potential) and
// each traceless tensor (au) with its principal values and axes.
void EFG(const char* molecule, const char* basis, const char* Da, const char* Db, int mode, int four);

}  // namespace qv
