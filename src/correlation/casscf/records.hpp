// Record names of the CASSCF step. Doubles, written and read on the master.
#pragma once

namespace qv::rec::mc {

// Made and freed by GCASSCF around the string CI (no x no each): the alpha
// and beta one-particle densities the CI writes beside the total.
inline constexpr const char* kCiDa = "ci.Da";
inline constexpr const char* kCiDb = "ci.Db";

}  // namespace qv::rec::mc
