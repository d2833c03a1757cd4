// The orbital Hessian of a closed-shell, restricted open-shell or
// unrestricted SCF applied to a trial rotation, in the RotationVector
// layout of step_kernels.hpp (orbital range o .. o + m - 1): first-order
// densities of the rotation, the rotation-space image of their Fock
// matrices, and the orbital-energy part.
#pragma once

namespace qv {

// Collective: first-order densities of the rotation X (packed). Closed
// shell writes D1a only.
void scfXnn(const char* X, const char* Ca, const char* Cb, const char* D1a, const char* D1b, int n, int o, int m,
            int na, int nb, int r);
// Collective: the blocks of scfGvo with F1a, F1b in place of the Fock
// matrices, written at the start of Y.
void scfYnn(const char* Y, const char* Ca, const char* Cb, const char* F1a, const char* F1b, int n, int o, int m,
            int na, int nb, int r);
// Master: Y += the Fock-matrix part of the Hessian applied to X. Closed
// shell and unrestricted use the orbital energies; the restricted open
// shell the Fock matrices FA, FB in the range's orbitals (packed m x m).
void scfYvo(const char* Y, const char* X, const char* ea, const char* eb, const char* FA, const char* FB, int o, int m,
            int na, int nb, int r);

}  // namespace qv
