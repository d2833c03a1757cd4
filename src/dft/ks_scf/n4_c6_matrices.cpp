// Record traffic shared by the DFT_N4 C6 builders.
// Tests: tests/dft/ks/n4_dispersion_test.cpp, n4_dispersion_derivatives_test.cpp.
#include "dft/ks_scf/n4_c6_matrices.hpp"

#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void c6_total_density(double* density, double* scratch, const char* Da, const char* Db, int64_t np, int closed) {
  if (master) {
    disk_read(Da, 0, density, 8 * np);
    if (closed != 0) {
      // Doubling alpha stands in for reading beta, so a closed-shell call touches neither Db nor
      // scratch.
      for (int64_t k = 0; k < np; ++k) density[k] *= 2.0;
    } else {
      disk_read(Db, 0, scratch, 8 * np);
      for (int64_t k = 0; k < np; ++k) density[k] += scratch[k];
    }
  }
  // Stays outside the master branch: the other processes get their density only from this
  // broadcast, and all must reach it.
  mpi_message(density, np, kMsgDouble, 0, 'b');
}

void c6_add_matrices(const char* Fa, const char* Fb, const double* result, int64_t count, int64_t np, int closed,
                     double* buffer) {
  // A closed shell leaves the second slot null, which the loop skips, so Fb is never accessed.
  const char* out[2] = {Fa, closed != 0 ? nullptr : Fb};
  for (int64_t c = 0; c < count; ++c)
    for (const char* name : out) {
      if (name == nullptr) continue;
      // Offsets are in bytes: with np = 10, matrix c = 2 starts at byte 160 and takes result[20]
      // to result[29]. The sum goes back in place, so a repeated call adds the result again.
      disk_read(name, 8 * c * np, buffer, 8 * np);
      for (int64_t k = 0; k < np; ++k) buffer[k] += result[c * np + k];
      disk_write(name, 8 * c * np, buffer, 8 * np);
    }
}

}  // namespace qv
