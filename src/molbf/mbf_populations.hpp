// Populations, bond orders and pair multipoles of a density in a minimal
// set of M molecular basis functions: the Nc core functions of all atoms,
// then the valence functions of all atoms (per atom ncA[a] and noA[a]).
// SD matrices are full M x M ((i, j) at i + M j), the products S D of the
// MBF overlap and a spin density; D, S and the multipoles X (x, y, z, then
// xx, yy, zz, xy, xz, yz at level 2 and above) packed. Z the nuclear
// charges, R the positions (3 per atom). Master only; they print.
#pragma once
#include <cstdint>

namespace qv {

// Charge, spin, core and per-l valence populations per atom.
void mbf_pop(const double* SDa, const double* SDb, const double* Z, const int32_t* const* c, const int32_t* const* o,
             const int32_t* L, int natoms);
// Mayer bond orders B_ij (j < i at i(i-1)/2 + j) into BO, printed.
void mbf_bond(double* BO, const double* SDa, const double* SDb, const int32_t* ncA, const int32_t* noA, int natoms);
// "bo>" lines: atomic numbers of j and i, distance, bond order.
void print_bord(const double* BO, const double* R, const int32_t* Zn, int natoms);
// Pair charges, dipoles and quadrupoles about the pair centres.
void mbf_pop2(const double* Da, const double* Db, const double* Sa, const double* Sb, const double* Xa,
              const double* Xb, const double* Z, const double* R, const int32_t* ncA, const int32_t* noA, int natoms,
              int level);
// Charge and spin per atom.
void mbf_pop1(const double* SDa, const double* SDb, const double* Z, const int32_t* ncA, const int32_t* noA,
              int natoms);

}  // namespace qv
