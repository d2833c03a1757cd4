// The relaxed MP2 density and energy-weighted density from the unrelaxed
// correlation density and the orbital Lagrangian of the pair-energy kernels.
#pragma once

namespace qv {

// Orbital response (Z-vector) by preconditioned conjugate gradients, one
// Coulomb-exchange build over the stored integrals per iteration; names as
// the MP2 driver passes them: reference densities Da0/Db0 (out, packed,
// basis functions), Da/Db (in: orbital-basis correction; out: relaxed
// density of the spin with the reference), D and W (out: totals), Wa/Wb
// (out: the starting energy-weighted matrix, orbital basis), Ya/Yb, Ca/Cb,
// ea/eb (in). nc core, na/nb correlated occupied orbitals; restricted 1
// takes the alpha names for both spins. threshold: largest residual
// element. Collective.
void DMP2I(const char* Da0, const char* Db0, const char* Da, const char* Db, const char* D, const char* Wa,
           double threshold, const char* Wb, const char* W, const char* Ya, const char* Yb, const char* Ca,
           const char* Cb, const char* ea, const char* eb, const char* integrals, int nc, int na, int nb, int N,
           int restricted);

}  // namespace qv
