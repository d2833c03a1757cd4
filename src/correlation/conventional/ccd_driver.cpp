// CCD on stored integrals: the (nn|n o) slices, the (aj|bi), (ab|ji) and
// (kj|li) blocks, then the doubles iteration of CID with the quadratic terms
// in the residual: on the closed shell that of closed_doubles.hpp (with
// DIIS), on an unrestricted reference the three-record form (pp, qq, pq with
// beta outer) without history. Records are freed in the reverse order of
// creation.
#include "correlation/conventional/ccd_driver.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/timer.hpp"
#include "correlation/conventional/amplitude_updates.hpp"
#include "correlation/conventional/ao_ladder.hpp"
#include "correlation/conventional/closed_doubles.hpp"
#include "correlation/conventional/doubles_integrals.hpp"
#include "correlation/conventional/doubles_records.hpp"
#include "correlation/conventional/doubles_timers.hpp"
#include "correlation/conventional/first_quarter.hpp"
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
constexpr char kTimerQ[] = "CC contributions";

void run_timer(const char* name, int op) { timer(name, op); }

// The residual G = R + Delta T + the linear terms + the quadratic terms,
// the three records at a time.
void open_residual(const char* ints, const char* Ca, const char* Cb, const char* ea, const char* eb, int nc, int noa,
                   int nob, int nva, int nvb, int n, bool first) {
  addvvoouI(kGvovopp, kGvovoqq, kGvovopq, kRvovopp, kRvovoqq, kRvovopq, 0.0, 1.0, noa, nob, nva, nvb);
  TvvoouI(kGvovopp, kGvovoqq, kGvovopq, kTvovopp, kTvovoqq, kTvovopq, 1.0, 1.0, ea, eb, nc, noa, nob, nva, nvb, 1);
  run_timer(kTimerOOOO, '-');
  TRoooouI(kGvovopp, kGvovoqq, kGvovopq, kTvovopp, kTvovoqq, kTvovopq, kRoooopp, kRooooqq, kRoooopq, noa, nob, nva,
           nvb);
  run_timer(kTimerOOOO, '+');
  if (first) run_timer(kTimerOOOO, 'r');
  run_timer(kTimerVVOO, '-');
  TRvvoouI(kGvovopp, kGvovoqq, kGvovopq, kTvovopp, kTvovoqq, kTvovopq, kRvvoopp, kRvvooqq, kRvvoopq, kRvvooqp,
           kRvovopq, noa, nob, nva, nvb);
  run_timer(kTimerVVOO, '+');
  if (first) run_timer(kTimerVVOO, 'r');
  run_timer(kTimerVVVV, '-');
  TRnnnnuI(kGvovopp, kGvovoqq, kGvovopq, kTvovopp, kTvovoqq, kTvovopq, ints, Ca, Cb, kAnonopp, kAnonoqq, kAnonopq,
           kDnn, kFnn, nc, noa, nob, nva, nvb, n);
  run_timer(kTimerVVVV, '+');
  if (first) run_timer(kTimerVVVV, 'r');
  run_timer(kTimerQ, '-');
  QoooouI(kQoooopp, kQooooqq, kQoooopq, kRvovopp, kRvovoqq, kRvovopq, kTvovopp, kTvovoqq, kTvovopq, noa, nob, nva,
          nvb);
  QvvoouI(kQvovopp, kQvovoqq, kQvovopq, kQvovoqp, kQvovop, kQvovoq, kRvovopp, kRvovoqq, kRvovopq, kTvovopp, kTvovoqq,
          kTvovopq, noa, nob, nva, nvb);
  TQoooouI(kGvovopp, kGvovoqq, kGvovopq, kTvovopp, kTvovoqq, kTvovopq, kQoooopp, kQooooqq, kQoooopq, noa, nob, nva,
           nvb);
  TQvvoouI(kGvovopp, kGvovoqq, kGvovopq, kTvovopp, kTvovoqq, kTvovopq, kQvovopp, kQvovoqq, kQvovopq, kQvovoqp,
           kQvovop, kQvovoq, noa, nob, nva, nvb);
  run_timer(kTimerQ, '+');
  if (first) run_timer(kTimerQ, 'r');
}

