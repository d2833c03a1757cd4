// QM model.
#pragma once
#include "models/qm/domain_division.hpp"  // qm_mdiv: atoms into compact domains of equal weight

namespace qv {

int inpqm(const char* library, const char* parameters, const char* control, int flag);
void QMEnergy(int level, int variant, int counter);

}  // namespace qv
