// Restricted R_aijk += c sum_l Y_al (2 X_lijk - X_iljk).
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/singles_products.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace sd {
void singles_XlijkYal(const char* R, const char* X, const char* Y, int Nl, int Ni, int Na, double c, bool adapt);
}  // namespace sd

void rsd_XlijkYal(const char* R, const char* X, const char* Y, int No, int Nv, double c) {
  sd::singles_XlijkYal(R, X, Y, No, No, Nv, c, true);
}

}  // namespace qv
