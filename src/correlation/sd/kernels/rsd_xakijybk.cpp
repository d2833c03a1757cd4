// Restricted R_abij += c sum_k X_akij Y_bk.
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

// Runs the general kernel usd_XakijYbk with No in both size arguments ahead of Nv, and passes Nv
// once more after c as the last size.
void rsd_XakijYbk(const char* R, const char* X, const char* Y, int No, int Nv, double c) {
  usd_XakijYbk(R, X, Y, No, No, Nv, c, Nv);
}

}  // namespace qv
