// Entry points of this folder that are not built yet: none is called today.
#include "dft/ks4/ks4.hpp"
