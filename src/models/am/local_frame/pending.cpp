// Entry points of this folder that are not built yet: none.
#include "models/am/local_frame/local_frame.hpp"
