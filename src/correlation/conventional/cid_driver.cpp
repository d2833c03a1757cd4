// CID on stored integrals: the (nn|n o) slices, then the (aj|bi), (ab|ji)
// and (kj|li) blocks; first-order amplitudes; passes of residual
// G = R + (H - E0) T from the ladder, ring and diagonal terms, the Rayleigh
// quotient E = (<T|G> + <T|R>) / (1 + <T|T>), the eigenvalue residual
// G - E T and the update T <- T - G / Delta, on the closed shell with DIIS
// over the last four passes; on an unrestricted reference the iteration of
// open_doubles.hpp (three records, no history), shared with CCD.
// Scalars are formed on the master; the kernels broadcast them. Records are
// freed in the reverse order of creation.
#include "correlation/conventional/cid_driver.hpp"

#include <cmath>
#include <cstdio>

#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "correlation/conventional/ao_ladder.hpp"
#include "correlation/conventional/amplitude_updates.hpp"
#include "correlation/conventional/closed_doubles.hpp"
#include "correlation/conventional/density_back_transform.hpp"
#include "correlation/conventional/doubles_integrals.hpp"
#include "correlation/conventional/doubles_records.hpp"
#include "correlation/conventional/doubles_timers.hpp"
#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/open_doubles.hpp"
#include "correlation/conventional/hole_ladder.hpp"
#include "correlation/conventional/records.hpp"
#include "correlation/conventional/relaxed_density.hpp"
#include "correlation/conventional/ring_terms.hpp"
#include "correlation/conventional/second_quarter.hpp"
#include "correlation/kernels/separable_density.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

using namespace conv_rec;
using namespace conv_timers;

constexpr char kTimerCI[] = "Configuration Interaction";
constexpr char kTimerResponse[] = "Response Contributions";

void run_timer(const char* name, int op) { timer(name, op); }

void closing_lines(bool converged, int maxit, double N, double E, double* energy) {
  if (!master) return;
  if (!converged) stop_at_limit("CID", maxit, "iterations", "iterations", "scf");
  const double w = 1.0 / (1.0 + N);
  std::printf(" T0  = %12.8lf\n", std::sqrt(w));
  *energy += E;
  std::printf(" Total Energy = %16.10lf\n", *energy);
}

// The closed-shell response part: S = w T, the doubles density, the
// two-particle density blocks and the orbital Lagrangian, the orbital
// response (DMP2I: relaxed D, energy-weighted W), and the two-particle
// density written over the integral record for the gradient. The
// half-transformed slices are made again here rather than held through the
// iterations. w is the master's 1 / (1 + <T|T>).
void response(const char* ints, const char* Ca, const char* ea, const char* Da, double thr, const char* D,
              const char* W, double w, int nc, int no, int n) {
  const int nv = n - nc - no;
  RnnnoI(kRnnnop, ints, Ca, n, nc, no);
  RnnooI(kRnonopq, kRnnoopq, kRnnnop, Ca, n, nc, no);
  closed_density_blocks(Ca, Da, w, nc, no, nv, n);
  YRnnnoc(kPnonopq, kPnnoopq, kRnnnop, kYnop, n, nc, no);
  YRnnnnc(kSvovopq, kTvovopq, ints, Ca, kYnop, kAnn, kDnn, kFnn, nc, no, nv, n);
  run_timer(kTimerResponse, '0');
  run_timer(kTimerResponse, '-');
  DMP2I(kD0p, kD0p, Da, Da, D, kWoop, thr, kWoop, W, kYnop, kYnop, Ca, Ca, ea, ea, ints, nc, no, no, n, 1);
  run_timer(kTimerResponse, '+');
  run_timer(kTimerResponse, 'r');
  Pnnooc(kPnonopq, kPnnoopq, kRnnnop, Ca, n, nc, no);
  DJKrI(ints, kD0p, Da, n);
  PnnnoI(kRnnnop, ints, Ca, n, nc, no);
  TPnnnnc(kSvovopq, kTvovopq, ints, Ca, kAnn, kDnn, nc, no, nv, n);
  for (const char* r : {kPnnoopq, kPnonopq, kRnnoopq, kRnonopq, kRnnnop}) disk_free(r);
}

