// Entry points of the relativistic area that are not built yet.
#include "relativistic/relativistic.hpp"

namespace qv {}  // namespace qv
