// Entry points of this folder that are not built yet: the CCD, CCSD, QCISD
// and CC2 drivers, which the bench rows refuse before the SCF.
#include "correlation/in_core/in_core.hpp"
