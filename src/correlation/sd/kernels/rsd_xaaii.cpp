// The diagonal X[a, a, i, i] with each column sorted in decreasing order
// (NaN first), printed under a title; nothing is written.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdio>
#include <cstdlib>

#include "numlib/numerics/matrix_print.hpp"
#include "runtime/process.hpp"
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
#include "correlation/sd/kernels/traces.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

void rsd_Xaaii(const char* X, const char* title, int No, int Nv) {
  const int64_t n = int64_t{Nv} * No;
  double* D = arena_alloc<double>(n + 1);
  sd::vvoo_diagonal(X, D, No, Nv);
  if (master) {
    for (int64_t i = 0; i < No; ++i) std::qsort(D + int64_t{Nv} * i, Nv, sizeof(double), acomp);
    std::printf("%s:\n", title);
    prmat(D, Nv, No, 0);
    std::fflush(stdout);
  }
  arena_free(D);
}

}  // namespace qv
