// OMP2 and OCID on stored integrals (optimised_virtuals.hpp). The occupied
// orbitals never change, so their transformations run once; everything over
// v is made again in every cycle. The orbital Newton equations
//   H x = -g,  g = C_u^T (Y_v + 2 F C_v D_vv),
// are solved in a subspace of at most 32 trial vectors, each product one
// back-transformation of the first-order orbitals through the stored density
// blocks (YR1vvooc, for CID also YR1vvvvc). When the preconditioned gradient
// is already below the solver's threshold it hands back no trial vector and
// writes no step: that cycle then rotates nothing. Records are created in
// the order of records.hpp and freed in reverse; the Newton records live for
// one cycle on the master.
#include "correlation/conventional/optimised_virtuals.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/conventional/amplitude_updates.hpp"
#include "correlation/conventional/closed_doubles.hpp"
#include "correlation/conventional/density_back_transform.hpp"
#include "correlation/conventional/doubles_integrals.hpp"
#include "correlation/conventional/doubles_records.hpp"
#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/records.hpp"
#include "correlation/conventional/ring_terms.hpp"
#include "correlation/conventional/second_quarter.hpp"
#include "correlation/conventional/split_pair_energy.hpp"
#include "correlation/conventional/virtual_rotations.hpp"
#include "correlation/kernels/linear_subspace.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using namespace conv_rec;

constexpr char kTimerOVS[] = "Optimized Virtual Space";
constexpr char kTimerCI[] = "Configuration Interaction";
constexpr char kTimerNNNO[] = "integral transformation (nn|no)";
constexpr char kTimerNONO[] = "integral transformation (no|no)";
constexpr char kTimerNNNV[] = "integral transformation (nn|nv)";
constexpr char kTimerNVNV[] = "integral transformation (nv|nv)";
constexpr char kTimerVOVO[] = "integral transformation (vo|vo)";
constexpr char kTimerVVVV[] = "integral transformation (vv|vv)";
constexpr char kTimerLinear[] = "Linear Equations";

constexpr double kStepLimit = 0.5;  // |x| of one Newton step
constexpr int kSubspace = 32;       // trial vectors of one step (one slot more for the last new one)
// Room for 32 x 32 and for 32 doubles, so both sizes have to follow kSubspace when it changes.
constexpr int kSubspaceBytes = 8192, kSubspaceRhsBytes = 256;

void run_timer(const char* name, int op) { timer(name, op); }
void timed_start(const char* name) {
  run_timer(name, '0');
  run_timer(name, '-');
}
void timed_end(const char* name, bool report = true) {
  run_timer(name, '+');
  if (report) run_timer(name, 'r');
}

void header(const char* title, int nc, int noa, int nob, int nva, int nvb) {
  if (!master) return;
  std::printf("\n\n %s\n Nc= %2d, Noa= %2d, Nob= %2d, Nva= %3d, Nvb= %3d, NT= %d\n", title, nc, noa, nob, nva, nvb,
              (noa * nva) * (noa * nva));
  std::fflush(stdout);
}

// In a closed shell the beta-beta pair equals the alpha-alpha one, so the bb line repeats the aa
// values and the totals count them twice. Naa and Nab are squared norms: 0.01 and 0.02 give sqrt(2
// * 0.01 + 0.02) = 0.2.
void second_order_block(double Eaa, double Eab, double Naa, double Nab) {
  std::printf(" E2aa = %12.8lf  T2aa = %10.8lf\n E2bb = %12.8lf  T2bb = %10.8lf\n E2ab = %12.8lf  T2ab = %10.8lf\n"
              " E2   = %12.8lf  T2   = %10.8lf\n",
              Eaa, std::sqrt(Naa), Eaa, std::sqrt(Naa), Eab, std::sqrt(Nab), 2 * Eaa + Eab, std::sqrt(2 * Naa + Nab));
}

// The value counts on the master alone and every rank returns the master's answer. Ranks that took
// different branches would no longer meet in the collective calls that follow.
int broadcast_flag(bool value) {
  int flag = master && value ? 1 : 0;
  mpi_message(&flag, 1, kMsgInt32, 0, 'b');
  return flag;
}

