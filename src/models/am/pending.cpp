// Entry points of the AM model that are not built yet: none.
#include "models/am/am.hpp"
