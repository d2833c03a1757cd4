// Prints of the atomic function sets: the count table and the functions
// with their energies and mean radii. Master only.
#pragma once
#include <cstdint>

namespace qv {

// One line per atom: " atom %3d:" (labels[a], or a + base), " w=" and " q="
// when given, " L=", then the counts per l of n, c, o, e and v (absent
// tables skipped).
void mbf_print_nf(const int32_t* const* n, const int32_t* const* c, const int32_t* const* o, const int32_t* const* v,
                  const int32_t* const* e, const int32_t* labels, const int32_t* q, const double* w, const int32_t* L,
                  int natoms, int base);
// Per atom and l with core or occupied functions: their energies (when eps
// is given) and mean radii as rows, then their coefficient vectors.
void mbf_print_cmm(double** const* C, double** const* eps, double** const* R, const int32_t* const* n,
                   const int32_t* const* c, const int32_t* const* o, const int32_t* L, int natoms);

// A matrix over the atoms' functions (per atom and l, first[a][l] +
// second[a][l] radial functions, first absent: 0; components innermost):
// packed symmetric with columns 0, else columns full columns; under the
// header "  m  n l  k" one row per function, labelled by atom, radial
// function, l and component (from 1, l from 0).
void mbf_print_amnlk(const double* A, const int32_t* const* first, const int32_t* const* second, const int32_t* L,
                     int natoms, int columns);

}  // namespace qv
