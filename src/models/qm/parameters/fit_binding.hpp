// Fit-parameter binding of the QM parameter set: a parameter name of the
// fit ("fb:6:8:1:1:0:b1", "ea:6", "wK") to the one double of a laid-out
// block it names, with the element ranges the fit uses to find the
// molecules a parameter occurs in.
#pragma once

#include "param/fit_parameters/fit_parameters.hpp"

namespace qv {

// Binds p[0 .. n-1] in order: value pointer and element keys from the name.
// Returns n when all are bound (0 when n < 1), else -(k + 1) for the first
// descriptor k that names no double of block (its keys are then -1 and the
// descriptors after it untouched), so that a failure at descriptor 0 is
// told from success as well. The block is not changed.
int qm_ppar(FitParameter* p, char* block, int n);

// Symmetric class-pair index of two element numbers; -1 if one has no type.
int qm_ii(const char* block, int z1, int z2);
// Triple index ntypes tri(t1, t2) + t3; -1 if one of them has no type.
int qm_iik(const char* block, int z1, int z2, int z3);

}  // namespace qv
