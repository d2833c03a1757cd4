// The unrestricted doubles iteration of CID and CCD on stored integrals
// (open_doubles.hpp), three records at a time. Scalars are formed on the
// master; the kernels broadcast them. DIIS over the last four passes before
// each update, as on a closed shell: the plain update alone falls by about
// a third a pass on a radical (NH2 in 6-31G: 50 passes to 1e-10).
#include "correlation/conventional/open_doubles.hpp"

#include <cmath>
#include <cstdio>

#include "correlation/conventional/amplitude_updates.hpp"
#include "correlation/conventional/ao_ladder.hpp"
#include "correlation/conventional/doubles_integrals.hpp"
#include "correlation/conventional/doubles_records.hpp"
#include "correlation/conventional/doubles_timers.hpp"
#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/hole_ladder.hpp"
#include "correlation/conventional/quadratic_terms.hpp"
#include "correlation/conventional/records.hpp"
#include "correlation/conventional/ring_terms.hpp"
#include "numlib/numerics/diis.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using namespace conv_rec;
using namespace conv_timers;

constexpr char kTimerQ[] = "CC contributions";
// Length of the DIIS history: it sizes the record histories, the coefficients c and the packed
// matrix B, so all of them change together.
constexpr int kDiis = 4;

void run_timer(const char* name, int op) { timer(name, op); }

// Products by parts: same-spin alpha, same-spin beta, opposite spin.
void dots(const char* xp, const char* xq, const char* xm, const char* yp, const char* yq, const char* ym, double p[3],
          int noa, int nob, int nva, int nvb) {
  // The three parts are stored apart because they are printed apart; a full product or squared
  // norm is p[0] + p[1] + p[2].
  mulvvoouI(xp, xq, xm, yp, yq, ym, &p[0], &p[1], &p[2], noa, nob, nva, nvb);
}

// Builds G = R + D T + (integrals times T), with D the orbital-energy differences, plus the terms
// quadratic in T for CCD. The energy shift -E T is left to the caller, which needs the unshifted G
// to form E. With first set, each timer is also reported after this pass.
void residual(const OpenDoubles& r, int nva, int nvb, bool first) {
  const int nc = r.nc, noa = r.noa, nob = r.nob, n = r.n;
  // The factor 0.0 discards the G of the previous pass, so this must be the first term; all later
  // ones add to it.
  addvvoouI(kGvovopp, kGvovoqq, kGvovopq, kRvovopp, kRvovoqq, kRvovopq, 0.0, 1.0, noa, nob, nva, nvb);
  // The last argument 1 multiplies by D, where -1 in the updates divides by it. On the first pass
  // T = -R/D, so this term cancels the R just copied and G keeps only the terms below.
  TvvoouI(kGvovopp, kGvovoqq, kGvovopq, kTvovopp, kTvovoqq, kTvovopq, 1.0, 1.0, r.ea, r.eb, nc, noa, nob, nva, nvb, 1);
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
  // The all-virtual term works from the stored integrals and the orbital coefficients, so
  // open_blocks needs no record with four virtual indices.
  TRnnnnuI(kGvovopp, kGvovoqq, kGvovopq, kTvovopp, kTvovoqq, kTvovopq, r.ints, r.Ca, r.Cb, kAnonopp, kAnonoqq,
           kAnonopq, kDnn, kFnn, nc, noa, nob, nva, nvb, n);
  run_timer(kTimerVVVV, '+');
  if (first) run_timer(kTimerVVVV, 'r');
  // CID is linear in T and ends here.
  if (!r.quadratic) return;
  run_timer(kTimerQ, '-');
  // The Q records are products of R with the current T, so they are rebuilt on every pass, and
  // both must be ready before the two TQ calls multiply them by T again.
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

}  // namespace

// Must run before open_doubles, which reads the R blocks made here. The kRnnno records are an
// intermediate of both spins; they stay on disk until free_open_blocks.
void open_blocks(const char* ints, const char* Ca, const char* Cb, int nc, int noa, int nob, int n) {
  // The virtual counts differ by spin: n = 13, nc = 1, noa = 4, nob = 3 give nva = 8 and nvb = 9.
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
}

// Counterpart of open_blocks; call it once no further open_doubles run needs the blocks.
void free_open_blocks() {
  for (const char* r : {kRvvoopq, kRvvooqq, kRvvooqp, kRvvoopp, kRvovopq, kRvovoqq, kRvovopp, kRoooopq, kRooooqq,
                        kRoooopp, kRnnnoq, kRnnnop})
    disk_free(r);
}

