// Restricted particle-particle ladder: the unrestricted one with equal
// extents, factor 1 and the triangular update (the blocks i <= j, i < j
// doubled), which the pair symmetrisation rsd_Xbaji completes.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include "correlation/sd/kernels/pair_pair.hpp"

namespace qv {

void rsd_XabcdYcdij(const char* R, const char* X, const char* Y, int No, int Nv) {
  usd_XabcdYcdij(R, X, Y, No, No, Nv, 1.0, Nv, 1);
}

}  // namespace qv
