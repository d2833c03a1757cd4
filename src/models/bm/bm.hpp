// BM model.
#pragma once

namespace qv {

void bmEnergy(int level, int variant);
void inpbm(const char* library, const char* record, int flag);

}  // namespace qv
