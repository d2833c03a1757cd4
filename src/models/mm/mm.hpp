// MM0, IM and MM force-field models.
#pragma once
#include "models/mm/mm0_data.hpp"  // Mm0Data, mm0_fpe0: what other folders use of the MM0 parameters; the radial factor

namespace qv {

void MM0Energy(int level, int variant);
void MMDimer();  // task MM0DIMER
void inpmm0(const char* library, const char* parameters, const char* fragments, int share);

}  // namespace qv
