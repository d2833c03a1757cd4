// The theory words of the MM0 model: MM0 and MM0_N2.
#pragma once

namespace qv {

// Joins this folder's model rows.
void register_mm_rows();

}  // namespace qv
