// Entry points of this folder that are not built yet: the hybrid terms, transforms, groups and SCF.
#include "models/qm/hybrid/hybrid.hpp"
