// The theory words of the pair-fitted local methods.
#pragma once

namespace qv {

// Joins this folder's words.
void register_local_rows();

}  // namespace qv