void closed_shell(const char* ints, const char* Ca, const char* ea, const char* Da, double thr, const char* D,
                  const char* W, double* energy, int nc, int no, int n, int maxit) {
  const int nv = n - nc - no;
  const int64_t np = packed_size(n);
  if (master) {
    disk_alloc(kYnop, 8 * int64_t{n} * n);
    disk_alloc(kWoop, 8 * np);
    disk_alloc(kD0p, 8 * np);
  }
  setvvooc(kRoooopq, no, no, 1);
  setvvooc(kRvovopq, no, nv, 1);
  setvvooc(kRvvoopq, no, nv, 1);
  setvvooc(kTvovopq, no, nv, 1);
  setvvooc(kGvovopq, no, nv, 1);
  setvvooc(kSvovopq, no, nv, 1);
  setvvooc(kPoooopq, no, no, 1);
  setvvooc(kPvovopq, no, nv, 1);
  setvvooc(kPvvoopq, no, nv, 1);
  // The response part makes the half-transformed slices again.
  closed_blocks(ints, Ca, nc, no, n);
  const ClosedDoublesEnd end = closed_doubles({ints, Ca, ea, thr, nc, no, n, maxit, false});
  closing_lines(end.converged, maxit, end.N, end.E, energy);
  response(ints, Ca, ea, Da, thr, D, W, 1.0 / (1.0 + end.N), nc, no, n);
  for (const char* r : {kPvvoopq, kPvovopq, kPoooopq, kSvovopq, kGvovopq, kTvovopq, kRvvoopq, kRvovopq, kRoooopq})
    disk_free(r);
  if (master) {
    disk_free(kD0p);
    disk_free(kWoop);
    disk_free(kYnop);
  }
}

void unrestricted(const char* ints, const char* Ca, const char* Cb, const char* ea, const char* eb, double thr,
                  double* energy, int nc, int noa, int nob, int n, int maxit) {
  open_blocks(ints, Ca, Cb, nc, noa, nob, n);
  const OpenDoublesEnd end = open_doubles({ints, Ca, Cb, ea, eb, thr, nc, noa, nob, n, maxit, false});
  closing_lines(end.converged, maxit, end.N, end.E, energy);
  free_open_blocks();
}

}  // namespace

void ECIDI(const char* ints, const char* Ca, const char* Cb, const char* ea, const char* eb, const char* Da, double thr,
           const char* D, const char* W, double* energy, int nc, int noa, int nob, int n, int restricted, int maxit) {
  if (restricted != 0 && noa != nob)
    stopf(" theory CID_OLD needs a closed-shell or unrestricted reference, not a restricted open shell\n");
  const int nva = n - nc - noa, nvb = n - nc - nob;
  if (master) {
    const int nt = restricted != 0 ? (noa * nva) * (noa * nva)
                                   : (noa * nva) * (noa * nva) + (nob * nvb) * (nob * nvb) + 2 * noa * nob * nva * nvb;
    std::printf("\n\n Configuration Interaction with Double Substitutions:\n Nc= %2d, Noa= %2d, Nob= %2d, Nva= %3d, "
                "Nvb= %3d, NT= %d\n",
                nc, noa, nob, nva, nvb, nt);
    std::fflush(stdout);
  }
  run_timer(kTimerCI, '0');
  run_timer(kTimerCI, '-');
  if (restricted != 0)
    closed_shell(ints, Ca, ea, Da, thr, D, W, energy, nc, noa, n, maxit);
  else
    unrestricted(ints, Ca, Cb, ea, eb, thr, energy, nc, noa, nob, n, maxit);
  run_timer(kTimerCI, '+');
  run_timer(kTimerCI, 'r');
}

}  // namespace qv
