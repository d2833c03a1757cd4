// The theory words of the conventional methods and their method rows.
#pragma once

#include "correlation/conventional/mp2df_driver.hpp"

namespace qv {

// Joins this folder's words and rows; xc gives MP2DF the functional's
// matrices, from a folder this one does not reach.
void register_conventional_rows(const XcGridTerms& xc);

}  // namespace qv
