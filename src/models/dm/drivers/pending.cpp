// Entry points of this folder that are not built yet.
#include "control/runtime/process.hpp"
#include "models/dm/drivers/drivers.hpp"

namespace qv {

void dm_E_0_1p(double*, double*, double*, double*, double*, double*, double*, const double*, double*, double*, double*,
               const double*, const double*, const int32_t*, const int32_t*, int32_t*, DmData*, int, int, int, int) {
  not_available("the default DM variant");
}

}  // namespace qv
