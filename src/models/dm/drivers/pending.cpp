// Entry points of this folder that are not built yet: none is called today.
#include "models/dm/drivers/drivers.hpp"
