// Entry points of the molecule area that are not built yet.
#include "control/process.hpp"
#include "molecule/molecule.hpp"

namespace qv {

void atwfn(int) { not_available("the atomic guess"); }

}  // namespace qv
