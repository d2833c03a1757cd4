// Structure comparison and the fragment model energy: the entry points of the folder.
#pragma once
#include "geometry/structures/rotation_kernels.hpp"    // rot33q, rotq33, rot33p, umat1n, orth33: rotations and quaternions
#include "geometry/structures/structure_distance.hpp"  // moldist, rotdist: distance of two structures over rotations
#include "geometry/structures/structure_match.hpp"     // molcmp: matching of structures numbered differently

namespace qv {

void frep_en(const char* energy, const char* gradient, const char* hessian, const char* molecule,
             const char* frep, int level);
void frep_inp(const char* library, const char* group, const char* record);

}  // namespace qv
