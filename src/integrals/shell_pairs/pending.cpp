// Entry points of the integrals area that are not built yet.
#include "control/process.hpp"
#include "integrals/integrals.hpp"

namespace qv {

void test_V44bba() { not_available("task TEST_V44BBA"); }
void Cabbii(const double*, const AtomicBasisBlock*, const AtomicBasisBlock*, double*, double) {
  not_available("the pair fit kernels (Cabbii)");
}
void Cabbij(const double*, const double*, const AtomicBasisBlock*, const AtomicBasisBlock*, const AtomicBasisBlock*,
            const AtomicBasisBlock*, double*, double) {
  not_available("the pair fit kernels (Cabbij)");
}

}  // namespace qv
