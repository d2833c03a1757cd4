// MM0, IM and MM force-field models.
#pragma once
#include "models/mm/mm0_data.hpp"  // Mm0Data, mm0_fpe0: what other folders use of the MM0 parameters; the radial factor

namespace qv {

void MM0Energy(int level, int variant);
void MMDimer();  // task MM0DIMER
void inpmm0(const char* library, const char* parameters, const char* fragments, int share);
void inpmma(const char* library, const char* record);
void mma_energy(const char* energy, const char* gradient, const char* molecule, int level);

}  // namespace qv