// Each pass forms G from T, takes the energy from both, shifts G into the residual, tests its
// norm, then extrapolates and updates T. E and N are formed on the master and stay zero elsewhere;
// converged agrees on all processes.
OpenDoublesEnd open_doubles(const OpenDoubles& run) {
  const int nc = run.nc, noa = run.noa, nob = run.nob, n = run.n, nva = n - nc - noa, nvb = n - nc - nob;
  for (const char* t : {kTimerOOOO, kTimerVVOO, kTimerVVVV}) run_timer(t, '0');
  if (run.quadratic) run_timer(kTimerQ, '0');
  // Starting amplitudes T = -R/D, the first-order ones, so the product R T below is the MP2
  // energy.
  TvvoouI(kTvovopp, kTvovoqq, kTvovopq, kRvovopp, kRvovoqq, kRvovopq, 0.0, -1.0, run.ea, run.eb, nc, noa, nob, nva,
          nvb, -1);
  double Ep[3] = {}, Np[3] = {};
  dots(kRvovopp, kRvovoqq, kRvovopq, kTvovopp, kTvovoqq, kTvovopq, Ep, noa, nob, nva, nvb);
  dots(kTvovopp, kTvovoqq, kTvovopq, kTvovopp, kTvovoqq, kTvovopq, Np, noa, nob, nva, nvb);
  if (master)
    std::printf(" E2aa = %12.8lf  T2aa = %10.8lf\n E2bb = %12.8lf  T2bb = %10.8lf\n E2ab = %12.8lf  T2ab = %10.8lf\n"
                " E2   = %12.8lf  T2   = %10.8lf\n",
                Ep[0], std::sqrt(Np[0]), Ep[1], std::sqrt(Np[1]), Ep[2], std::sqrt(Np[2]), Ep[0] + Ep[1] + Ep[2],
                std::sqrt(Np[0] + Np[1] + Np[2]));
  setvvoouI(kTppK, kTqqK, kTpqK, noa, nob, nva, nvb, kDiis);
  setvvoouI(kGppK, kGqqK, kGpqK, noa, nob, nva, nvb, kDiis);
  // K counts the filled history slots and s is the slot to write next.
  int K = 0, s = 0;
  double B[kDiis * (kDiis + 1) / 2] = {}, c[kDiis] = {};
  double E = 0.0, N = 0.0;
  bool converged = false;
  for (int it = 0; it < run.maxit; ++it) {
    if (master) {
      std::printf(" Iteration %2d:\n", it);
      std::fflush(stdout);
    }
    residual(run, nva, nvb, it == 0);
    double Fp[3] = {}, Gp[3] = {};
    dots(kTvovopp, kTvovoqq, kTvovopq, kTvovopp, kTvovoqq, kTvovopq, Np, noa, nob, nva, nvb);
    dots(kRvovopp, kRvovoqq, kRvovopq, kTvovopp, kTvovoqq, kTvovopq, Ep, noa, nob, nva, nvb);
    dots(kGvovopp, kGvovoqq, kGvovopq, kTvovopp, kTvovoqq, kTvovopq, Fp, noa, nob, nva, nvb);
    if (master) {
      N = Np[0] + Np[1] + Np[2];
      // At convergence G = E T, so G T = E N and the quotient reduces to E = R T. For example R T
      // = -0.2, N = 0.05 and G T = -0.01 give -0.21 / 1.05 = -0.2. G must still be unshifted here.
      E = (Ep[0] + Ep[1] + Ep[2] + Fp[0] + Fp[1] + Fp[2]) / (1 + N);
    }
    // From here on G is the residual, whose norm decides convergence and which DIIS stores.
    addvvoouI(kGvovopp, kGvovoqq, kGvovopq, kTvovopp, kTvovoqq, kTvovopq, 1.0, -E, noa, nob, nva, nvb);
    dots(kGvovopp, kGvovoqq, kGvovopq, kGvovopp, kGvovoqq, kGvovopq, Gp, noa, nob, nva, nvb);
    int flag = 0;
    if (master) {
      const double r = std::sqrt(Gp[0] + Gp[1] + Gp[2]);
      std::printf(" Eaa = %12.8lf Taa = %12.8lf Gaa = %12.8lf\n Ebb = %12.8lf Tbb = %12.8lf Gbb = %12.8lf\n"
                  " Eab = %12.8lf Tab = %12.8lf Gab = %12.8lf\n E   = %12.8lf T   = %12.8lf G   = %12.8lf\n",
                  Ep[0], std::sqrt(Np[0]), std::sqrt(Gp[0]), Ep[1], std::sqrt(Np[1]), std::sqrt(Gp[1]), Ep[2],
                  std::sqrt(Np[2]), std::sqrt(Gp[2]), E, std::sqrt(N), r);
      std::fflush(stdout);
      // A NaN norm compares false, so such a run goes on to maxit and returns converged = false.
      flag = r <= run.thr ? 1 : 0;
    }
    // The norm is known on the master alone; without this broadcast the processes could leave the
    // loop at different passes and the collective calls would no longer match.
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    converged = flag != 0;
    // The last allowed pass also stops before the update, so the returned E and N belong to
    // amplitudes whose residual was evaluated.
    if (converged || it == run.maxit - 1) break;
    addvvoouI(kTppK, kTqqK, kTpqK, kTvovopp, kTvovoqq, kTvovopq, 0.0, 1.0, noa, nob, nva, nvb, s, 0);
    addvvoouI(kGppK, kGqqK, kGpqK, kGvovopp, kGvovoqq, kGvovopq, 0.0, 1.0, noa, nob, nva, nvb, s, 0);
    K = K + 1 < kDiis ? K + 1 : kDiis;
    // Only the products with the new slot s are recomputed; the other entries of B still describe
    // unchanged slots.
    for (int k = 0; k < K; ++k) {
      double b[3] = {};
      mulvvoouI(kGppK, kGqqK, kGpqK, kGppK, kGqqK, kGpqK, &b[0], &b[1], &b[2], noa, nob, nva, nvb, k, s);
      // Packed lower triangle, larger index first: k = 1 and s = 3 go to 3 * 4 / 2 + 1 = 7, and
      // the last entry is 9 of the 10 held.
      const int row = k > s ? k : s, col = k < s ? k : s;
      B[row * (row + 1) / 2 + col] = b[0] + b[1] + b[2];
    }
    if (master) {
      diiseq(B, c, K);
      diispr(c, s, K);
    }
    for (int k = 0; k < K; ++k) {
      // The factor 0.0 at k = 0 overwrites the current record, later slots add to it. T and G take
      // the same coefficients so that the update below pairs an extrapolated T with its own
      // residual.
      addvvoouI(kTvovopp, kTvovoqq, kTvovopq, kTppK, kTqqK, kTpqK, k == 0 ? 0.0 : 1.0, c[k], noa, nob, nva, nvb, 0, k);
      addvvoouI(kGvovopp, kGvovoqq, kGvovopq, kGppK, kGqqK, kGpqK, k == 0 ? 0.0 : 1.0, c[k], noa, nob, nva, nvb, 0, k);
    }
    // Slots are used as a ring, 0, 1, 2, 3, 0, so the fifth stored pass replaces the oldest.
    s = s + 1 == kDiis ? 0 : s + 1;
    // T becomes T - G/D. Done after the extrapolation, it brings in a direction that the stored
    // amplitudes alone do not span.
    TvvoouI(kTvovopp, kTvovoqq, kTvovopq, kGvovopp, kGvovoqq, kGvovopq, 1.0, -1.0, run.ea, run.eb, nc, noa, nob, nva,
            nvb, -1);
  }
  for (const char* t : {kTimerOOOO, kTimerVVOO, kTimerVVVV}) run_timer(t, 'r');
  // The Q records exist only for a quadratic run, so they are freed under the same test.
  if (run.quadratic) {
    run_timer(kTimerQ, 'r');
    for (const char* r : {kQvovoq, kQvovop, kQvovoqp, kQvovopq, kQvovoqq, kQvovopp, kQoooopq, kQooooqq, kQoooopp})
      disk_free(r);
  }
  // Made in the order amplitudes, histories, residuals (at the first pass).
  for (const char* r : {kGvovopq, kGvovoqq, kGvovopp, kGpqK, kGqqK, kGppK, kTpqK, kTqqK, kTppK, kTvovopq, kTvovoqq,
                        kTvovopp})
    disk_free(r);
  return {E, N, converged};
}

}  // namespace qv
