// MM0, IM and MM force-field models.
#pragma once

namespace qv {

void MM0Energy(int level, int variant);
void MMDimer();  // task MM0DIMER
void En612(const char* energy, const char* gradient, const char* molecule, int level);
void inpmm(const char* library, const char* parameters, const char* fragments);
void inpmm0(const char* library, const char* parameters, const char* fragments, int share);
void inpmma(const char* library, const char* record);
void mma_energy(const char* energy, const char* gradient, const char* molecule, int level);
void MMEnergy(int level, int variant);
void MMType(const char* molecule, const char* fragments);

}  // namespace qv
