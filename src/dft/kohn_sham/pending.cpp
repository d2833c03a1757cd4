// Entry points of the DFT area that are not built yet.
#include "control/process.hpp"
#include "dft/dft.hpp"

namespace qv {

void df_Energy(const char* theory, const char*, int, int) { not_available("theory %s", theory); }

}  // namespace qv
