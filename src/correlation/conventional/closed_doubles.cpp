// The closed-shell doubles iteration of CID and CCD on stored integrals:
// first-order amplitudes, then passes of the residual G = R + (H - E0) T
// from the diagonal, ladder and ring terms (CCD: and the quadratic terms),
// the Rayleigh quotient E = (<T|G> + <T|R>) / (1 + <T|T>), the eigenvalue
// residual G - E T, DIIS over the last four passes and the update
// T <- T - G / Delta. Scalars are formed on the master; the kernels
// broadcast them. At a fixed point of the CCD residual E = <R|T>, the
// energy shift cancelling the E_c T of the quadratic terms.
#include "correlation/conventional/closed_doubles.hpp"

#include <cmath>
#include <cstdio>

#include "correlation/conventional/amplitude_updates.hpp"
#include "correlation/conventional/ao_ladder.hpp"
#include "correlation/conventional/density_back_transform.hpp"
#include "correlation/conventional/doubles_integrals.hpp"
#include "correlation/conventional/doubles_records.hpp"
#include "correlation/conventional/doubles_timers.hpp"
#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/hole_ladder.hpp"
#include "correlation/conventional/quadratic_terms.hpp"
#include "correlation/conventional/records.hpp"
#include "correlation/conventional/ring_terms.hpp"
#include "correlation/conventional/second_quarter.hpp"
#include "numlib/numerics/diis.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using namespace conv_rec;
using namespace conv_timers;

constexpr char kTimerCC[] = "CC contributions";
// Depth of the DIIS history: it sizes the slots of kTpqK and kGpqK, the packed matrix B (4 * 5 / 2
// = 10 elements) and the coefficient array, so all follow from this one number.
constexpr int kDiis = 4;

void run_timer(const char* name, int op) { timer(name, op); }

}  // namespace

// Run before closed_doubles, which reads the three blocks left here: kRvovopq, kRvvoopq and
// kRoooopq. Each transformation takes the records of the one before it, so the order is fixed, and
// the partly transformed records can go only after Rvvooc has used them.
void closed_blocks(const char* ints, const char* Ca, int nc, int no, int n) {
  const int nv = n - nc - no;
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
  disk_free(kRnnoopq);
  disk_free(kRnonopq);
  disk_free(kRnnnop);
}

