// The theory words of the force fields: MM, MM_1, MMA and 6-12.
#pragma once

namespace qv {

// Joins this folder's model rows.
void register_force_field_rows();

}  // namespace qv
