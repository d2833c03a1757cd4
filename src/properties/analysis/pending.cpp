// Entry points of the properties area that are not built yet.
#include "control/runtime/process.hpp"
#include "properties/analysis/analysis.hpp"

namespace qv {

}  // namespace qv
