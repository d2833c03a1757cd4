// The theory words of the energy entry itself: SCRIPT and NONE.
#pragma once

namespace qv {

// Joins this folder's model rows.
void register_energy_rows();

}  // namespace qv