// E and N are formed on the master and stay 0.0 on the other processes; converged is the same on
// all of them. With maxit of zero or less no pass runs and the result is zero energy, zero norm,
// not converged.
ClosedDoublesEnd closed_doubles(const ClosedDoubles& run) {
  const char *ints = run.ints, *Ca = run.Ca, *ea = run.ea;
  const double thr = run.thr;
  const int nc = run.nc, no = run.no, n = run.n, maxit = run.maxit, nv = run.nv > 0 ? run.nv : n - nc - no;
  for (const char* t : {kTimerOOOO, kTimerVVOO, kTimerVVVV}) run_timer(t, '0');
  if (run.quadratic) run_timer(kTimerCC, '0');
  double Eaa = 0, Eab = 0, Naa = 0, Nab = 0;
  // T = -R / Delta: the factor 0.0 drops the old content, and the last argument is the power of
  // Delta. Without first_order the iteration starts from whatever kTvovopq already holds, so the
  // caller must have filled it.
  if (run.first_order) {
    Tvvooc(kTvovopq, kRvovopq, ea, nc, no, nv, 0.0, -1.0, -1);
    mulvvooc(kRvovopq, kTvovopq, &Eaa, &Eab, 0, 0, no, nv);
    mulvvooc(kTvovopq, kTvovopq, &Naa, &Nab, 0, 0, no, nv);
  }
  if (master && run.first_order)
    std::printf(" E2aa = %12.8lf  T2aa = %10.8lf\n E2bb = %12.8lf  T2bb = %10.8lf\n E2ab = %12.8lf  T2ab = %10.8lf\n"
                " E2   = %12.8lf  T2   = %10.8lf\n",
                Eaa, std::sqrt(Naa), Eaa, std::sqrt(Naa), Eab, std::sqrt(Nab), 2 * Eaa + Eab,
                std::sqrt(2 * Naa + Nab));
  setvvooc(kTpqK, no, nv, kDiis);
  setvvooc(kGpqK, no, nv, kDiis);
  int K = 0, s = 0;
  double B[kDiis * (kDiis + 1) / 2] = {}, c[kDiis] = {};
  double E = 0.0, N = 0.0;
  bool converged = false;
  for (int it = 0; it < maxit; ++it) {
    if (master) {
      std::printf("%s %2d:\n", run.pass_label, it);
      std::fflush(stdout);
    }
    // The factor 0.0 restarts G from R in each pass; the next call adds Delta T, and the kernels
    // after it accumulate onto that.
    addvvooc(kGvovopq, kRvovopq, 0, 0, no, nv, 0.0, 1.0, 0);
    Tvvooc(kGvovopq, kTvovopq, ea, nc, no, nv, 1.0, 1.0, 1);
    run_timer(kTimerOOOO, '-');
    TRooooc(kGvovopq, kTvovopq, kRoooopq, no, nv);
    run_timer(kTimerOOOO, '+');
    if (it == 0) run_timer(kTimerOOOO, 'r');
    run_timer(kTimerVVOO, '-');
    TRvvooc(kGvovopq, kTvovopq, kRvvoopq, kRvovopq, no, nv);
    run_timer(kTimerVVOO, '+');
    if (it == 0) run_timer(kTimerVVOO, 'r');
    run_timer(kTimerVVVV, '-');
    // With a stored vvvv block the ladder is contracted directly; a null name takes the route
    // through the integrals and the orbitals instead.
    if (run.vvvv != nullptr)
      TRvvvvc(kGvovopq, kTvovopq, run.vvvv, no, nv);
    else
      TRnnnnc(kGvovopq, kTvovopq, ints, Ca, kAnn, kDnn, kFnn, nc, no, nv, n);
    // Placed after the linear terms and before the quadratic ones, which therefore enter G without
    // passing through this step.
    symvvooc(kGvovopq, no, nv);
    run_timer(kTimerVVVV, '+');
    if (it == 0) run_timer(kTimerVVVV, 'r');
    if (run.quadratic) {
      run_timer(kTimerCC, '-');
      // The Q intermediates depend on the current T, so they are rebuilt in each pass before the
      // two contractions that use them.
      Qooooc(kQoooopq, kRvovopq, kTvovopq, no, nv);
      Qvvooc(kRvovopq, kTvovopq, kQvovopp, kQvovop, kQoopp, kQvvpp, no, nv);
      TQooooc(kGvovopq, kTvovopq, kQoooopq, no, nv);
      TQvvooc(kGvovopq, kTvovopq, kQvovopp, kQvovop, kQoopp, kQvvpp, no, nv);
      run_timer(kTimerCC, '+');
      if (it == 0) run_timer(kTimerCC, 'r');
    }
    double Faa = 0, Fab = 0, Gaa = 0, Gab = 0;
    mulvvooc(kTvovopq, kTvovopq, &Naa, &Nab, 0, 0, no, nv);
    mulvvooc(kRvovopq, kTvovopq, &Eaa, &Eab, 0, 0, no, nv);
    mulvvooc(kGvovopq, kTvovopq, &Faa, &Fab, 0, 0, no, nv);
    if (master) {
      // The beta-beta part equals the alpha-alpha one in a closed shell, hence the factor 2. With
      // Naa = 0.01 and Nab = 0.08, N = 0.10; if <T|G> = -0.10 and <T|R> = -0.20, E = -0.30 / 1.10
      // = -0.2727.
      N = 2 * Naa + Nab;
      E = (2 * Faa + Fab + 2 * Eaa + Eab) / (1 + N);
    }
    // G becomes the residual only here; the overlap <T|G> above needs it before E T is taken out.
    addvvooc(kGvovopq, kTvovopq, 0, 0, no, nv, 1.0, -E, 0);
    mulvvooc(kGvovopq, kGvovopq, &Gaa, &Gab, 0, 0, no, nv);
    int flag = 0;
    if (master) {
      const double g = std::sqrt(2 * Gaa + Gab);
      std::printf(" Eaa = %12.8lf Taa = %12.8lf Gaa = %12.8lf\n Ebb = %12.8lf Tbb = %12.8lf Gbb = %12.8lf\n"
                  " Eab = %12.8lf Tab = %12.8lf Gab = %12.8lf\n E   = %12.8lf T   = %12.8lf G   = %12.8lf\n",
                  Eaa, std::sqrt(Naa), std::sqrt(Gaa), Eaa, std::sqrt(Naa), std::sqrt(Gaa), Eab, std::sqrt(Nab),
                  std::sqrt(Gab), E, std::sqrt(N), g);
      std::fflush(stdout);
      flag = g <= thr ? 1 : 0;
    }
    // The master alone knows the residual norm, so its decision is broadcast: all processes must
    // leave the loop in the same pass, or their collective calls would no longer match.
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    converged = flag != 0;
    // Leaving before the extrapolation and update keeps kTvovopq as the amplitudes that E, N and
    // the printed residual belong to.
    if (converged || it == maxit - 1) break;
    addvvooc(kTpqK, kTvovopq, s, 0, no, nv, 0.0, 1.0, 0);
    addvvooc(kGpqK, kGvovopq, s, 0, no, nv, 0.0, 1.0, 0);
    K = K + 1 < kDiis ? K + 1 : kDiis;
    // Only the row and column of the replaced slot s change; the other overlaps stay from earlier
    // passes. B is a packed lower triangle: s = 1 and k = 3 give r = 3, col = 1, element 3 * 4 / 2
    // + 1 = 7.
    for (int k = 0; k < K; ++k) {
      double p = 0, q = 0;
      mulvvooc(kGpqK, kGpqK, &p, &q, k, s, no, nv);
      const int r = k > s ? k : s, col = k < s ? k : s;
      B[r * (r + 1) / 2 + col] = 2 * p + q;
    }
    if (master) {
      diiseq(B, c, K);
      std::printf(" diis:");
      // Prints the coefficients from the newest vector to the oldest: for s = 1 and K = 4 the
      // slots come as 1, 0, 3, 2.
      for (int k = s; k >= 0; --k) std::printf(" %9.5lf", c[k]);
      for (int k = K - 1; k > s; --k) std::printf(" %9.5lf", c[k]);
      std::printf("\n");
    }
    // The first term overwrites and the rest add. T and G take the same coefficients, so the
    // update below pairs the mixed amplitudes with their own mixed residual.
    for (int k = 0; k < K; ++k) {
      addvvooc(kTvovopq, kTpqK, 0, k, no, nv, k == 0 ? 0.0 : 1.0, c[k], 0);
      addvvooc(kGvovopq, kGpqK, 0, k, no, nv, k == 0 ? 0.0 : 1.0, c[k], 0);
    }
    // The slots form a ring, so once four are filled the next pass overwrites the oldest.
    s = s + 1 == kDiis ? 0 : s + 1;
    Tvvooc(kTvovopq, kGvovopq, ea, nc, no, nv, 1.0, -1.0, -1);
  }
  for (const char* t : {kTimerOOOO, kTimerVVOO, kTimerVVVV}) run_timer(t, 'r');
  if (run.quadratic) run_timer(kTimerCC, 'r');
  disk_free(kGpqK);
  disk_free(kTpqK);
  return {E, N, converged};
}

// Needs the final amplitudes in kTvovopq. S starts as w T and is handed on with Da before the P
// blocks are formed from it; the closing call takes all three P blocks, so it must come last.
void closed_density_blocks(const char* Ca, const char* Da, double w, int nc, int no, int nv, int n) {
  addvvooc(kSvovopq, kTvovopq, 0, 0, no, nv, 0.0, w, 0);
  DTvvooc(kSvovopq, kTvovopq, Da, nc, no, nv);
  TPooooc(kSvovopq, kTvovopq, kPoooopq, no, nv);
  addvvooc(kPvovopq, kSvovopq, 0, 0, no, nv, 0.0, 2.0, 1);
  // Both factors are zero, which clears the block before TPvvooc receives it.
  addvvooc(kPvvoopq, kPvvoopq, 0, 0, no, nv, 0.0, 0.0, 0);
  TPvvooc(kSvovopq, kTvovopq, kPvvoopq, kPvovopq, no, nv);
  Pvvooc(kPvovopq, kPvvoopq, kPoooopq, kPnonopq, kPnnoopq, kRnonopq, kRnnoopq, Ca, kYnop, n, nc, no, nv);
}

}  // namespace qv
