// The two-electron Fock matrix G(D) = J - K of a packed Hermitian density
// from the stored spinor integral record (all processes), and the
// shell-blocked full form it works in.
#pragma once
#include <cstdint>

namespace qv {

// Packed (dir 0) to shell-blocked full form, or blocked to packed (dir 1:
// P(c, k) = B(c, k) + conj(B(k, c)), c <= k). Blocked element e at complex
// position start + stride e; block (I, J) at table[I + S J], element (i, j)
// at i + n_I j inside it.
void rel4_nnmat(double* packed, double* blocked, const int32_t* off, const int32_t* table, int S, int start,
                int stride, int dir);
// One integral block (V1, V2 per element, i fastest, then j, k, l) into the
// six Fock blocks from the six density blocks (I J, K L, I K, J K, I L, J L).
void rel4_mFJK(const double* v, const double* const* D, double* const* F, int nI, int nJ, int nK, int nL);
// G = G(D) from this process's record, summed and written on the master.
void rel4_VnnnnDnn(const char* G, const char* D, const char* integrals);

}  // namespace qv
