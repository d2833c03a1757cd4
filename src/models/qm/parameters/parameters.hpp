// Parameters of the QM model: the entry points of the folder.
#pragma once

namespace qv {

int inpqm(const char* library, const char* parameters, const char* control, int flag);

}  // namespace qv