void unrestricted(const char* ints, const char* Ca, const char* Cb, const char* ea, const char* eb, double* energy,
                  double thr, int nc, int noa, int nob, int n, int maxit) {
  const int nva = n - nc - noa, nvb = n - nc - nob;
  run_timer(kTimerNNNJ, '0');
  run_timer(kTimerNNNJ, '-');
  RnnnoI(kRnnnop, ints, Ca, n, nc, noa);
  RnnnoI(kRnnnoq, ints, Cb, n, nc, nob);
  run_timer(kTimerNNNJ, '+');
  run_timer(kTimerNNNJ, 'r');
  run_timer(kTimerAIBJ, '0');
  run_timer(kTimerAIBJ, '-');
  RvvoouI(kRoooopp, kRooooqq, kRoooopq, kRvovopp, kRvovoqq, kRvovopq, kRvvoopp, kRvvooqq, kRvvoopq, kRvvooqp, kRnnnop,
          kRnnnoq, Ca, Cb, n, nc, noa, nob, nva, nvb);
  run_timer(kTimerAIBJ, '+');
  run_timer(kTimerAIBJ, 'r');
  for (const char* t : {kTimerOOOO, kTimerVVOO, kTimerVVVV, kTimerQ}) run_timer(t, '0');
  TvvoouI(kTvovopp, kTvovoqq, kTvovopq, kRvovopp, kRvovoqq, kRvovopq, 0.0, -1.0, ea, eb, nc, noa, nob, nva, nvb, -1);
  // Products by parts: same-spin alpha, same-spin beta, opposite spin.
  auto dots = [&](const char* xp, const char* xq, const char* xm, const char* yp, const char* yq, const char* ym,
                  double p[3]) { mulvvoouI(xp, xq, xm, yp, yq, ym, &p[0], &p[1], &p[2], noa, nob, nva, nvb); };
  double Ep[3] = {}, Np[3] = {};
  dots(kRvovopp, kRvovoqq, kRvovopq, kTvovopp, kTvovoqq, kTvovopq, Ep);
  dots(kTvovopp, kTvovoqq, kTvovopq, kTvovopp, kTvovoqq, kTvovopq, Np);
  if (master)
    std::printf(" E2aa = %12.8lf  T2aa = %10.8lf\n E2bb = %12.8lf  T2bb = %10.8lf\n E2ab = %12.8lf  T2ab = %10.8lf\n"
                " E2   = %12.8lf  T2   = %10.8lf\n",
                Ep[0], std::sqrt(Np[0]), Ep[1], std::sqrt(Np[1]), Ep[2], std::sqrt(Np[2]), Ep[0] + Ep[1] + Ep[2],
                std::sqrt(Np[0] + Np[1] + Np[2]));
  double E = 0.0;
  bool converged = false;
  for (int it = 0; it < maxit; ++it) {
    if (master) {
      std::printf(" Iteration %2d:\n", it);
      std::fflush(stdout);
    }
    open_residual(ints, Ca, Cb, ea, eb, nc, noa, nob, nva, nvb, n, it == 0);
    double Fp[3] = {}, Gp[3] = {};
    dots(kTvovopp, kTvovoqq, kTvovopq, kTvovopp, kTvovoqq, kTvovopq, Np);
    dots(kRvovopp, kRvovoqq, kRvovopq, kTvovopp, kTvovoqq, kTvovopq, Ep);
    dots(kGvovopp, kGvovoqq, kGvovopq, kTvovopp, kTvovoqq, kTvovopq, Fp);
    const double N = Np[0] + Np[1] + Np[2];
    if (master) E = (Ep[0] + Ep[1] + Ep[2] + Fp[0] + Fp[1] + Fp[2]) / (1 + N);
    addvvoouI(kGvovopp, kGvovoqq, kGvovopq, kTvovopp, kTvovoqq, kTvovopq, 1.0, -E, noa, nob, nva, nvb);
    dots(kGvovopp, kGvovoqq, kGvovopq, kGvovopp, kGvovoqq, kGvovopq, Gp);
    int flag = 0;
    if (master) {
      const double r = std::sqrt(Gp[0] + Gp[1] + Gp[2]);
      std::printf(" Eaa = %12.8lf Taa = %12.8lf Gaa = %12.8lf\n Ebb = %12.8lf Tbb = %12.8lf Gbb = %12.8lf\n"
                  " Eab = %12.8lf Tab = %12.8lf Gab = %12.8lf\n E   = %12.8lf T   = %12.8lf G   = %12.8lf\n",
                  Ep[0], std::sqrt(Np[0]), std::sqrt(Gp[0]), Ep[1], std::sqrt(Np[1]), std::sqrt(Gp[1]), Ep[2],
                  std::sqrt(Np[2]), std::sqrt(Gp[2]), E, std::sqrt(N), r);
      std::fflush(stdout);
      flag = r <= thr ? 1 : 0;
    }
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    converged = flag != 0;
    if (converged || it == maxit - 1) break;
    TvvoouI(kTvovopp, kTvovoqq, kTvovopq, kGvovopp, kGvovoqq, kGvovopq, 1.0, -1.0, ea, eb, nc, noa, nob, nva, nvb, -1);
  }
  if (master) {
    if (!converged) std::printf(" CCD did not converge in %d iterations; the last energy stands\n", maxit);
    *energy += E;
    std::printf(" Total Energy = %16.10lf\n", *energy);
  }
  for (const char* t : {kTimerOOOO, kTimerVVOO, kTimerVVVV, kTimerQ}) run_timer(t, 'r');
  for (const char* r : {kQvovoq, kQvovop, kQvovoqp, kQvovopq, kQvovoqq, kQvovopp, kQoooopq, kQooooqq, kQoooopp,
                        kGvovopq, kGvovoqq, kGvovopp, kTvovopq, kTvovoqq, kTvovopp, kRvvoopq, kRvvooqq, kRvvooqp,
                        kRvvoopp, kRvovopq, kRvovoqq, kRvovopp, kRoooopq, kRooooqq, kRoooopp, kRnnnoq, kRnnnop})
    disk_free(r);
}

