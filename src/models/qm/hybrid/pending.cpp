// Entry points of this folder that are not built yet: the distributed coupling table qm_n1_iHaa, the
// hybrid SCF and its response terms, the second-order energy.
#include "models/qm/hybrid/hybrid.hpp"
