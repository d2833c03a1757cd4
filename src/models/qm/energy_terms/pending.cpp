// Entry points of this folder that are not built yet: none is called today.
#include "models/qm/energy_terms/energy_terms.hpp"
