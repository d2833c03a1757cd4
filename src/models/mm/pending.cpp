// Entry points of the MM models that are not built yet: none (the IM model
// sits in models/mm/im, below the force field).
#include "models/mm/mm.hpp"
