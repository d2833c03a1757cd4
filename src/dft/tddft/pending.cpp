// Entry points of the Kohn-Sham response that are not built yet: the DFT
// driver refuses them before the SCF (DFCIS; dft_energy.cpp). The
// shieldings (DFNMR) are built but not yet handed to the driver, which
// still refuses task NMR.
#include "dft/tddft/tddft.hpp"

namespace qv {}  // namespace qv
