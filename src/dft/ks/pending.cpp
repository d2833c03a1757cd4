// Entry points of the Kohn-Sham code that are not built yet: the driver
// refuses their theory words and levels itself (dft_energy.cpp).
#include "dft/ks/ks.hpp"

namespace qv {}  // namespace qv
