// Entry points of the Kohn-Sham response that the DFT driver does not reach
// yet: the shieldings (DFNMR) and CIS-DFT (EDFCIS) are built, but the driver
// still refuses task NMR and theory DFCIS (dft_energy.cpp).
#include "dft/tddft/tddft.hpp"

namespace qv {}  // namespace qv
