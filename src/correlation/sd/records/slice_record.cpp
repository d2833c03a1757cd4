// Allocation of the singles-doubles records and the arithmetic of their
// slices. Every process makes the same allocations in the same order; each
// sizes only its own share, so a process without slices holds 0 bytes.
//
// Tests: tests/correlation/sd/slice_record_test.cpp.
#include "correlation/sd/records/slice_record.hpp"

#include <cstdio>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

int64_t rsd_local_slices(int64_t Ns) {
  if (Ns <= Iproc) return 0;
  return (Nproc - 1 - Iproc + Ns) / Nproc;
}

int rsd_slice_owner(int64_t s) { return static_cast<int>(s % Nproc); }
int64_t rsd_slice_slot(int64_t s) { return s / Nproc; }
bool rsd_owns(int64_t s) { return s % Nproc == Iproc; }

void rsd_alloc(const char* name, int rows, int cols, int m, int Ns, int K) {
  if (rows < 0 || cols < -1 || m < 0 || Ns < 0 || K < 0)
    stopf("\n rsd_alloc('%s'): negative extent (%d, %d, %d, %d, %d)\n", name, rows, cols, m, Ns, K);
  const int64_t B = cols == -1 ? packed_size(rows) : int64_t{rows} * cols;
  if (m != 0 || Ns != 0) {
    const int64_t L = m == 0 ? 0 : rsd_local_slices(Ns);
    disk_alloc(name, 8 * B * m * L * K);
  } else {
    disk_alloc(name, master ? 8 * B * K : 8);
  }
}

}  // namespace qv
