// Entry points of this folder that are not built yet: none is called today.
#include "models/am/local_frame/local_frame.hpp"
