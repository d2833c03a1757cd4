// Kohn-Sham DFT.
#pragma once
#include "dft/density_damping.hpp"
#include "dft/exchange_forms.hpp"
#include "dft/functional_names.hpp"
#include "dft/grid_services.hpp"
#include "dft/point_evaluator.hpp"

namespace qv {

// DFT driver for DFT, TDDFT, RIDFT, DFT_N4, OSDFT, DFCIS, LE1DFT and LEDFT.
void df_Energy(const char* theory, const char* print_keys, int hamiltonian, int level);

}  // namespace qv