void closed_shell(const char* ints, const char* Ca, const char* ea, double* energy, double thr, int nc, int no, int n,
                  int maxit) {
  const int nv = n - nc - no;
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
  closed_blocks(ints, Ca, nc, no, n);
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
}

}  // namespace

void ECCDI(const char* ints, const char* Ca, const char* Cb, const char* ea, const char* eb, double* energy,
           double thr, int nc, int noa, int nob, int n, int restricted, int maxit) {
  if (restricted != 0 && noa != nob)
    stopf(" theory CCD_OLD needs a closed-shell or unrestricted reference, not a restricted open shell\n");
  const int nva = n - nc - noa, nvb = n - nc - nob;
  if (master) {
    const int nt = restricted != 0 ? (nva * noa) * (nva * noa)
                                   : (nva * noa) * (nva * noa) + (nvb * nob) * (nvb * nob) + nva * noa * nvb * nob;
    std::printf("\n\n Coupled Cluster Equations with Double Substitutions:\n Nc= %2d, Noa= %2d, Nob= %2d, Nva= %3d, "
                "Nvb= %3d, NT= %d\n",
                nc, noa, nob, nva, nvb, nt);
    std::fflush(stdout);
  }
  run_timer(kTimerCC, '0');
  run_timer(kTimerCC, '-');
  if (restricted != 0)
    closed_shell(ints, Ca, ea, energy, thr, nc, noa, n, maxit);
  else
    unrestricted(ints, Ca, Cb, ea, eb, energy, thr, nc, noa, nob, n, maxit);
  run_timer(kTimerCC, '+');
  run_timer(kTimerCC, 'r');
}

}  // namespace qv
