// Basis functions sorted into core, valence and other classes atom by atom,
// and the atomic occupation of every function, for the valence-space SCF.
#pragma once

namespace qv {

// Collective (reads both records on every process); the master writes the
// class order (N int32: core functions of all atoms, then valence, then the
// rest, each atom by atom in index order) and the occupations (N doubles,
// 0 .. 2). The class counts are those the atomic guess left in the basis.
void basicov(const char* molecule, const char* basis, const char* order, const char* occupations);

}  // namespace qv
