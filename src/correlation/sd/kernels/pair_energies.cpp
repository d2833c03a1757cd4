// The pair energies E_ij = sum_ab X_abij (2 Y_abij - Y_baij) of the local MP2
// report: each process takes its own slices j, block i of each slice is the
// Nv x Nv pair (i, j); the master sums, writes and prints. Their sum is the
// closed-shell dot product of the two records.
//
// Tests: tests/correlation/sd/cis_test.cpp (against direct sums and
// rsd_dot_vvoo, 1-3 processes).
#include "correlation/sd/kernels/pair_energies.hpp"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void rsd_Eoo(const char* X, const char* Y, const char* E, int No, int Nv) {
  const int64_t o = No, v = Nv, B = v * v, S = B * o;
  std::vector<double> e(o * o + 1, 0.0), x(S + 1), y(S + 1);
  for (int64_t j = 0; j < o; ++j) {
    if (!rsd_owns(j) || S == 0) continue;
    disk_read(X, 8 * rsd_slice_slot(j) * S, x.data(), 8 * S);
    disk_read(Y, 8 * rsd_slice_slot(j) * S, y.data(), 8 * S);
    for (int64_t i = 0; i < o; ++i) {
      double* block = y.data() + B * i;
      tposm(block, block, Nv, 2.0, -1.0);
      e[i + o * j] = dot(x.data() + B * i, block, B);
    }
  }
  mpi_message(e.data(), o * o, kMsgDouble, 0, '+');
  if (!master) return;
  if (o > 0) disk_write(E, 0, e.data(), 8 * o * o);
  double sum = 0.0;
  for (int64_t k = 0; k < o * o; ++k) sum += e[k];
  std::printf("E=%22.15e\n", sum);
  std::printf("Eoo:\n");
  prmat(e.data(), No, No, 0);
  std::fflush(stdout);
}

}  // namespace qv
