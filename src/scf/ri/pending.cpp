// Entry points of the density-fitted methods that are not built yet.
#include "scf/ri/ri.hpp"

namespace qv {}  // namespace qv
