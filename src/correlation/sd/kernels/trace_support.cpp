// The master-result pattern shared by the partial traces.
//
// Tests: tests/correlation/sd/kernels_test.cpp (through the traces).
#include "correlation/sd/kernels/trace_support.hpp"

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::sd {

void start_master_result(const char* R, double* buffer, int64_t count, double e, int rows, bool transpose) {
  if (master && e != 0.0 && count > 0) {
    disk_read(R, 0, buffer, 8 * count);
    scale(buffer, count, e);
    if (transpose) tposm(buffer, buffer, rows, 0.0, 1.0);
  } else {
    clear(buffer, count, 0.0);
  }
}

void finish_master_result(const char* R, double* buffer, int64_t count, int rows, bool transpose) {
  mpi_message(buffer, count, kMsgDouble, 0, '+');
  if (!master || count <= 0) return;
  if (transpose) tposm(buffer, buffer, rows, 0.0, 1.0);
  disk_write(R, 0, buffer, 8 * count);
}

}  // namespace qv::sd
