// Outer products into a vvvo result: R_abci += c X'_ac Y_bi (modeR -1: c X'_bc
// Y_ai), X' = X^T for modeX -1 (transposed on the master).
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

void rsd_XacYbi(const char* R, const char* X, const char* Y, int No, int Nv, int modeX, double c, int modeR) {
  usd_XacYbi(R, X, Y, No, Nv, Nv, c, modeX, modeR);
}

}  // namespace qv
