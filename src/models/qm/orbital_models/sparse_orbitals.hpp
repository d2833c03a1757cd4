// The sparsity-constrained orbital test of the QM bench: a Fock correction
// on the excluded atom pairs that makes the density vanish there.
#pragma once

#include <cstdint>

namespace qv {

// Collective; data on the master. C (N x N) and D (packed) receive the final
// orbitals and density; W the cutoff mask (excluded where W <= 0); e unused.
// Newton passes (at most 64) on the correction U until the density on the
// excluded positions is below thr; prints the cost dE and localises the
// occupied and the unoccupied orbitals apart.
void qm_t_testDC(double* C, const double* e, double* D, const double* F, const double* W, const int32_t* offsets,
                 double thr, int N, int No, int natoms);
// Master. The packed L x L response R_kl = sum_{m occ, a virt} u_k u_l /
// (e_m - e_a), u_k = C_a(c_k) C_m(r_k) + C_a(r_k) C_m(c_k) for the element
// (r_k, c_k) of packed position k.
void qm_t_testDHC(double* R, const double* C, const double* e, const int32_t* positions, int L, int N, int No);

}  // namespace qv
