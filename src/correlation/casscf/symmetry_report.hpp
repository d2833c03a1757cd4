// Whether the CASSCF orbitals broke the symmetry of the structure, and the line that says so.
#pragma once

namespace qv {

// Collective: true when two atoms that the point group of the structure in "Molecule" makes
// equivalent hold Mulliken populations of the density D (packed, N functions; overlap S) more
// than 1e-5 apart; with print the master then says so in one line naming the group, both atoms
// and their populations.
bool cas_broken_symmetry(const char* S, const char* D, int N, bool print);

}  // namespace qv