// Orbitals are ordered core, correlated occupied, v, u. With n = 24, nc = 1, noa = 4 and nva = 10,
// no is 5 and nu is 9, so a rotation has 9 * 10 = 90 elements.
struct Space {
  const char *Ca, *ea, *Fa, *Da;
  int nc, noa, nva, n;
  int no() const { return nc + noa; }
  int nu() const { return n - nc - noa - nva; }
};

// The Newton step of one cycle on the master's "Ynop" and "Da": gradient
// norm g, step norm x; the step is left in "Xuv" and *stepped says whether
// there is one. vvvv: CID's (vv|vv) density joins the Hessian products.
struct NewtonEnd {
  double g, x;
  bool stepped;
};

// Needs kYnop, Da and the back-transformed density blocks of the current cycle. Its records stay
// allocated and its timer keeps running, so that the caller can still read kXuv; pair each call
// with free_newton.
NewtonEnd newton_step(const Space& s, double tau, bool vvvv) {
  const int no = s.no(), nu = s.nu(), nva = s.nva, n = s.n;
  // With nu = 0 the rotation is empty; the minimum of one element keeps the records from having
  // zero size.
  const int64_t len = int64_t{nu} * nva, vec = 8 * std::max<int64_t>(len, 1);
  timed_start(kTimerLinear);
  if (master) {
    disk_alloc(kOciXY, kSubspaceBytes);
    disk_alloc(kOciXG, kSubspaceRhsBytes);
    disk_alloc(kGuv, vec);
    disk_alloc(kXuv, vec);
    disk_alloc(kAuv, vec);
    disk_alloc(kY1uv, (kSubspace + 1) * vec);
    disk_alloc(kX1uv, (kSubspace + 1) * vec);
    disk_alloc(kC1p, 8 * int64_t{n} * n);
    disk_alloc(kY1p, 8 * int64_t{n} * n);
  }
  double g = 0.0, x = 0.0, r = 0.0, R = kStepLimit;
  ociGuv(kGuv, kYnop, s.Ca, s.Da, s.Fa, &g, no, nva, n);
  ociAuv(kAuv, s.ea, s.Da, no, nva, n);
  int nsub = 0, nnew = 0;
  LinEq1(kXuv, kGuv, kX1uv, kY1uv, kAuv, kOciXY, kOciXG, &x, &r, &tau, &R, &nsub, &nnew, 1, static_cast<int>(len));
  // Taken before the loop because nnew also drops to 0 once the solver has converged, when a step
  // does exist.
  const bool stepped = nnew > 0;
  // Each pass turns the newest trial vector into first-order orbitals (kC1p), back-transforms
  // these through the stored densities to kY1p and forms the Hessian product in kY1uv. LinEq1 then
  // solves in the enlarged subspace; the loop ends when it adds no vector or 32 are reached,
  // whatever the residual r is then.
  while (nnew > 0 && nsub < kSubspace) {
    ociX1uv(kX1uv, kC1p, s.Ca, nsub, no, nva, n);
    YR1vvooc(kPvovopq, vvvv ? kPvvoopq : nullptr, kRnonopq, vvvv ? kRnnoopq : nullptr, kC1p, kY1p, n, s.nc, s.noa,
             nva);
    if (vvvv) YR1vvvvc(kPvvvvpq, kRnvnvpq, kRnnvvpq, kC1p, kY1p, n, no, nva);
    ociG1uv(kY1uv, kYnop, kY1p, s.Ca, kC1p, s.Da, s.Fa, nsub, no, nva, n);
    LinEq1(kXuv, kGuv, kX1uv, kY1uv, kAuv, kOciXY, kOciXG, &x, &r, &tau, &R, &nsub, &nnew, 1, static_cast<int>(len));
    if (master) {
      std::printf(" subspace %2d: g = %11.8lf, x = %11.8lf\n", nsub, r, x);
      std::fflush(stdout);
    }
  }
  // OCID compares x with its restart limit, so a cycle without a step has to report zero length.
  if (!stepped) x = 0.0;
  return {g, x, stepped};
}

// Call it after ociXuv, which reads kXuv. Every rank has to call it, since it also ends the timer
// that newton_step started on all of them.
void free_newton() {
  if (master)
    for (const char* r : {kY1p, kC1p, kX1uv, kY1uv, kAuv, kXuv, kGuv, kOciXG, kOciXY}) disk_free(r);
  timed_end(kTimerLinear);
}

