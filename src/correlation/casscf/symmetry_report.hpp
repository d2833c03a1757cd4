// Whether the CASSCF orbitals broke the symmetry of the structure, and the line that says so.
#pragma once

namespace qv {

// Collective: true when two atoms that the point group of the structure in "Molecule" makes
// equivalent hold Mulliken populations of the density D (packed, N functions; overlap S) more
// than 1e-5 apart; with print the master then says so in one line naming the group, both atoms
// and their populations.
bool cas_broken_symmetry(const char* S, const char* D, int N, bool print);
// Collective, the lines of a run's result (word "CASSCF" or "MCSCF"): the populations' line of
// cas_broken_symmetry, or where the populations agree, the line of a density whose dipole or
// second moments about the centre of the atoms keep more than 1e-3 au outside the part every
// operation of the group maps onto itself. True when either line was printed.
bool state_broken_symmetry(const char* word, const char* S, const char* D, int N);

}  // namespace qv
