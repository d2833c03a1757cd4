// The theory word of the multi-configuration SCF.
#pragma once

namespace qv {

// Joins this folder's word.
void register_mcscf_rows();

}  // namespace qv
