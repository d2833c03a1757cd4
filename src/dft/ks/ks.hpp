// Kohn-Sham DFT: the entry points of the folder.
#pragma once

namespace qv {

// DFT driver for DFT, TDDFT, RIDFT, DFT_N4, OSDFT, DFCIS, LE1DFT and LEDFT.
void df_Energy(const char* theory, const char* print_keys, int hamiltonian, int level);

}  // namespace qv
