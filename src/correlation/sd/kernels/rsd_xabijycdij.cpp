// Restricted four-virtual intermediate R_abcd (=) c sum_ij Y_abij
// (2 X_cdij - X_dcij): the unrestricted body with the spin adaptation of X.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include "correlation/sd/kernels/pair_pair.hpp"

namespace qv {

void rsd_XabijYcdij(const char* R, const char* X, const char* Y, int No, int Nv, double c, double e) {
  sd::pp_XabijYcdij(R, X, Y, No, No, Nv, c, e, Nv, true);
}

}  // namespace qv
