// Record names of the BM model, declared once.
#pragma once

namespace qv::bm_rec {

// The parameter block (layout in bm_data.hpp), header byte 112 holds its size;
// written by inpbm on the master, read and broadcast by the energy driver.
inline constexpr const char* kBmData = "bmdata";

}  // namespace qv::bm_rec
