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

}  // namespace qv
