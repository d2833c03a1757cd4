// Entry points of this folder that are not built yet: none is called today.
#include "dft/tddft/tddft.hpp"

namespace qv {}  // namespace qv
