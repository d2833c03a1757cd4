// The theory word BM_1.
#pragma once

namespace qv {

// Joins this folder's model rows.
void register_bm_rows();

}  // namespace qv
