// The density and Fock blocks between the functions of two atoms, turned
// into the frame of their bond and into the pair's natural combinations.
// A diagnostic no task calls; master only, prints only.
#pragma once
#include <cstdint>

namespace qv {

// Da, Db, Ha, Hb packed over offset + sum of the atoms' functions (per atom
// and l counts[a][l] radial functions of 2l + 1 components, atom after atom
// from offset); xyz the atom positions (bohr). Per pair j < i: " bond i j:"
// with the atoms' highest l and function counts, the blocks (rows atom i)
// with the components of both atoms in the frame whose z axis runs from
// atom j to atom i (l up to 3), Pi = P P^T and Pj = P^T P of P = Da + Db
// with their eigenpairs (descending: "si:", "Bi:", "sj:", "Bj:") and the
// blocks in those eigenvectors, Bi^T X Bj.
void mbf_bondm(const double* Da, const double* Db, const double* Ha, const double* Hb, const int32_t* const* counts,
               const int32_t* L, const double* xyz, int natoms, int offset);

}  // namespace qv
