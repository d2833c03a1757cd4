// The theory words of the fitted Hartree-Fock road.
#pragma once

namespace qv {

// Joins this folder's words.
void register_ri_rows();

}  // namespace qv
