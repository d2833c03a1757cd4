// Entry points of this folder that are not built yet: they stop with one line.
#include "control/runtime/process.hpp"
#include "models/mm/mm0/mm0.hpp"

namespace qv {

void mm0_n2_energy(double*, double*, const double*, const int32_t*, const char*, const int32_t*, const int32_t*,
                   const unsigned char*, int, int, int) {
  not_available("theory MM0_N2");
}

}  // namespace qv
