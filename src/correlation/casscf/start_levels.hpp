// The start orbitals of CASSCF and MCSCF made definite within each degenerate level.
#pragma once

#include <cstdint>

namespace qv {

// Master only, no messages: within each run of orbitals of C (N x N, S-orthonormal columns,
// from offset c of the record) whose energies in e (from offset f) lie within 1e-6 Eh of their
// neighbour's, the orbitals become the eigenvectors of a fixed combination of the second-moment
// matrices "Sxyz" in that level, each neighbour pair then turned by a fixed angle, descending in
// a level below orbital frontier (the first empty one of the reference), else ascending, each
// with its first component of the largest size positive. The SCF leaves any rotation within a level, chosen by the rounding (and so by the
// process count), and an active space that cuts a level keeps a different member of it.
void definite_levels(const char* C, int64_t c, const char* e, int64_t f, int N, int frontier);

}  // namespace qv