// The first cycle that meets the threshold is not announced, because one more cycle still
// recomputes energy and gradient and has to meet it as well.
void cycle_line(int c, const NewtonEnd& step, bool converged, bool final) {
  if (!master) return;
  std::printf(" Cycle    %2d: g = %11.8lf, x = %11.8lf\n", c, step.g, step.x);
  if (converged && final) std::printf(" converged!\n");
  std::fflush(stdout);
}

void unconverged_line(const char* method, bool converged, int cycles) {
  if (master && !converged) stop_at_limit(method, cycles, "cycles", nullptr, nullptr);
}

}  // namespace

// Each cycle goes from semicanonical orbitals to (vo|vo) integrals, amplitudes, energy, densities
// and gradient, and ends with the rotation of v against u from which the next cycle starts.
void EOMP2(const char* ints, const char* Fa, const char*, const char* Ca, const char*, const char* ea, double thr,
           const char*, const char* Da, const char*, const char*, const char*, double* energy, int nc, int noa,
           int nob, int nact, int n, int restricted, int) {
  if (restricted == 0 || noa != nob)
    stopf(" theory OMP2 needs a closed-shell restricted reference, not %d and %d occupied orbitals\n", noa, nob);
  const Space s{Ca, ea, Fa, Da, nc, noa, nact - nc - noa, n};
  const int nva = s.nva, no = s.no();
  if (nva < 1 || s.nu() < 0) stopf(" theory OMP2: the optimised virtual space holds %d orbitals\n", nva);
  header("Second-Order Correlation Energy with Optimized Virtual Space:", nc, noa, nob, nva, nact - nc - nob);
  // Kept apart so that each cycle replaces the correlation energy in *energy instead of adding to
  // it.
  const double E0 = master ? *energy : 0.0;
  timed_start(kTimerOVS);
  if (master) disk_alloc(kYnop, 8 * int64_t{n} * n);
  for (const char* r : {kRvovopq, kTvovopq, kGvovopq, kPvovopq}) setvvooc(r, noa, nva, 1);
  timed_start(kTimerNNNO);
  RnnnoI(kRnnnop, ints, Ca, n, nc, noa);
  timed_end(kTimerNNNO);
  timed_start(kTimerNONO);
  RnnooI(kRnonopq, nullptr, kRnnnop, Ca, n, nc, noa);
  timed_end(kTimerNONO);

  constexpr int kCycles = 32;
  bool final = false, converged = false;
  for (int c = 0; c < kCycles; ++c) {
    ociCnv(Ca, ea, Fa, no, nva, n, 0);
    timed_start(kTimerVOVO);
    Rvvooc(kRvovopq, nullptr, nullptr, kRnonopq, nullptr, Ca, n, nc, noa, nva);
    timed_end(kTimerVOVO, c > 0);
    Tvvooc(kTvovopq, kRvovopq, ea, nc, noa, nva, 0.0, -1.0, -1);
    double Eaa = 0, Eab = 0, Naa = 0, Nab = 0;
    mulvvooc(kRvovopq, kTvovopq, &Eaa, &Eab, 0, 0, noa, nva);
    mulvvooc(kTvovopq, kTvovopq, &Naa, &Nab, 0, 0, noa, nva);
    if (master) {
      second_order_block(Eaa, Eab, Naa, Nab);
      // Weight of the reference in the normalised wave function: a squared norm of 0.04 gives
      // sqrt(1 / 1.04) = 0.980581. It is printed only and does not scale the energy.
      std::printf(" T0  = %12.8lf\n", std::sqrt(1.0 / (1.0 + 2 * Naa + Nab)));
      *energy = E0 + 2 * Eaa + Eab;
      std::printf(" Total Energy = %16.10lf\n", *energy);
      std::fflush(stdout);
    }
    DTvvooc(kTvovopq, kTvovopq, Da, nc, noa, nva);
    addvvooc(kPvovopq, kTvovopq, 0, 0, noa, nva, 0.0, 2.0, 1);
    // Besides back-transforming the density block, this supplies kYnop, from which newton_step
    // forms the gradient, so it has to come first.
    Pvvooc(kPvovopq, nullptr, nullptr, kPnonopq, nullptr, kRnonopq, nullptr, Ca, kYnop, n, nc, noa, nva);
    const NewtonEnd step = newton_step(s, 0.01 * thr, false);
    converged = broadcast_flag(step.g <= thr) != 0;
    cycle_line(c, step, converged, final);
    // Without a step there is nothing in kXuv to apply, and free_newton deletes the record, hence
    // the test and the order. The final cycle skips the rotation so that orbitals, energy and
    // densities belong together.
    if (!final && step.stepped) ociXuv(kXuv, Ca, no, nva, n);
    free_newton();
    if (final) break;
    // A cycle that meets the threshold still rotates and marks the next one final: meeting it in
    // cycle 6 makes cycle 7 the last. Cycle 30 marks cycle 31 in any case, so even an unconverged
    // run ends without a rotation.
    final = broadcast_flag(converged || c == kCycles - 2) != 0;
  }
  unconverged_line("OMP2", converged, kCycles);

  double Evv = 0, Evu = 0, Euu = 0;
  // Splits the pair energy over all n - no virtual orbitals by whether both, one or neither lies
  // in v. The split is printed; *energy keeps the value of the final cycle.
  E2nnooc(kRnonopq, Ca, ea, &Evv, &Evu, &Euu, n, nc, noa, n - no, nva);
  if (master) {
    std::printf("  E2vv = %12.8lf\n  E2vu = %12.8lf\n  E2uu = %12.8lf\n  E2   = %12.8lf\n", Evv, Evu, Euu,
                Evv + Evu + Euu);
    std::fflush(stdout);
  }
  for (const char* r : {kPnonopq, kRnonopq, kRnnnop, kPvovopq, kGvovopq, kTvovopq, kRvovopq}) disk_free(r);
  if (master) disk_free(kYnop);
  timed_end(kTimerOVS);
}

