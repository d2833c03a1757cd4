// Entry points of the density-fitted methods that are not built yet.
#include "scf/fitted/fitted.hpp"

namespace qv {}  // namespace qv
