// Master only: R_ai += c sum_b X_ba Y_bi (mode -1: X_ab), one product.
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
// Multiplies two whole matrix records on the master and writes the product to R, on top of the old
// contents scaled by beta. rsd_XbaYbi fixes the sizes, sets beta to 1.0 and turns its mode into
// the transpose code of X.
void master_product(const char* R, const char* X, const char* Y, int n, int k, int m, int rowsX, int colsX, int rowsY,
                    int colsY, double c, double beta, int codeX, int codeY) {
  // Other processes return at once, so they do not wait for R to be written.
  if (!master) return;
  const int64_t nx = int64_t{rowsX} * colsX, ny = int64_t{rowsY} * colsY, nr = int64_t{n} * m;
  double* Xs = arena_alloc<double>(nx + ny + nr + 1);
  double* Ys = Xs + nx;
  double* Rs = Ys + ny;
  if (nx > 0) disk_read(X, 0, Xs, 8 * nx);
  if (ny > 0) disk_read(Y, 0, Ys, 8 * ny);
  // The old R is read only when beta gives it weight.
  if (beta != 0.0 && nr > 0) disk_read(R, 0, Rs, 8 * nr);
  mulmm(Xs, Ys, Rs, n, k, m, c, beta, codeX, codeY, 1);
  if (nr > 0) disk_write(R, 0, Rs, 8 * nr);
  arena_free(Xs);
}
}  // namespace sd

void rsd_XbaYbi(const char* R, const char* X, const char* Y, int No, int Nv, int mode, double c) {
  // Code -1 transposes X, so b is its first index; mode -1 selects code 1, X as stored.
  sd::master_product(R, X, Y, Nv, Nv, No, Nv, Nv, Nv, No, c, 1.0, mode == -1 ? 1 : -1, 1);
}

}  // namespace qv
