// The Cm test of the QM bench: localised orbitals of F from explicit
// sequences of pair rotations (t = 0), from blocks of atom membership merged
// by strong couplings (t = 1), or the two-level block analysis of F (others).
#pragma once

#include <cstdint>

namespace qv {

// t = 1 collective; t = 0 and the analysis on the master (the others return
// at once). xyz, penalty and distance unused.
void qm_t_Cm_test(const double* F, const double* xyz, const int32_t* offsets, const double* penalty,
                  const double* distance, int No, int natoms, int t);

}  // namespace qv
