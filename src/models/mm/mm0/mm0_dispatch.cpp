// The serial MM0 evaluation: the block's sub-model code chooses the model.
#include "models/mm/mm0/mm0_block.hpp"
#include "models/mm/mm0/mm0_request.hpp"

namespace qv {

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
