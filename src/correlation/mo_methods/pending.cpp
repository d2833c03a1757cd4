// Entry points of this folder that are not built yet: the bench rows whose
// drivers are still to come, which the method rows refuse before the SCF.
#include "correlation/mo_methods/mo_methods.hpp"
