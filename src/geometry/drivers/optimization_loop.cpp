// The optimisation loop: reverse communication between a step driver and the
// energy. Each call of the step driver reads the latest results from the
// record store, leaves the next structure in "Molecule" and says through
// "Opt.exits" whether to go on; the loop then asks Energy for that
// structure. The first call (step -1) only prepares the starting Hessian, so
// the first evaluation is that of the input structure.
//
// Flags read once by the master and broadcast: exact Hessians, a Hessian
// given for the start (word 2 of "haveE"), Cartesian steps. Exact Hessians
// mean level 2 at every evaluation, except the first when a Hessian is given.
// Tested end to end by the optimisation decks (tests/decks/geometry/opt_*).
#include <cstdint>

#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "geometry/energy/energy.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

int Optimize() {
  int32_t flags[3] = {0, 0, 0};  // exact, Hessian given, Cartesian
  if (master) {
    flags[0] = disk_read_int32(opt::kExact);
    disk_read(rec::kHaveE, 2 * sizeof(int32_t), &flags[1], sizeof(int32_t));
    flags[2] = disk_read_int32(opt::kCartesian);
    disk_write_int32(opt::kStep, -1);
  }
  mpi_message(flags, 3, kMsgInt32, 0, 'b');

  int32_t state[2] = {-1, opt::kGoOn};  // step, exits
  for (;;) {
    if (flags[2] != 0)
      OptimX();
    else
      OptimRN3();
    if (master) {
      state[0] = disk_read_int32(opt::kStep);
      state[1] = disk_read_int32(opt::kExits);
    }
    mpi_message(state, 2, kMsgInt32, 0, 'b');
    if (state[1] != opt::kGoOn) break;
    int level = 1;
    if (flags[0] != 0) level = state[0] == 0 && flags[1] != 0 ? 1 : 2;
    Energy(level);
  }

  if (master) {
    const int32_t none = 0;
    disk_write(rec::kHaveE, 2 * sizeof(int32_t), &none, sizeof none);
  }
  return state[1] == opt::kConverged ? 0 : 1;
}

}  // namespace qv
