// Entry points of the properties area that are not built yet.
#include "properties/analysis/analysis.hpp"
#include "runtime/process.hpp"

namespace qv {

}  // namespace qv
