// Integration grids and grid quadrature: the entry points of the folder.
#pragma once

#include "dft/grids/grid_services.hpp"  // nsphere, radq, wrgrid, sgrid_w: grid services used outside the grid code
