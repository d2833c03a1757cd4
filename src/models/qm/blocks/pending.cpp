// Entry points of the QM blocks that are not built yet: the Cartesian and
// solid-harmonic interaction matrices over the model Hessian's multipole
// tensors, which sit on a floor above this folder.
#include "control/runtime/process.hpp"
#include "models/qm/blocks/multipole_kernels.hpp"

namespace qv {

void qm_Uij(double*, const double*, const double*, int, int, int) { not_available("the QM multipole matrix qm_Uij"); }
void qm_Uij_l(double*, const double*, const double*, int, int) { not_available("the QM multipole matrix qm_Uij_l"); }

}  // namespace qv
