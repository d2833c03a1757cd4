// Entry points of the SCF area that are not built yet.
#include "control/runtime/process.hpp"
#include "scf/hartree_fock/hartree_fock.hpp"

namespace qv {

void Energy_ps(const char* theory, const char*, int, int) { not_available("theory %s", theory); }

}  // namespace qv
