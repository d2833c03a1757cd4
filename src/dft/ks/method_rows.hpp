// The theory words of the Kohn-Sham driver.
#pragma once

namespace qv {

// Joins this folder's words.
void register_ks_rows();

}  // namespace qv
