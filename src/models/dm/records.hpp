// Record names of the DM model, declared once.
#pragma once

namespace qv::dm_rec {

// The parameter block (layout in models/dm/electronic/dm_data.hpp, its size
// at header byte 252); written by inpdm on the master, read and broadcast by
// every evaluation.
inline constexpr const char* kDmData = "dmdata";

}  // namespace qv::dm_rec
