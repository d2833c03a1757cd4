// Entry points of the MM models that are not built yet: none today (the IM
// model comes with the distributed MM0).
#include "models/mm/mm.hpp"
