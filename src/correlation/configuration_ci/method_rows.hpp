// The theory words of the configuration-list CI and their method rows.
#pragma once

namespace qv {

// Joins this folder's words and rows.
void register_configuration_ci_rows();

}  // namespace qv
