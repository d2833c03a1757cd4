// Readers and methods of the control area that are not built yet.
#include "control/drivers.hpp"
#include "runtime/process.hpp"

namespace qv {

}  // namespace qv
