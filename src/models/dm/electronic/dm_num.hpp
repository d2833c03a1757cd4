// Atom numbering of the DM model and the vector sizes that follow from it:
// every kernel sizes its vectors through these, so all agree.
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

// Element index, the slot pair (2 norb, zcore) and the electron count (the
// sum of zcore) of every atom; any output may be null. -1 at the first atom
// whose atomic number has no element (the later atoms unwritten), else 0.
int dm_num(int32_t* elem, int32_t* slots, int32_t* electrons, const int32_t* Z, const DmData* b, int n);
// Orbital codes (lorb) and, when norbitals is given, the orbital count.
void dm_Lo(int32_t* codes, int32_t* norbitals, const int32_t* elem, const DmData* b, int n);
// Multipole orders, their component count beyond the charges and, when
// npair is given, the sum of m(m-1)/2 over m = (lmul+1)^2.
void dm_L(int32_t* lmul, int32_t* ncomp, int32_t* npair, const int32_t* elem, const DmData* b, int n);
// Orders of the za sets, the sums of (lsh+1)^2 and of (lsh+1).
void dm_Ls(int32_t* lsh, int32_t* nsq, int32_t* nsum, const int32_t* elem, const DmData* b, int n);
// Four-orbital atoms (non-zero codes).
int dm_n1(const int32_t* codes, int n);
// Length of the pair vector of the bond-amplitude form: form 0 with one
// angle per four-orbital atom, form != 0 with the angles per pair.
int dm_nt(int n, int n1, int form);
// Multipole components beyond the charges.
int dm_nm(const int32_t* lmul, int n);

}  // namespace qv
