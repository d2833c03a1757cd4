// Entry points of this folder that are not built yet: none is called today.
#include "correlation/cc02/cc02.hpp"
