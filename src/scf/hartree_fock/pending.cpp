// Entry points of the SCF area that are not built yet.
#include "control/runtime/process.hpp"
#include "scf/hartree_fock/hartree_fock.hpp"

namespace qv {

void Energy_ps(const char* theory, const char*, int, int) { not_available("theory %s", theory); }
int inp_Dnn(const char*, const char*, const char* group, const char*, const char*, const char*) {
  not_available("density input group '%s'", group);
}

}  // namespace qv
