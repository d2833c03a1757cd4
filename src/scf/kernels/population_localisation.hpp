// Population localisation of orbitals over atom blocks of functions.
#pragma once

#include <cstdint>

namespace qv {

// Population localisation of the m orbital rows of C (n coefficients each;
// SC = S C rotated with them, or C itself for S = 1), atoms' functions at
// off[A] .. off[A + 1] - 1: sweeps of pair rotations maximising the summed
// squared Mulliken populations, until a sweep rotates nothing (at most 256);
// the population report before and after, one line per sweep.
void localize(double* C, double* SC, const int32_t* off, int n, int m, int natoms);
// The population report: "localization sum", then the population vectors;
// returns the sum.
double prloc(const double* C, const double* SC, const int32_t* off, int n, int m, int natoms);

}  // namespace qv
