// The two-electron Fock matrix G(D) = J - K of a packed Hermitian density
// from the stored spinor integral record (all processes), and the
// shell-blocked full form it works in.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

// The shell layout of this process's stored spinor integral record.
struct Rel4Blocks {
  int S = 0;                           // shells
  int64_t N = 0;                       // spinor functions
  int64_t blocks = 0, units = 0;       // blocks and stored units
  int64_t largest = 0;                 // units of the largest block
  std::vector<int32_t> off, table, sizes;  // first functions, block table of nnind, shell sizes
};
Rel4Blocks rel4_blocks(const char* integrals);
// Reads the record in order and calls visit(h, values) for every block: h
// its shells I, J, K, L; values V1, V2 per element (2 doubles each), i
// fastest, then j, k, l. Local.
void rel4_each_block(const char* integrals, const Rel4Blocks& b,
                     const std::function<void(const int32_t* h, const double* values)>& visit);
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
