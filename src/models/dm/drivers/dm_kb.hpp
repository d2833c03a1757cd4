// Bond graph and atom typing of the DM model: the bond matrix from the pair
// bond lengths rb, the environment of an atom up to ndepth bonds away as a
// list of environment codes, and its lookup among the typing patterns.
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

// bonds[r n + s] = 1 when atoms r and s are closer than rb of their
// elements (strictly), else 0; the diagonal 0. Coordinates in bohr.
void dm_kb(int32_t* bonds, const int32_t* elem, const double* xyz, const double* rb, int n);
// The environment of atom centre (codes of the reached atoms in index order
// and the terminator; n + 1 ints); returns the number of codes.
int dm_cbnn(int32_t* codes, const int32_t* Z, const int32_t* bonds, int centre, int n, int depth);
// The type of every atom (-1 when no pattern matches, with the line
// "! <atom>:" and its sorted codes); returns the number of untyped atoms.
int dm_ka(int32_t* types, const int32_t* Z, const int32_t* bonds, const DmData* b, int n);

}  // namespace qv
