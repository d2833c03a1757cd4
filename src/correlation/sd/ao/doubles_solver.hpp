// First-order doubles with non-diagonal Fock blocks, by preconditioned
// conjugate gradients over distributed vvoo vectors.
#pragma once

namespace qv {

// Solves sum_c (F_ac T_cbij + F_bc T_acij) - sum_k (F_ki T_abkj + F_kj T_abik)
// = -G0_abij for T (pair-symmetric G0), preconditioned by the orbital-energy
// denominators, at most 32 iterations, converged when thr >= |g| (the
// spin-adapted norm of the residual). T is overwritten. Collective.
void r_T2_it(const char* Foo, const char* Fvv, const char* eo, const char* ev, const char* G0, const char* T,
             double thr, int No, int Nv);

}  // namespace qv
