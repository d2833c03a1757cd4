// Entry point of this folder that is not built yet: the distributed coupling table qm_n1_iHaa.
#include "models/qm/hybrid/hybrid.hpp"
