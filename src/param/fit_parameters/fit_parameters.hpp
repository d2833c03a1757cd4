// The fit-parameter records of the parametrisation (`FitParameter`,
// `ParameterRestraint`).
// Every family's binder fills them (`qm_ppar`, `mm0_ppar`, `im_ppar`,
// `mm_ppar`, `dm_ppar`, `bm_ppar`) and the parametrisation above the
// families reads them, so they sit below both.
#pragma once
#include <cstdint>

namespace qv {

// One fit parameter (80 bytes): the task's scale, the bound double inside a
// family's parameter block (set by the family's binder, valid while the
// block stays where it is), eight keys (-1 where there is none) and the
// selector text.
struct FitParameter {
  double scale;
  double* value;
  int32_t keys[8];
  char name[32];
};
static_assert(sizeof(FitParameter) == 80);

// One restraint row on a linear combination c of the parameters (its np
// coefficients lie in the restraint matrix): penalised outside [lo, hi]
// with strength a and shape b.
struct ParameterRestraint {
  double lo, hi, a, b;
};

}  // namespace qv
