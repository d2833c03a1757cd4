// CCD on stored integrals: the (nn|n o) slices, the (aj|bi), (ab|ji) and
// (kj|li) blocks, then the doubles iteration of CID with the quadratic terms
// in the residual: on the closed shell that of closed_doubles.hpp (with
// DIIS), on an unrestricted reference that of open_doubles.hpp (three
// records, no history). Records are freed in the reverse order of
// creation.
#include "correlation/conventional/ccd_driver.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "correlation/conventional/amplitude_updates.hpp"
#include "correlation/conventional/ao_ladder.hpp"
#include "correlation/conventional/closed_doubles.hpp"
#include "correlation/conventional/doubles_integrals.hpp"
#include "correlation/conventional/doubles_records.hpp"
#include "correlation/conventional/doubles_timers.hpp"
#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/open_doubles.hpp"
#include "correlation/conventional/hole_ladder.hpp"
#include "correlation/conventional/quadratic_terms.hpp"
#include "correlation/conventional/records.hpp"
#include "correlation/conventional/ring_terms.hpp"
#include "correlation/conventional/second_quarter.hpp"

namespace qv {

namespace {

using namespace conv_rec;
using namespace conv_timers;

constexpr char kTimerCC[] = "Coupled Cluster Equations";

void run_timer(const char* name, int op) { timer(name, op); }

// The blocks are made before the iteration and released after the energy is reported. The trailing
// true in the open_doubles call is what sets this run apart from CID, which shares the routine and
// passes false.
void unrestricted(const char* ints, const char* Ca, const char* Cb, const char* ea, const char* eb, double* energy,
                  double thr, int nc, int noa, int nob, int n, int maxit) {
  open_blocks(ints, Ca, Cb, nc, noa, nob, n);
  const OpenDoublesEnd end = open_doubles({ints, Ca, Cb, ea, eb, thr, nc, noa, nob, n, maxit, true});
  if (master && !end.converged) stop_at_limit("CCD", maxit, "iterations", "iterations", "scf");
  // end.E is the correlation part alone, so it is added to what *energy already holds; other
  // processes leave their *energy untouched.
  if (master) {
    *energy += end.E;
    std::printf(" Total Energy = %16.10lf\n", *energy);
  }
  free_open_blocks();
}

// Every record allocated here has to exist before closed_blocks and closed_doubles run, because
// both address records by name.
void closed_shell(const char* ints, const char* Ca, const char* ea, double* energy, double thr, int nc, int no, int n,
                  int maxit) {
  const int nv = n - nc - no;
  // These two square records are allocated by the master alone, while the setvvooc calls below run
  // on every process. The int64_t factor makes the byte count 64-bit.
  if (master) {
    disk_alloc(kQoopp, 8 * int64_t{no} * no);
    disk_alloc(kQvvpp, 8 * int64_t{nv} * nv);
  }
  setvvooc(kRoooopq, no, no, 1);
  setvvooc(kRvovopq, no, nv, 1);
  setvvooc(kRvvoopq, no, nv, 1);
  setvvooc(kTvovopq, no, nv, 1);
  // The Q records belong to CCD; the closed-shell CID driver allocates S and P records in their
  // place.
  setvvooc(kQoooopq, no, no, 1);
  setvvooc(kQvovopp, no, nv, 1);
  setvvooc(kQvovop, no, nv, 1);
  setvvooc(kGvovopq, no, nv, 1);
  closed_blocks(ints, Ca, nc, no, n);
  const ClosedDoublesEnd end = closed_doubles({ints, Ca, ea, thr, nc, no, n, maxit, true});
  if (master && !end.converged) stop_at_limit("CCD", maxit, "iterations", "iterations", "scf");
  if (master) {
    *energy += end.E;
    std::printf(" Total Energy = %16.10lf\n", *energy);
  }
  // This list mirrors the setvvooc calls backwards, so a record added above needs its entry here
  // at the matching place.
  for (const char* r : {kGvovopq, kQvovop, kQvovopp, kQoooopq, kTvovopq, kRvvoopq, kRvovopq, kRoooopq}) disk_free(r);
  if (master) {
    disk_free(kQvvpp);
    disk_free(kQoopp);
  }
}

}  // namespace

void ECCDI(const char* ints, const char* Ca, const char* Cb, const char* ea, const char* eb, double* energy,
           double thr, int nc, int noa, int nob, int n, int restricted, int maxit) {
  if (restricted != 0 && noa != nob)
    stopf(" theory CCD_OLD needs a closed-shell or unrestricted reference, not a restricted open shell\n");
  // Core orbitals are in neither the occupied nor the virtual count: n = 13, nc = 1, noa = 4
  // leaves nva = 8.
  const int nva = n - nc - noa, nvb = n - nc - nob;
  if (master) {
    // The mixed-spin pairs count once here. With noa = 2, nva = 3, nob = 1, nvb = 4 the
    // unrestricted sum is 36 + 16 + 24 = 76.
    const int nt = restricted != 0 ? (nva * noa) * (nva * noa)
                                   : (nva * noa) * (nva * noa) + (nvb * nob) * (nvb * nob) + nva * noa * nvb * nob;
    std::printf("\n\n Coupled Cluster Equations with Double Substitutions:\n Nc= %2d, Noa= %2d, Nob= %2d, Nva= %3d, "
                "Nvb= %3d, NT= %d\n",
                nc, noa, nob, nva, nvb, nt);
    std::fflush(stdout);
  }
  run_timer(kTimerCC, '0');
  run_timer(kTimerCC, '-');
  // The check at the top ensures noa equals nob on this branch, so noa serves as the single
  // occupied count and the beta orbitals and energies are not passed on.
  if (restricted != 0)
    closed_shell(ints, Ca, ea, energy, thr, nc, noa, n, maxit);
  else
    unrestricted(ints, Ca, Cb, ea, eb, energy, thr, nc, noa, nob, n, maxit);
  run_timer(kTimerCC, '+');
  run_timer(kTimerCC, 'r');
}

}  // namespace qv
