// Shared steps of the doubles-by-singles kernels.
//
// Tests: tests/correlation/sd/kernels_test.cpp (through the kernels).
#include <cstdint>
#include <vector>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/singles_products.hpp"
#include "correlation/sd/kernels/three_operand.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv::sd {

void broadcast_two_index(const char* name, double* buffer, int rows, int cols, bool transpose) {
  const int64_t n = int64_t{rows} * cols;
  broadcast_master(name, 0, n, buffer);
  if (!transpose || n == 0) return;
  std::vector<double> t(buffer, buffer + n);
  for (int64_t q = 0; q < cols; ++q)
    for (int64_t p = 0; p < rows; ++p) buffer[q + int64_t{cols} * p] = t[p + int64_t{rows} * q];
}

void own_result_slice(const char* R, int64_t s, int64_t S, bool scaled, double e, double* buffer) {
  if (scaled && e == 0.0) {
    clear(buffer, S, 0.0);
    return;
  }
  read_slice(R, s, S, buffer);
  if (scaled && e != 1.0) scale(buffer, S, e);
}

}  // namespace qv::sd
