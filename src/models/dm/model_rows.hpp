// The theory word DM_1.
#pragma once

namespace qv {

// Joins this folder's model rows.
void register_dm_rows();

}  // namespace qv
