// Relaxed densities of the restricted open-shell MP2 gradient.
#pragma once

namespace qv {

// Orbital response over the sd, vd and vs rotations by preconditioned
// conjugate gradients (at most 48 iterations, threshold: largest residual
// element), one unrestricted Coulomb-exchange build over the stored
// integrals per iteration. In: D (unrelaxed density of E2rNNNo, orbital
// basis, packed), Ya, lzab, Ca, ea, Fa, Fb (packed, basis functions). Out:
// Da0, Db0 (reference densities), Da, Db (relaxed, reference included), D
// their sum, W the total energy-weighted density (sign of the SCF's), all
// packed in basis functions. nc core, na/nb correlated alpha/beta occupied
// orbitals (na > nb). Collective; the master holds the matrices.
void DMP2rI(const char* Da0, const char* Db0, const char* Da, const char* Db, const char* D, const char* W,
            double threshold, const char* Ca, const char* ea, const char* Fa, const char* Fb, const char* Ya,
            const char* lzab, const char* integrals, int nc, int na, int nb, int N);

}  // namespace qv
