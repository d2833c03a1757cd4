// Entry points of this folder that are not built yet: they stop with one line.
#include "control/runtime/process.hpp"
#include "models/mm/mm0/mm0.hpp"

namespace qv {}  // namespace qv
