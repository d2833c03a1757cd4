// Entry points of the molecular-basis area that are not built yet (none at
// present).
#include "molbf/molbf.hpp"

namespace qv {}  // namespace qv
