// Restricted R_abci += c sum_jk (2 X_abjk - X_bajk) Y_cijk.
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
// Passes the restricted contraction to a body with separate extents, where the last switch selects
// the 2X - X^T form.
void im_XabjkYcijk(const char* R, const char* X, const char* Y, int Nj, int Ni, int Nc, double c, int N4, bool adapt);
}  // namespace sd

void rsd_XabjkYcijk(const char* R, const char* X, const char* Y, int No, int Nv, double c) {
  // The body takes Nj before Ni, which is harmless here because both are No; with unequal extents
  // the order would matter.
  sd::im_XabjkYcijk(R, X, Y, No, No, Nv, c, Nv, true);
}

}  // namespace qv
