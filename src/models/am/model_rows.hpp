// The theory words of the AM model: AM, AM_N1 and AM1.
#pragma once

namespace qv {

// Joins this folder's model rows.
void register_am_rows();

}  // namespace qv
