// Restricted R_ai += c sum_bc (2 X_baci - X_abci) Y_cb.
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
// Contracts X with Y into R through sd::twoindex_XbaciYcb, which is declared here and must keep
// the same parameter list as its definition.
void twoindex_XbaciYcb(const char* X, const char* Y, const char* R, int Ni, int Nb, int Na, double c, bool adapt);
}  // namespace sd

void rsd_XbaciYcb(const char* X, const char* Y, const char* R, int No, int Nv, double c) {
  // Nv serves as both Nb and Na; adapt is true to get the 2 X_baci - X_abci combination instead of
  // X alone.
  sd::twoindex_XbaciYcb(X, Y, R, No, Nv, Nv, c, true);
}

}  // namespace qv
