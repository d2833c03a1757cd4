// Restricted R_akij = c sum_bc X_bcak Y_bcij.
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
// Contracts X with Y over a pair of indices through the general kernel sd::im_XbcakYbcij, declared
// here with a parameter list that must match its definition.
void im_XbcakYbcij(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int N4,
                   const char* own);
}  // namespace sd

void rsd_XbcakYbcij(const char* R, const char* X, const char* Y, int No, int Nv, double c) {
  // No serves as both Ni and Nj, and Nv as both Na and N4.
  sd::im_XbcakYbcij(R, X, Y, No, No, Nv, c, Nv, "XbcakYcbij");
}

}  // namespace qv
