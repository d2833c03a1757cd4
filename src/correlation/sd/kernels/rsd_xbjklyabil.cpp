// Restricted R_akij = -sum_bl X_bjlk (2 Y_abil - Y_bail), overwritten.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/intermediates.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace sd {
// Contracts X with Y into R through the general kernel sd::im_XbjlkYabil, declared here with a
// parameter list that must match its definition.
void im_XbjlkYabil(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nl, double c, double e, int Na,
                   int Nb, bool adapt, const char* own);
}  // namespace sd

void rsd_XbjklYabil(const char* R, const char* X, const char* Y, int No, int Nv) {
  // The -1.0 is the sign of the sum, the 0.0 is e and drops the old R, and adapt is true for 2
  // Y_abil - Y_bail.
  sd::im_XbjlkYabil(R, X, Y, No, No, No, -1.0, 0.0, Nv, Nv, true, "XbjklYabil");
}

}  // namespace qv
