// The task DYNAMIC1P: one trajectory per process on a fast model Hamiltonian
// (MM0 or QM) and the unique minima of all. It runs only on those models, and
// their one-process dynamics is not part of this program yet, so the task
// names the theory it was given and stops before any work; the other
// processes wait for that stop at the broadcast the task would begin with.
// Tested by the decks tests/decks/geometry/dynamic1p_*.
#include <cstdint>
#include <cstring>

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/records.hpp"
#include "geometry/dynamics/dynamics.hpp"

namespace qv {

void Dynamic1p() {
  if (master) {
    char theory[65] = {};
    disk_read(rec::kTheory, 0, theory, 64);
    if (std::strcmp(theory, "MM0") == 0 || std::strcmp(theory, "QM") == 0)
      stopf(" task DYNAMIC1P: theory %s has no one-process model dynamics in this program\n", theory);
    stopf(" task DYNAMIC1P runs on theory MM0 or QM, not %s\n", theory);
  }
  int32_t model = 0;
  mpi_message(&model, 1, kMsgInt32, 0, 'b');
}

}  // namespace qv
