// Pair-density response matrices over a window of orbitals for the
// molecular-basis-function analysis: the fitted Coulomb interaction of the
// orbital-pair densities plus half their spin-symmetric exchange-correlation
// response ("mbf_R2"), and half the spin-antisymmetric response ("mbf_Z2").
// Collective; records written on the master.
#pragma once

#include "dft/xc/functional_names.hpp"

namespace qv {

// The t = n(n+1)/2 packed pair densities D^P = (c_i c_j^T + c_j c_i^T)/2,
// P = i(i+1)/2 + j, j <= i < n, of orbitals first .. first + n - 1 of the
// orbital record (each nbf long) into the pair record. Master only.
void scfCniCnj(const char* pairs, const char* orbitals, int nbf, int first, int n);
// R2 (packed t x t) = (u^P + v_s^P / 2) . c^Q and, with a grid term
// (dft_frac != 0), Z2 = v_t^P / 2 . c^Q, where u^P = (ab|k) D^P_ab,
// c^P = A^-1 u^P (inverse_metric slot 0), v_s^P and v_t^P the alpha
// exchange-correlation response of the fitted density d (one spin, both
// spins equal) to the perturbations (c^P, c^P) and (c^P, -c^P). Without a
// grid term Z2 is zero. Allocates R2 and Z2 (they stay for the caller);
// the six work records are freed. Returns the time of timer "V2".
double V2foDF(const char* molecule, const char* basis, const char* fit, const char* grid, const char* weights,
              const char* R2, double cut, const char* Z2, const char* orbitals, const char* pairs,
              const char* inverse_metric, const char* d, const char* da1, const char* db1, const char* u1,
              const char* va1, const char* vb1, const FunctionalDescriptor& functional, int first, int n, int nbf,
              int nfit, int hamiltonian);

}  // namespace qv
