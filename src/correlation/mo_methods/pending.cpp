// Entry points of this folder that are not built yet: the spin-orbital and
// unrestricted benches (sCItest, uCItest) and the restricted rows whose
// drivers are to come, which the method rows refuse before the SCF.
#include "correlation/mo_methods/mo_methods.hpp"
