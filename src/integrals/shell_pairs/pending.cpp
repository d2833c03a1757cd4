// Entry points of the shell-pair kernels that are not built yet.
#include "control/runtime/process.hpp"
#include "integrals/shell_pairs/shell_pairs.hpp"

namespace qv {

void Cabbii(const double*, const AtomicBasisBlock*, const AtomicBasisBlock*, double*, double) {
  not_available("the pair fit kernels (Cabbii)");
}
void Cabbij(const double*, const double*, const AtomicBasisBlock*, const AtomicBasisBlock*, const AtomicBasisBlock*,
            const AtomicBasisBlock*, double*, double) {
  not_available("the pair fit kernels (Cabbij)");
}

}  // namespace qv
