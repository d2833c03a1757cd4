// Entry points of the SCF area that are not built yet.
#include "runtime/process.hpp"
#include "scf/hartree_fock/hartree_fock.hpp"

namespace qv {

}  // namespace qv
