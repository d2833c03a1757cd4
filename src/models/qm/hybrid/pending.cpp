// Entry points of this folder that are not built yet: none at present.
#include "models/qm/hybrid/hybrid.hpp"
