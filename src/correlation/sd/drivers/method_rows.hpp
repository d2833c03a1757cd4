// The theory words of the singles-doubles drivers and their method rows.
#pragma once

namespace qv {

// Joins this folder's words and rows.
void register_sd_rows();

}  // namespace qv
