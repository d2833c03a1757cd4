// Restricted R_ai += c sum_jkl X_ajkl Y_klij.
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

namespace sd {
// Contracts X with Y into R through sd::dd_XajklYklij, which this file declares itself, so the
// parameter list here must stay in step with the definition.
void dd_XajklYklij(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c, double e,
                   const char* own);
}  // namespace sd

void rsd_XajklYklij(const char* X, const char* Y, const char* R, int No, int Nv, double c) {
  // The 1.0 fills e, matching the += result: the old R is kept at full weight.
  sd::dd_XajklYklij(X, Y, R, No, No, Nv, c, 1.0, "XajklYklij");
}

}  // namespace qv
