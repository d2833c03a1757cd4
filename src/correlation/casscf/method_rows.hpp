// The theory words of the active-space SCFs: CASSCF and the two-configuration SCF.
#pragma once

namespace qv {

// Joins this folder's words and rows.
void register_casscf_rows();

}  // namespace qv