// Follows the cycle of EOMP2, but solves iteratively for the amplitudes, which needs the (nv|nv)
// and (vv|vv) integrals too, remade in each cycle because v has turned. The amplitudes carry over
// to the next cycle unless restart is set.
void EOCID(const char* ints, const char* Fa, const char*, const char* Ca, const char*, const char* ea, double thr,
           const char*, const char* Da, const char*, const char*, const char*, double* energy, int nc, int noa,
           int nob, int nact, int n, int restricted, int maxit) {
  if (restricted == 0 || noa != nob)
    stopf(" theory OCID needs a closed-shell restricted reference, not %d and %d occupied orbitals\n", noa, nob);
  if (maxit < 1) stopf(" theory OCID: the iteration limit %d must be at least 1\n", maxit);
  const Space s{Ca, ea, Fa, Da, nc, noa, nact - nc - noa, n};
  const int nva = s.nva, no = s.no();
  if (nva < 1 || s.nu() < 0) stopf(" theory OCID: the optimised virtual space holds %d orbitals\n", nva);
  header("Configuration Interaction with Double Substitutions:", nc, noa, nob, nva, nact - nc - nob);
  const double E0 = master ? *energy : 0.0;
  timed_start(kTimerCI);
  if (master) disk_alloc(kYnop, 8 * int64_t{n} * n);
  setvvooc(kRoooopq, noa, noa, 1);
  setvvooc(kRvovopq, noa, nva, 1);
  setvvooc(kRvvoopq, noa, nva, 1);
  setvvooc(kRvvvvpq, nva, nva, 1);
  for (const char* r : {kTvovopq, kGvovopq, kSvovopq}) setvvooc(r, noa, nva, 1);
  setvvooc(kPoooopq, noa, noa, 1);
  setvvooc(kPvovopq, noa, nva, 1);
  setvvooc(kPvvoopq, noa, nva, 1);
  setvvooc(kPvvvvpq, nva, nva, 1);
  // The occupied orbitals stay: their slices are made once.
  timed_start(kTimerNNNO);
  RnnnoI(kRnnnop, ints, Ca, n, nc, noa);
  timed_end(kTimerNNNO);

  // The Newton steps hold the amplitudes fixed, so the gradient falls
  // linearly (about a factor 2 a cycle on water): 16 cycles did not reach 1e-10.
  constexpr int kCycles = 40;
  bool final = false, restart = true, converged = false, ci_converged = true;
  for (int c = 0; c < kCycles; ++c) {
    // The last argument is 0 exactly when the amplitudes are about to start over and 1 when those
    // of the previous cycle are kept.
    ociCnv(Ca, ea, Fa, no, nva, n, restart ? 0 : 1);
    timed_start(kTimerNNNV);
    // The routine used for the occupied orbitals serves for v through its offset and count: with
    // no = 5 and nva = 10 it covers orbitals 5 to 14, counted from zero.
    RnnnoI(kRnnnvp, ints, Ca, n, no, nva);
    timed_end(kTimerNNNV);
    timed_start(kTimerNONO);
    RnnooI(kRnonopq, kRnnoopq, kRnnnop, Ca, n, nc, noa);
    timed_end(kTimerNONO);
    timed_start(kTimerNVNV);
    RnnooI(kRnvnvpq, kRnnvvpq, kRnnnvp, Ca, n, no, nva);
    timed_end(kTimerNVNV);
    timed_start(kTimerVOVO);
    Rvvooc(kRvovopq, kRvvoopq, kRoooopq, kRnonopq, kRnnoopq, Ca, n, nc, noa, nva);
    timed_end(kTimerVOVO);
    timed_start(kTimerVVVV);
    Rvvvvc(kRvvvvpq, kRnvnvpq, Ca, n, no, nva);
    timed_end(kTimerVVVV);

    ClosedDoubles run{ints, Ca, ea, thr, nc, noa, n, maxit, false};
    run.nv = nva;
    run.vvvv = kRvvvvpq;
    run.first_order = restart;
    run.pass_label = " iteration";
    const ClosedDoublesEnd end = closed_doubles(run);
    ci_converged = end.converged;
    // Squared weight of the reference, handed on to the density blocks: N = 0.04 gives w =
    // 0.961538.
    const double w = 1.0 / (1.0 + end.N);
    if (master && !end.converged) stop_at_limit("CID", maxit, "iterations", "iterations", "scf");
    if (master) {
      std::printf(" T0  = %12.8lf\n", std::sqrt(w));
      *energy = E0 + end.E;
      std::printf(" Total Energy = %16.10lf\n", *energy);
      std::fflush(stdout);
    }
    closed_density_blocks(Ca, Da, w, nc, noa, nva, n);
    TPvvvvc(kSvovopq, kTvovopq, kPvvvvpq, noa, nva);
    // kPvvvvpq has to be filled before it is back-transformed. The result enters the Hessian
    // products and kYnop the gradient, so both calls precede newton_step.
    Pvvvvc(kPvvvvpq, kPnvnvpq, kRnvnvpq, Ca, kYnop, n, no, nva);

    // A step solved only to thr would leave a gradient of about thr: the
    // test below could then be met by chance alone (as OMP2 does).
    const NewtonEnd step = newton_step(s, 0.01 * thr, true);
    converged = broadcast_flag(step.g < thr) != 0;
    cycle_line(c, step, converged, final);
    if (!final && step.stepped) ociXuv(kXuv, Ca, no, nva, n);
    free_newton();
    if (final) break;
    final = broadcast_flag(converged || c == kCycles - 2) != 0;
    // Uses the new value of final, so it comes after it. The final cycle and any cycle after a
    // step of 0.25 * 0.5 = 0.125 or more start the amplitudes afresh: x = 0.2 restarts, x = 0.05
    // goes on from the present ones.
    restart = broadcast_flag(final || step.x >= 0.25 * kStepLimit) != 0;
  }
  unconverged_line("OCID", converged && ci_converged, kCycles);

  for (const char* r : {kPnvnvpq, kPnnoopq, kPnonopq, kRnnvvpq, kRnvnvpq, kRnnoopq, kRnonopq, kRnnnvp, kRnnnop})
    disk_free(r);
  for (const char* r : {kPvvvvpq, kPvvoopq, kPvovopq, kPoooopq, kSvovopq, kGvovopq, kTvovopq, kRvvvvpq, kRvvoopq,
                        kRvovopq, kRoooopq})
    disk_free(r);
  if (master) disk_free(kYnop);
  timed_end(kTimerCI);
}

}  // namespace qv
