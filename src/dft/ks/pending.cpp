// Entry points of the Kohn-Sham code that are not built yet.
#include "control/runtime/process.hpp"
#include "dft/ks/ks.hpp"

namespace qv {

void df_Energy(const char* theory, const char*, int, int) { not_available("theory %s", theory); }

}  // namespace qv
