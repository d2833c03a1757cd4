// Restricted R_ai += c sum_bjk X_bjki Y_abjk.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/doubles_doubles.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/record_store.hpp"

namespace qv {

// Runs the general kernel usd_XbjkiYabjk with No in both size arguments ahead of Nv and Nv again
// after c; R is the third record name here, not the first.
void rsd_XbjkiYabjk(const char* X, const char* Y, const char* R, int No, int Nv, double c) {
  usd_XbjkiYabjk(X, Y, R, No, No, Nv, c, Nv);
}

}  // namespace qv
