// How fast the QM density decays with distance: per one-bohr bin of the
// interatomic distance, the largest Frobenius norm of an off-diagonal atom
// block of the density and the number of atom pairs in the bin.
#pragma once

#include <cstdint>

namespace qv {

// P packed over the set-0 functions (off: n + 1 per-atom offsets), xyz in
// bohr; prints " Dmax(r):" and one line " b max count" per bin, bin b
// holding the pairs with b <= r < b + 1. The atomic numbers are not used.
void qm_Dnnmax(const double* P, const double* xyz, const int32_t* z, const int32_t* off, int n);

}  // namespace qv
