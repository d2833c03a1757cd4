// The closed-shell singlet CIS matrix A_ai,bj = (ev_a - eo_i) d_ab d_ij
// + 2 (ai|bj) - (ab|ij) over the sliced integral blocks "ci.Rvvoo" (R1) and
// "ci.Rvovo" (R2): its diagonal and its products with stacked trial vectors
// (vo vectors of Nv x No, a fastest, whole on the master). Hartree.
#pragma once

namespace qv {

// E_ai = ev_a - eo_i + 2 R1_aaii - R2_aaii into the vo record E (master).
// Collective.
void rsd_E11(const char* R1, const char* R2, const char* eo, const char* ev, const char* E, int No, int Nv);
// sigma_k = A T_k for the K trial vectors in slots k0 .. k0 + K - 1 of TK,
// written to the same slots of GK (master). One pass over the integral
// slices for the whole batch; K = 0 writes nothing. Collective.
void rsd_H11T(const char* R1, const char* R2, const char* eo, const char* ev, const char* TK, const char* GK, int k0,
              int K, int No, int Nv);

}  // namespace qv
