// DM model.
#pragma once

namespace qv {

void dmEnergy(int level, int variant);
void inpdm(const char* library, const char* record, int flag);

}  // namespace qv
