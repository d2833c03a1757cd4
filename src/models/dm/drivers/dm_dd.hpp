// Post-processing of the DM density matrix (packed, orbitals atom by atom):
// one purification step and the block transformation over the atoms'
// orbital blocks.
#pragma once
#include <cstdint>

namespace qv {

// D <- 3 D^2 - 2 D^3 in place (norb orbitals); print != 0 lists D0:, DD:
// (D^2 - D) and dD: (the change).
void dm_DD(double* D, int norb, int print);
// Every atom-pair block B of D becomes B (B^T B) (flag 0) or B (B^T B)^(1/2).
void dm_D3nn(double* D, const int32_t* codes, int n, int flag);

}  // namespace qv
