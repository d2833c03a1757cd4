// The one reader of the optimiser step options (step_options.hpp). Tested end
// to end by the decks tests/decks/geometry/opt_* and optx_*.
#include "geometry/drivers/step_options.hpp"

#include "geometry/drivers/records.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

// Reads the fields shared by both step kinds first, then one branch adds those of the given kind.
// Fields of the other branch keep their initialisers, so a kCartesian result has nfix 0 and all
// three wr weights 0.
StepOptions read_step_options(StepKind kind) {
  StepOptions o;
  o.exact = disk_read_int32(opt::kExact);
  o.saddle = disk_read_int32(opt::kSaddle);
  o.follow = disk_read_int32(opt::kFollow);
  // The array's declared length sets the byte count, here two doubles or 16 bytes, so resizing tol
  // changes what is requested from the record.
  disk_read(opt::kTolerance, 0, o.tol, sizeof o.tol);
  disk_read(opt::kTrust, 0, o.trust, sizeof o.trust);
  o.maxsteps = disk_read_int32(opt::kMaxSteps);
  o.step = disk_read_int32(opt::kStep);
  // Comes from a rec:: record, unlike the other fields; the TRANSIT setup reads its grid from the
  // same one.
  o.grid = disk_read_int32(rec::kGrid);
  o.loggmin = disk_read_int32(opt::kLogGmin);
  o.newgrid = disk_read_int32(opt::kNewGrid);
  o.print = disk_read_int32(opt::kPrint);
  if (kind == StepKind::kInternal) {
    o.gterm = disk_read_int32(opt::kGterm);
    disk_read(opt::kWeights, 0, o.wr, sizeof o.wr);
    o.nfix = disk_read_int32(opt::kNfix);
    o.noise = disk_read_int32(opt::kNoise);
  } else {
    o.symm = disk_read_int32(opt::kSymmetry);
    o.fragment = disk_read_int32(opt::kFragment);
  }
  return o;
}

}  // namespace qv
