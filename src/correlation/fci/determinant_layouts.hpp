// The two layouts of the determinants of an active space: the complete one
// (alpha string rank fastest, ascending creators, alpha before beta) and the
// level-truncated one of the determinant CI (blocks by excitation level,
// strings as holes and particles replaced in place).
#pragma once
#include <cstdint>

namespace qv {

// All determinants of Na + Nb electrons in n orbitals: I = rank(beta) NA + rank(alpha).
struct FullDetSpace {
  int32_t NA = 1, NB = 1;
  int64_t NE = 1;
  int64_t index(int64_t alpha_rank, int64_t beta_rank) const { return beta_rank * NA + alpha_rank; }
};
FullDetSpace full_det_space(int Na, int Nb, int n);

// For every determinant of the level layout (Na, Nb, n, K), in vector order:
// its index in the complete layout and the sign s with level determinant =
// s (complete-layout determinant). index and sign hold NK entries each.
void level_to_full(int64_t* index, double* sign, int Na, int Nb, int n, int K);

// For every determinant of the level layout (Ne, Ne, n, K), in vector order:
// the position of its spin-flip partner, its alpha and beta strings
// exchanged (the transpose of the complete layout carried over). Its sign is
// +1: a string's sort parity depends on the string alone, so the two
// factors trade places. From the block offsets alone, of any complete size;
// partner holds NK entries.
void level_flip(int64_t* partner, int Ne, int n, int K);

}  // namespace qv
