// Entry points of the parametrisation area that are not built yet: none.
#include "param/param.hpp"
