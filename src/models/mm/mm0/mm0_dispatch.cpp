// The serial MM0 evaluation: the block's sub-model code chooses the model.
// Sub-models 8 and 3 have no nuclear derivatives and h no energy: a level
// they would answer with zeros is refused before any work.
#include "models/mm/mm0/mm0_block.hpp"
#include "models/mm/mm0/mm0_request.hpp"
#include "runtime/process.hpp"

namespace qv {

void mm0_refuse_level(const unsigned char* block, int level) {
  if (level < 0) return;  // the test levels compare what the sub-model gives
  const char* what = level == 0 ? "energy" : level == 1 ? "gradient" : "Hessian";
  switch (mm0_header(block)->eq) {
    case 8:
      if (level >= 1)
        stop_together(" theory MM0: sub-model 8 (charges, no forces) has no %s: task energy only\n", what);
      return;
    case 3:
      if (level >= 1)
        stop_together(" theory MM0: sub-model 3 (coordination numbers and bond orders, no forces) has no %s: task energy"
                      " only\n",
                      what);
      return;
    case -2:
      if (level != 2)
        stop_together(" theory MM0: sub-model h (the H0 model Hessian, no energy, no forces) has no %s: task hessian"
                      " only\n",
                      what);
      return;
    default:
      return;
  }
}

void mm0_energy_1p(const Mm0Request& q) {
  switch (mm0_header(q.block)->eq) {
    case 2:
      mm0_model2_1p(q);
      return;
    case 3:
      mm0_model3_1p(q);
      return;
    case 8:
      mm0_model8_1p(q);
      return;
    case -2:
      mm0_modelh_1p(q);
      return;
    default:
      mm0_model1_1p(q);
  }
}

}  // namespace qv
