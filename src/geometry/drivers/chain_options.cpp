// Reading the options of the chain drivers (chain_options.hpp). Tested by the
// decks tests/decks/geometry/pathx_* and tests/decks/geometry/pathr_*.
#include "geometry/drivers/chain_options.hpp"

#include <cstdint>
#include <cstdio>

#include "geometry/drivers/records.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

// The master process reads and checks the stored options; the others skip that block and receive
// three values by message. Fields such as tol, trust, mol and N are therefore filled here on the
// master alone, and code running elsewhere must not rely on them.
ChainOptions read_chain_options(const char* driver, const char* banner) {
  ChainOptions o;
  if (master) {
    std::printf("%s", banner);
    o.P = disk_read_int32(opt::kPoints);
    o.massw = disk_read_int32(opt::kMassWeight);
    o.maximize = disk_read_int32(opt::kMaximize);
    disk_read(opt::kMinimize, 0, o.minimize, sizeof o.minimize);
    // The record is read as two numbers, of which the first is kept.
    double tols[2];
    disk_read(opt::kTolerance, 0, tols, sizeof tols);
    o.tol = tols[0];
    disk_read(opt::kTrust, 0, o.trust, sizeof o.trust);
    o.exact = disk_read_int32(opt::kExact);
    o.maxSteps = disk_read_int32(opt::kMaxSteps);
    o.grid = disk_read_int32(rec::kGrid);
    o.mol = rdmol(0, rec::kMolecule);
    o.N = o.mol->natom;
    o.n = 3 * o.N;
    std::printf(" %3d atoms, %4d cartesian coordinates, %2d path points\n", o.N, o.n, o.P);
    if (o.P < 2) stopf(" %s: $optimize points=%d (2 or more path points)\n", driver, o.P);
    if (disk_read_int32(path::kN0) < 2)
      stopf(" %s: two \"molecule\" groups (the ends of the chain) are needed\n", driver);
  }
  // Packing and unpacking must use the same order. The call stands outside the master block
  // because the receiving processes have to take part in it.
  int32_t head[3] = {o.P, o.exact, o.maxSteps};
  mpi_message(head, 3, kMsgInt32, 0, 'b');
  o.P = head[0], o.exact = head[1], o.maxSteps = head[2];
  return o;
}

}  // namespace qv
