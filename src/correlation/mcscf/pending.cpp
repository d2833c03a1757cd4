// Entry points of this folder that are not built yet: none.
#include "correlation/mcscf/mcscf.hpp"
