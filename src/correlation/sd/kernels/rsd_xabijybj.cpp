// Restricted R_ai = e R + c sum_bj X'_abij Y_bj.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/singles_products.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
#include "correlation/sd/kernels/two_index.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace sd {
// Hands the restricted contraction to a two-index body that takes separate extents per letter,
// giving it No and Nv twice and passing mode on undecoded.
void twoindex_XabijYbj(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c, double e, int Nb,
                       int mode);
}  // namespace sd

void rsd_XabijYbj(const char* X, const char* Y, const char* R, int No, int Nv, int mode, double c, double e) {
  // The order differs from the wrapper's: c and e sit between the two virtual extents and mode
  // goes last. Since int and double convert implicitly, a swapped argument would still compile.
  sd::twoindex_XabijYbj(X, Y, R, No, No, Nv, c, e, Nv, mode);
}

}  // namespace qv
