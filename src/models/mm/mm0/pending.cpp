// Entry points of this folder that are not built yet: none is called today.
#include "models/mm/mm0/mm0.hpp"
