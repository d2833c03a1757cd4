// Entry points of the Kohn-Sham response that are not built yet: the DFT
// driver refuses them before the SCF (DFCIS, the
// shieldings; dft_energy.cpp).
#include "dft/tddft/tddft.hpp"

namespace qv {}  // namespace qv
