// Model Hessian, multipole kernels and neighbour lists: the entry points of the folder.
#pragma once

namespace qv {

// Energy, gradient and Hessian of the H0 model.
void EnH0(const char* energy, const char* gradient, const char* hessian, const char* molecule);

}  // namespace qv
