// QM model.
#pragma once

namespace qv {

int inpqm(const char* library, const char* parameters, const char* control, int flag);
void QMEnergy(int level, int variant, int counter);

}  // namespace qv
