// Kohn-Sham DFT.
#pragma once
#include "dft/grid_services.hpp"

namespace qv {

// DFT driver for DFT, TDDFT, RIDFT, DFT_N4, OSDFT, DFCIS, LE1DFT and LEDFT.
void df_Energy(const char* theory, const char* print_keys, int hamiltonian, int level);

}  // namespace qv
