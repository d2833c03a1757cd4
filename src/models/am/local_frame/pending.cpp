// Entry points of this folder that are not built yet (the general axial
// four-index block and the four-index containers): none is called today.
#include "models/am/local_frame/local_frame.hpp"
