// Entry points of this folder that are not built yet: none is called today.
#include "param/fit_parameters/fit_parameters.hpp"
