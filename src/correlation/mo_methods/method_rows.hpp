// The theory words of the MO-basis benches ("R_", "S_", "U_" and a method
// word) and their method rows.
#pragma once

namespace qv {

// Joins this folder's words and rows.
void register_mo_methods_rows();

}  // namespace qv
