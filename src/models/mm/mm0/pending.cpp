// Entry points of this folder that are not built yet stop here with one
// line; every entry point of the MM0 model is built at present.
#include "models/mm/mm0/mm0.hpp"

namespace qv {}  // namespace qv
