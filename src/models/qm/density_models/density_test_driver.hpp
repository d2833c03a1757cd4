// The density-matrix test of the QM model's bench: from the exact density
// of the model matrix F (its No lowest orbitals), the per-atom counts and
// bond indices of that density and a neutral start of the model
// parameters, test t runs an experiment with the block-density models and
// prints the density, energy and changes against the exact one.
#pragma once

#include <cstdint>

namespace qv {

// F packed n x n (n = offsets[L]); xyz 3 per atom (bohr) for the distance
// weights; w the three "penalty" values, r the two "distance" values of
// "scf"; 0 < No < n. On every process (the master's arrays).
void qm_t_Da_test(const double* F, const double* xyz, const int32_t* offsets, const double* w, const double* r, int No,
                  int L, int t);

}  // namespace qv
