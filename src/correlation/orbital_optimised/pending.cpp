// Entry points of this folder that are not built yet: none is called today.
#include "correlation/orbital_optimised/orbital_optimised.hpp"
