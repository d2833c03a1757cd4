// The densities of the four-component nuclear gradient: the energy-weighted
// density of the HF reference and the separable two-particle density of two
// one-particle densities, written over the values of the integral record.
#pragma once

namespace qv {

// Master: W = -C_o (C_o^H F C_o) C_o^H, packed.
void rel4_Wnn(const char* W, const char* F, const char* C, int N, int O);
// Every process: each element's V1, V2 of its integral record replaced by
// Gamma1, Gamma2 of the packed densities D1, D2 (read on the master).
void rel4_DnnDnn(const char* D1, const char* D2, const char* integrals);
// One block: P holds the six pair blocks (I J, K L, I K, J K, I L, J L) of
// D1 and D2 interleaved (D1 at even, D2 at odd complex positions).
void rel4_mDJK(double* out, const double* const* P, int nI, int nJ, int nK, int nL);

}  // namespace qv
