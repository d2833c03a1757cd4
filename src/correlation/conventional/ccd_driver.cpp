// CCD on stored integrals, closed shell: the (nn|n o) slices, the (aj|bi),
// (ab|ji) and (kj|li) blocks, then the doubles iteration of CID with the
// quadratic terms in the residual (closed_doubles.hpp). Records are freed
// in the reverse order of creation.
#include "correlation/conventional/ccd_driver.hpp"

#include <cstdint>
#include <cstdio>

#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/timer.hpp"
#include "correlation/conventional/closed_doubles.hpp"
#include "correlation/conventional/doubles_integrals.hpp"
#include "correlation/conventional/doubles_records.hpp"
#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/records.hpp"
#include "correlation/conventional/second_quarter.hpp"

namespace qv {

namespace {

using namespace conv_rec;

constexpr char kTimerCC[] = "Coupled Cluster Equations";
constexpr char kTimerNNNJ[] = "integral transformation (nn|nj)";
constexpr char kTimerAIBJ[] = "integral transformation (ai|bj)";

void run_timer(const char* name, int op) { timer(name, op); }

}  // namespace

void ECCDI(const char* ints, const char* Ca, const char* ea, double* energy, double thr, int nc, int no, int n,
           int maxit) {
  const int nv = n - nc - no;
  if (master) {
    std::printf("\n\n Coupled Cluster Equations with Double Substitutions:\n Nc= %2d, Noa= %2d, Nob= %2d, Nva= %3d, "
                "Nvb= %3d, NT= %d\n",
                nc, no, no, nv, nv, (nv * no) * (nv * no));
    std::fflush(stdout);
  }
  run_timer(kTimerCC, '0');
  run_timer(kTimerCC, '-');
  if (master) {
    disk_alloc(kQoopp, 8 * int64_t{no} * no);
    disk_alloc(kQvvpp, 8 * int64_t{nv} * nv);
  }
  setvvooc(kRoooopq, no, no, 1);
  setvvooc(kRvovopq, no, nv, 1);
  setvvooc(kRvvoopq, no, nv, 1);
  setvvooc(kTvovopq, no, nv, 1);
  setvvooc(kQoooopq, no, no, 1);
  setvvooc(kQvovopp, no, nv, 1);
  setvvooc(kQvovop, no, nv, 1);
  setvvooc(kGvovopq, no, nv, 1);
  run_timer(kTimerNNNJ, '0');
  run_timer(kTimerNNNJ, '-');
  RnnnoI(kRnnnop, ints, Ca, n, nc, no);
  run_timer(kTimerNNNJ, '+');
  run_timer(kTimerNNNJ, 'r');
  run_timer(kTimerAIBJ, '0');
  run_timer(kTimerAIBJ, '-');
  RnnooI(kRnonopq, kRnnoopq, kRnnnop, Ca, n, nc, no);
  Rvvooc(kRvovopq, kRvvoopq, kRoooopq, kRnonopq, kRnnoopq, Ca, n, nc, no, nv);
  run_timer(kTimerAIBJ, '+');
  run_timer(kTimerAIBJ, 'r');
  // The half-transformed records were made after the blocks: free them now.
  disk_free(kRnnoopq);
  disk_free(kRnonopq);
  disk_free(kRnnnop);
  const ClosedDoublesEnd end = closed_doubles({ints, Ca, ea, thr, nc, no, n, maxit, true});
  if (master) {
    if (!end.converged) std::printf(" CCD did not converge in %d iterations; the last energy stands\n", maxit);
    *energy += end.E;
    std::printf(" Total Energy = %16.10lf\n", *energy);
  }
  for (const char* r : {kGvovopq, kQvovop, kQvovopp, kQoooopq, kTvovopq, kRvvoopq, kRvovopq, kRoooopq}) disk_free(r);
  if (master) {
    disk_free(kQvvpp);
    disk_free(kQoopp);
  }
  run_timer(kTimerCC, '+');
  run_timer(kTimerCC, 'r');
}

}  // namespace qv
