// MM0, IM and MM force-field models.
#pragma once

namespace qv {

void MM0Energy(int level, int variant);
void MMDimer();  // task MM0DIMER
void inpmm0(const char* library, const char* parameters, const char* fragments, int share);

}  // namespace qv
