// The check after every SCF loop of the energy drivers. The dispatcher makes
// the same check after the whole evaluation; this one stops at the SCF, so a
// correlated method or a response never runs on the unconverged orbitals
// (minutes of work whose result is then thrown away) and its lines never
// stand in the report before the line that says the SCF failed.
// Test: tests/decks/input/named_refusals.py (the rows scf_limit_*).
#include "scf/kernels/unconverged_scf.hpp"

#include <cstdint>

#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

void refuse_unconverged_scf() {
  int32_t limit[2] = {0, 0};  // unconverged, the iteration limit
  if (master && disk_inquire(hf::kScfConverged) != 0 && disk_read_int32(hf::kScfConverged) == 0) {
    limit[0] = 1;
    limit[1] = rec::read_scf_settings().iterations[0];
  }
  mpi_message(limit, 2, kMsgInt32, 0, 'b');
  if (limit[0] != 0) stop_at_limit("SCF", limit[1], "iterations", "iterations", "scf");
}

}  // namespace qv
