// Entry points of this folder that are not built yet: none is called today.
#include "models/qm/density_models/density_models.hpp"
