// The layout of the hybrid-orbital groups of each orbital set, as the
// hybrid SCF, its response and its second-order energy read it together.
#pragma once

#include <cstdint>

namespace qv {

// Set 2 fields are null (groups2 -1 or 0) with one set. members* are read
// by the second-order energy only.
struct QmGroupLayout {
  const int32_t* offsets;        // atom offsets, atoms + 1
  const int32_t *map1, *map2;    // each function's (position, group), per set
  const int32_t *goff1, *goff2;  // group offsets, per set
  const int32_t *occ1, *occ2;    // occupied orbitals of each group, per set
  int atoms, groups1, groups2;
  const int32_t *members1 = nullptr, *members2 = nullptr;  // the groups' functions, per set
};

}  // namespace qv
