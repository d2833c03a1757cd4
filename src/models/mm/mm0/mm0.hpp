// The MM0 model: the entry points of the folder.
#pragma once
#include "models/mm/mm0/mm0_data.hpp"  // Mm0Data, mm0_fpe0: what other folders use of the MM0 parameters; the radial factor
