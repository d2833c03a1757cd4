// CASSCF for one state or a weighted average of states, on stored integrals:
// in every iteration the CI of the active space in the current orbitals,
// the orbital gradient and a diagonal preconditioner, and a Newton step in a
// growing subspace (at most 48 vectors, step length at most 0.125) whose
// Hessian products come from the response terms; the orbitals are made
// canonical after each step. A converged run does one more CI in the final
// orbitals, whose gradient must still be converged (a CI fallen to another
// root goes on iterating). An iteration limit reached before convergence says
// so in one line and gives no result; orbitals that broke the symmetry of the
// structure say so in another; a converged ground state at a saddle point
// (a negative lowest curvature) goes on downhill along the way down, and one
// still at a saddle after its second starts, or a singlet with a singly
// occupied active pair, or an Ms = 0 triplet, says so in a third; an
// open-shell average converges from the ROHF orbitals too, a closed-shell
// one from the initial guess too, the lower standing; an average whose
// steps go back and forth between two points takes every later step half
// as long; a ground state whose start is a saddle converges again from the
// start turned along its way down, and one whose steps passed near a saddle
// and left it, from that point turned; one excited state alone starts
// from the orbitals of the average of the states up to it and is followed
// by its CI vector, a step that crosses a lower root taken again shorter
// and a crossing that stays ending the run in one line; one state of the string CI converged to an Ms = 0 triplet goes
// again with the CI kept to the even spin-flip parity, and the lower
// solution stands; so does a converged ground state of one determinant
// with empty active orbitals, again from the pair natural orbitals of its
// occupied ones (pair_orbitals.cpp). The iterative complete-space CI
// solves for guard roots beside the states of an average. On the iterative
// CI routes a gradient that falls slowly has its Newton step stretched to
// the energy's minimum along it (stretch_step); one state's gradient that
// falls linearly has every later Newton step hold the CI's response. A
// ground state reached from a turn off a saddle whose curvature search ends
// on a flat mode is turned along it, as a shoulder.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "correlation/casscf/active_fock.hpp"
#include "correlation/casscf/canonical_densities.hpp"
#include "correlation/casscf/casscf.hpp"
#include "correlation/casscf/ci_step.hpp"
#include "correlation/casscf/records.hpp"
#include "correlation/casscf/pair_orbitals.hpp"
#include "correlation/casscf/response_terms.hpp"
#include "correlation/casscf/rotation_space.hpp"
#include "correlation/casscf/start_levels.hpp"
#include "correlation/casscf/state_following.hpp"
#include "correlation/casscf/state_spin.hpp"
#include "correlation/casscf/record_access.hpp"
#include "correlation/casscf/symmetry_report.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/fci/explicit_ci.hpp"
#include "correlation/fci/full_space_ci.hpp"
#include "correlation/kernels/linear_subspace.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/lowest_eigen.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "numlib/numerics/vector.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/record_arithmetic.hpp"

namespace qv {

using casscf::read_doubles;
using casscf::write_doubles;

namespace {
constexpr int kLargestSubspace = 48;
constexpr double kStepLimit = 0.125;
// One state's step limit doubles, up to kLargestStep, after a step at the
// limit whose energy change was more than kTrustGood of the Newton model's,
// and halves, down to kStepLimit, after one below kTrustPoor of it (the
// trust radius): twisted C2H4 cc-pVDZ, CAS(4,4), walked 20 steps of 0.125 down
// a slope the model held (56 iterations with its mirror rerun; 24 with it).
constexpr double kLargestStep = 0.5;
constexpr double kTrustGood = 0.75;
constexpr double kTrustPoor = 0.25;

// What the Newton subspace loop reads besides the records of rec::mc.
struct SubspaceInputs {
  const char* integrals;
  const char* Ca;
  const double* weights;
  int N, nc, no, na, nb, K, m, U, restricted, explicit_ci;
  int64_t nx;
  int nxs;
  // The string CI kept to the even spin-flip parity (null: either), and
  // iterations that print nothing.
  const CiFlip* even = nullptr;
  bool quiet = false;
  // The string CI's vectors relax in the Hessian products (the saddle check
  // of an average too large for the explicit CI).
  bool respond = false;
};

// The growing loop of the Newton subspace, from the state LinEq1 left in k, q,
// x and r: one Hessian product a pass until the solver stops or the subspace
// holds nxs vectors; returns the products formed.
int grow_subspace(const SubspaceInputs& s, double* threshold, const double* limit, int& k, int& q, double& x,
                  double& r) {
  using namespace rec::mc;
  int products = 0;
  while (q > 0 && k < s.nxs) {
    mcX1vo(kXK, kC1, s.Ca, k, s.N, s.nc, s.no, s.U);
    YCASSCF(s.integrals, s.Ca, kC1, kG1no, kH1oo, kR1oooo, kHoo, kRoooo, kD0oo, kP0oooo, kD1oo, kP1oooo, kFnnc, kF0nno,
            kF1nn, kFnn1, kD1nn, kRnnoo, kRnono, kRnooo, kR1nooo, kTCI, kECI, s.weights, s.N, s.nc, s.no, s.na, s.nb,
            s.K, s.m, -1, -1, s.restricted, s.explicit_ci, s.respond);
    mcG1vo(kYK, kXK, kG0no, kG1no, s.Ca, k, s.N, s.nc, s.no, s.U);
    LinEq1(kXvo, kGvo, kXK, kYK, kAvo, kXY, kXG, &x, &r, threshold, limit, &k, &q, 1, static_cast<int>(s.nx));
    ++products;
    if (master && !s.quiet) {
      std::printf(" subspace %2d: x = %10.8lf g = %10.8lf\n", k, x, r);
      std::fflush(stdout);
    }
  }
  return products;
}

// A full subspace starts again from its solution, "mc.Xvo" normalised as its one trial vector.
void restart_from_solution(const SubspaceInputs& s, int& k, int& q) {
  using namespace rec::mc;
  if (master) {
    std::vector<double> v = read_doubles(kXvo, 0, s.nx);
    const double norm = std::sqrt(dotseq(v.data(), v.data(), s.nx));
    for (double& t : v) t /= norm;
    write_doubles(kXK, 0, v);
    if (!s.quiet) {
      std::printf(" subspace restarted from its solution\n");
      std::fflush(stdout);
    }
  }
  k = 0;
  q = 1;
}

// The orbital Newton equations A x = -g in a growing subspace: each trial
// vector's Hessian product comes from the response terms, until the linear
// solver stops or the subspace holds nxs vectors; limit caps the step length
// (none when null). The solution is left in "mc.Xvo"; returns the subspace
// size. Below a gradient norm of kRestartGate a full subspace restarts from
// its solution, at most kNewtonRestarts times: at a solution that breaks the
// axial symmetry of a linear molecule (CO2 cc-pVDZ, CAS(6,6), from the start
// space that cuts the pi level) a rotation of nearly zero curvature keeps 48
// vectors from solving the equations, and the gradient fell by a factor
// 0.93 an iteration (115 iterations to 1e-6, no convergence to 1e-8 in
// 300); with the restarts by 0.5 (to 1e-6 in 17).
constexpr double kRestartGate = 1e-4;
constexpr int kNewtonRestarts = 4;
int newton_subspace(const SubspaceInputs& s, double* threshold, const double* limit) {
  using namespace rec::mc;
  int k = 0, q = 0;
  double x = 0, r = 0;
  LinEq1(kXvo, kGvo, kXK, kYK, kAvo, kXY, kXG, &x, &r, threshold, limit, &k, &q, 1, static_cast<int>(s.nx));
  grow_subspace(s, threshold, limit, k, q, x, r);
  int32_t tail = 0;
  if (master) {
    const std::vector<double> g = read_doubles(kGvo, 0, s.nx);
    tail = std::sqrt(dotseq(g.data(), g.data(), s.nx)) < kRestartGate ? 1 : 0;
  }
  mpi_message(&tail, 1, kMsgInt32, 0, 'b');
  for (int restart = 0; tail && q > 0 && k >= s.nxs && restart < kNewtonRestarts; ++restart) {
    restart_from_solution(s, k, q);
    grow_subspace(s, threshold, limit, k, q, x, r);
  }
  return k;
}

// The energy change the Newton model predicts for the step in "mc.Xvo",
// g.x + x.Ax / 2, from one more Hessian product (collective; the value and
// the step's length on the master).
double predicted_change(const SubspaceInputs& s, double* length) {
  using namespace rec::mc;
  std::vector<double> x;
  if (master) {
    x = read_doubles(kXvo, 0, s.nx);
    write_doubles(kXK, 0, x);
  }
  mcX1vo(kXK, kC1, s.Ca, 0, s.N, s.nc, s.no, s.U);
  YCASSCF(s.integrals, s.Ca, kC1, kG1no, kH1oo, kR1oooo, kHoo, kRoooo, kD0oo, kP0oooo, kD1oo, kP1oooo, kFnnc, kF0nno,
          kF1nn, kFnn1, kD1nn, kRnnoo, kRnono, kRnooo, kR1nooo, kTCI, kECI, s.weights, s.N, s.nc, s.no, s.na, s.nb,
          s.K, s.m, -1, -1, s.restricted, s.explicit_ci, s.respond);
  mcG1vo(kYK, kXK, kG0no, kG1no, s.Ca, 0, s.N, s.nc, s.no, s.U);
  if (!master) return 0.0;
  const std::vector<double> y = read_doubles(kYK, 0, s.nx), g = read_doubles(kGvo, 0, s.nx);
  *length = std::sqrt(dotseq(x.data(), x.data(), s.nx));
  return dotseq(g.data(), x.data(), s.nx) + 0.5 * dotseq(x.data(), y.data(), s.nx);
}

// The multipliers of a state of an average go straight into its gradient and
// its relaxed density: a residual of 2.6e-5 left at the cap of
// kLargestSubspace vectors put the gradient of HOF's third state 5e-6 off its
// differences. So this solve
// restarts, each time from its current solution as the one trial vector,
// until the residual is below kMultiplierResidual (or the orbitals' tighter
// threshold, down to kMultiplierFloor), at most kMultiplierRestarts times.
// A subspace that adds no vector above the threshold (HOF's at a residual of
// 5e-11, its preconditioned remainder below 1e-11) ends there when it is
// below kMultiplierResidual; what is left above that stops the run in one
// line.
constexpr double kMultiplierResidual = 1e-9;
constexpr double kMultiplierFloor = 1e-11;
constexpr int kMultiplierRestarts = 16;
// Nor do the products hold the state's own gradient g (the right-hand side)
// better than a part in about 1e7, however far the average converged
// (triplet twisted CF2=CH2 6-31G, CAS(6,6), two states at convergence=1e-10:
// the residual fell to 5.4e-9 beside |g| = 4.2e-2 in four restarts, then by
// a few per cent a restart, to 1.8e-9 at the last, the average's gradient
// 3.5e-11). A restart that does not halve the residual below
// kMultiplierAccuracy |g| ends the solve as well (the relaxed dipole 2e-8
// au from that of all 16 restarts, within 1e-7 of the energy's field
// differences).
constexpr double kMultiplierAccuracy = 1e-7;

// newton_subspace for the multipliers (no step limit), with the restarts;
// the solution in "mc.Xvo". reach: the norm of the average's own orbital
// gradient in these orbitals; the floor a stall ends at is the larger of it
// and kMultiplierAccuracy |g|.
void multiplier_subspace(const SubspaceInputs& s, double threshold, double reach, int state) {
  using namespace rec::mc;
  double tight = std::clamp(threshold, kMultiplierFloor, kMultiplierResidual);
  int k = 0, q = 0, products = 0;
  double x = 0, r = 0, best = 0;
  LinEq1(kXvo, kGvo, kXK, kYK, kAvo, kXY, kXG, &x, &r, &tight, nullptr, &k, &q, 1, static_cast<int>(s.nx));
  if (q == 0) {
    // A gradient below the threshold from the start: no multipliers.
    if (master) write_doubles(kXvo, 0, std::vector<double>(s.nx, 0.0));
    return;
  }
  double floor = 0;
  if (master) {
    const std::vector<double> g = read_doubles(kGvo, 0, s.nx);
    floor = std::max(reach, kMultiplierAccuracy * std::sqrt(dotseq(g.data(), g.data(), s.nx)));
  }
  mpi_message(&floor, 1, kMsgDouble, 0, 'b');
  for (int restart = 0;; ++restart) {
    products += grow_subspace(s, &tight, nullptr, k, q, x, r);
    double left = master ? r : 0.0;
    mpi_message(&left, 1, kMsgDouble, 0, 'b');
    if (left <= tight || (q == 0 && left <= kMultiplierResidual)) return;
    // The Hessian products hold only to the order of the average's own
    // gradient left (SO triplet in 6-31G, CAS(4,6), states 0 and 1: the
    // residual wanders between 1e-8 and 6e-8 beside a gradient norm of
    // 1.3e-7 at convergence=1e-7, 1.6e-7 beside 8.1e-7 at 1e-6, and falls
    // below 1e-10 at 1e-9): a restart that does not halve the residual,
    // below that norm, ends the solve as converged as the orbitals (the
    // relaxed dipole 5e-8 au from the energy's field differences).
    if (left <= floor && restart > 0 && left > 0.5 * best) return;
    best = restart == 0 ? left : std::min(best, left);
    // No vector above the threshold but the residual still above
    // kMultiplierResidual (water's averaged singlets in cc-pVDZ, 2.5e-9 at
    // 1e-9): a tenth of the threshold, down to kMultiplierFloor, and again.
    const bool tighter = q == 0 && tight > kMultiplierFloor;
    if (tighter) tight = std::max(0.1 * tight, kMultiplierFloor);
    if (restart == kMultiplierRestarts || (q == 0 && !tighter)) {
      if (left <= floor) return;
      stop_together(" CASSCF: the multipliers of state %d did not converge: residual %.2e above %.0e after %d"
                    " products\n", state, left, tight, products);
    }
    restart_from_solution(s, k, q);
  }
}
// Without an explicit CI matrix the Hessian products hold no CI relaxation,
// which softens some rotations (CH3F 6-31G, CAS(6,6), the ground state and
// the triplet E pair: each Newton step went 6% of the way along one, the
// gradient fell by a factor 0.944 per iteration; converged at iteration 186).
// Once the gradient, below kCrawlGate, falls by less than kCrawl per
// iteration kCrawlRun times in a row (and at each such iteration after
// that), the Newton step x is stretched to the minimum of the energy along
// it, where the gradient's component along x, linear in the length,
// vanishes: alpha = -g.x / ((g(x) - g).x), g(x) from one more CI in the
// orbitals turned by x; alpha between 1 and kStretch, the step at most
// kStepLimit long (converged at iteration 75 there).
constexpr double kCrawlGate = 1e-3;
constexpr double kCrawl = 0.8;
constexpr int kCrawlRun = 6;
constexpr double kStretch = 32.0;
// The string CI's ground state falls linearly where its Hessian products
// lack the CI's response: once the gradient, below kCrawlGate, falls by less
// than kLinear per iteration kCrawlRun times in a row, every later Newton
// step holds it (string_ci_response), and the fall is quadratic again.
constexpr double kLinear = 0.5;
// A rise of the energy below this, after a step with the response, is taken
// as rounding of a flat energy (it falls by about 1e-12 a step there).
constexpr double kRelaxRise = 1e-10;

// What the stretched step reads besides SubspaceInputs.
struct StretchInputs {
  const char* H;
  double Enuc, conv;
  const double* weights;  // the average's weights with its guard roots
  int m;                  // the states the CI solves for
};

// The stretch of the Newton step in "mc.Xvo" (collective). The orbitals,
// the Fock matrix the canonical orbitals come from, the gradient and the CI
// vectors the next CI starts from are put back as they were, so that only
// the step differs; the factor on the master (1 elsewhere). The string CI
// of the turned orbitals runs quiet.
double stretch_step(const SubspaceInputs& s, const StretchInputs& t, int64_t NT) {
  using namespace rec::mc;
  const int64_t NN = int64_t{s.N} * s.N, M = packed_size(s.N);
  std::vector<double> c, f, g, x, v, e;
  if (master) {
    c = read_doubles(s.Ca, 0, NN);
    f = read_doubles(kF0nno, 0, M);
    g = read_doubles(kGvo, 0, s.nx);
    x = read_doubles(kXvo, 0, s.nx);
    v = read_doubles(kTCI, 0, t.m * NT);
    e = read_doubles(kECI, 0, t.m);
  }
  mcXvo(kXvo, s.Ca, s.N, s.nc, s.no, s.U);
  GCASSCF(t.H, s.integrals, s.Ca, kG0no, kHoo, kRoooo, t.Enuc, 0.1 * t.conv, kD0oo, kP0oooo, kTCI, kECI, kFnnc,
          kF0nno, kDnnc, kRnnoo, kRnono, kRnooo, t.weights, s.N, s.nc, s.no, s.na, s.nb, s.K, t.m, -1, -1,
          s.restricted, s.explicit_ci, 1, s.restricted || s.quiet ? -1 : 0, 0, s.even);
  double gmax = 0, alpha = 1.0;
  mcGvo(kGvo, kG0no, s.Ca, &gmax, s.N, s.nc, s.no, s.U);
  if (!master) return alpha;
  const std::vector<double> g1 = read_doubles(kGvo, 0, s.nx);
  double gx = 0, hx = 0, big = 0;
  for (int64_t k = 0; k < s.nx; ++k) {
    gx += g[k] * x[k];
    hx += (g1[k] - g[k]) * x[k];
    big = std::max(big, std::fabs(x[k]));
  }
  if (hx > 0 && gx < 0) alpha = std::clamp(-gx / hx, 1.0, kStretch);
  if (alpha * big > kStepLimit) alpha = std::max(1.0, kStepLimit / big);
  for (double& v : x) v *= alpha;
  write_doubles(s.Ca, 0, c);
  write_doubles(kF0nno, 0, f);
  write_doubles(kGvo, 0, g);
  write_doubles(kXvo, 0, x);
  write_doubles(kTCI, 0, v);
  write_doubles(kECI, 0, e);
  return alpha;
}

// The angles a ground state at a saddle is turned by along its way down,
// the one of the lowest energy taken: at a weak curvature the fixed turn of
// an average left the steps to climb off the saddle for some iterations
// (AlF cc-pVDZ, CAS(6,6), curvature -0.00019: the gradient grew from 8e-6
// by 4 to 7 times an iteration). Mirror images of a symmetric saddle's way
// down tie: the earlier angle, the positive turn first, stands unless one
// is lower by kTie (relative).
constexpr double kDownhillAngles[] = {0.05, 0.1, 0.2, 0.4};
constexpr double kTie = 1e-12;

// Of the turns by kDownhillAngles (either sign) of the orbitals along way
// (every process), the one of the lowest energy of the CI in the turned
// orbitals (quiet); the signed angle, its energy in *E (master). The
// orbitals stand again as they were; the records of the CI do not (the
// iterations start afresh).
double downhill_angle(const std::vector<double>& way, const SubspaceInputs& s, const StretchInputs& t, double* E) {
  using namespace rec::mc;
  const int64_t NN = int64_t{s.N} * s.N;
  const std::vector<double> c = master ? read_doubles(s.Ca, 0, NN) : std::vector<double>{};
  double best = 0.0, Ebest = 0.0;
  bool any = false;
  for (const double angle : kDownhillAngles)
    for (const double sign : {1.0, -1.0}) {
      if (master) {
        std::vector<double> x = way;
        for (double& v : x) v *= sign * angle;
        write_doubles(kXvo, 0, x);
      }
      mcXvo(kXvo, s.Ca, s.N, s.nc, s.no, s.U);
      GCASSCF(t.H, s.integrals, s.Ca, kG0no, kHoo, kRoooo, t.Enuc, 0.1 * t.conv, kD0oo, kP0oooo, kTCI, kECI, kFnnc,
              kF0nno, kDnnc, kRnnoo, kRnono, kRnooo, t.weights, s.N, s.nc, s.no, s.na, s.nb, s.K, t.m, -1, -1,
              s.restricted, s.explicit_ci, 0, -1, 0, s.even);
      if (master) {
        const double Et = read_doubles(kECI, 0, 1)[0];
        if (!any || Et < Ebest - kTie * (1.0 + std::fabs(Ebest))) Ebest = Et, best = sign * angle, any = true;
        write_doubles(s.Ca, 0, c);
      }
    }
  mpi_message(&best, 1, kMsgDouble, 0, 'b');
  *E = Ebest;
  return best;
}

// The second start's turn: far above the rounding of sums over processes
// (1e-15), far below any threshold.
constexpr double kPush = 1e-8;
// A solution from the pair natural orbitals stands when it is this much
// (Eh) below the one-determinant point: far above the convergence's noise.
constexpr double kLower = 1e-8;
// The ratio of the active gap to the gap of the frontier orbitals outside
// it above which a converged ground state goes again from them swapped in.
constexpr double kFrontierGap = 2.0;
// A first gradient this small starts at a stationary point (ketene's RHF
// orbitals for CAS(2,2): 1.1e-4; most starts lie above 1e-2).
constexpr double kStartGate = 1e-3;
// A gradient below kPassGate that a later iteration's exceeds kPassRise
// times over: the steps passed near a stationary point and left it (C2H4+
// 6-31G, CAS(5,5), turned start: 3.3e-4 at a saddle of curvature -0.0099,
// 1.45e-3 two iterations on; thioketene 6-31G, CAS(6,6): 1.7e-5 at Psi4's
// end point, then 5.1e-4). Gate 1e-4 or rise 10 miss the first.
constexpr double kPassGate = 5e-4;
constexpr double kPassRise = 3.0;

// The point of the smallest gradient below kPassGate that a run's
// iterations met (its orbitals, energies and CI vector, master), and
// whether a later gradient rose kPassRise times above it.
struct PassedPoint {
  double g = 0.0;
  bool held = false, left = false;
  std::vector<double> c, e, v;
};

// One iteration's gradient gmax (every process) at the orbitals C, energies
// e and CI vector v (nv coefficients) of the records: the point p is held
// until the steps leave it. The master reads.
void watch_passed(PassedPoint& p, double gmax, const char* C, const char* e, const char* v, int N, int64_t nv) {
  if (p.left) return;
  if (p.held && gmax > kPassRise * p.g) {
    p.left = true;
    return;
  }
  if (gmax < kPassGate && (!p.held || gmax < p.g)) {
    p.held = true;
    p.g = gmax;
    if (master) {
      p.c = read_doubles(C, 0, int64_t{N} * N);
      p.e = read_doubles(e, 0, N);
      p.v = read_doubles(v, 0, nv);
    }
  }
}

// At a structure of higher symmetry than its state (an average of states
// whose energy has a cusp there) the symmetric orbitals may be a saddle whose
// way down the rounding of the sums over the processes finds, into one of two
// mirror solutions on one process count and the other on another. Orbitals
// that fell off it start again, turned by a fixed rotation of every pair by
// about kPush, which chooses the same solution on every count. (Turning every
// start would also lead off saddles the rounding never finds, away from the
// symmetric solutions other programs give.)
void push_orbitals(const char* x, const char* C, int N, int nc, int no, int U, int64_t nx) {
  if (master) {
    std::vector<double> v(nx);
    for (int64_t k = 0; k < nx; ++k) v[k] = kPush * (1 + k % 5) / 5.0;
    write_doubles(x, 0, v);
  }
  mcXvo(x, C, N, nc, no, U);
}
// Natural occupations this close to 1 count as singly occupied; a lowest
// curvature below kSaddle (the Hessian's own units; its products are
// analytic) is negative; Davidson's subspace for it (at most kDavidson
// vectors from kDavidsonStart unit rotations, ended at a residual norm of
// kDavidsonResidual).
constexpr double kSingly = 0.02;
constexpr double kSaddle = -1e-5;
constexpr int kDavidson = 24;
constexpr int kDavidsonStart = 4;
constexpr double kDavidsonResidual = 1e-4;
// A negative estimate's residual at most (its error about the square over
// the gap to the next curvature), after at most kCurvatureRestarts restarts.
constexpr double kCurvatureResidual = 1e-5;
constexpr int kCurvatureRestarts = 8;
// A ground state whose steps crawled (they took the CI's response, kLinear)
// may have converged on a shoulder: a mode of curvature near 0 whose energy
// falls beyond a barrier of rounding size (SH cc-pVDZ, (3,4), of the string
// CI: the full relaxed Hessian's lowest curvatures there are 0 (the turn
// about the axis), 4.7e-5 and 1.5e-3; along the second the energy falls by
// 6e-7 at a turn of 0.05 and by 1.8e-4 at 0.4, and the steps at 1e-8 went
// down it to the minimum 1.24e-3 lower, as MCSCF's). Davidson's search
// ends on 1.6e-3 and misses it, also from the last gradient or to a residual
// of 1e-6 (on one process or on two): the check takes the whole Hessian, up
// to kFlatWhole rotations (as many products). Its modes below kFlat are
// flat, the lowest kFlatModes of them turned along (downhill_angle); where
// a turn lowers the energy by kLower the iterations go on from there, as
// from a saddle.
constexpr double kFlat = 1e-4;
constexpr int kFlatModes = 3;
constexpr int64_t kFlatWhole = 600;

// The two natural occupations of a state of na = nb nearest 1 when both lie
// within kSingly of it (an open-shell singlet or an Ms = 0 triplet made of a
// closed-shell space: the occupations alone do not tell them apart), else
// false. Collective.
bool singly_occupied_pair(const char* D, int no, int na, int nb, double* n1, double* n2) {
  double pair[3] = {0.0, 0.0, 0.0};
  if (master && na == nb && no >= 2) {
    std::vector<double> d = read_doubles(D, 0, packed_size(no)), v(int64_t{no} * no), n(no);
    diagm(d.data(), v.data(), n.data(), no);
    int singly = 0;
    for (int k = 0; k < no && singly < 2; ++k)
      if (std::fabs(n[k] - 1.0) < kSingly) pair[1 + singly++] = n[k];
    pair[0] = singly == 2 ? 1.0 : 0.0;
  }
  mpi_message(pair, 3, kMsgDouble, 0, 'b');
  *n1 = pair[1];
  *n2 = pair[2];
  return pair[0] != 0.0;
}

// The lowest curvature of the converged energy (the orbital Hessian with the
// CI response its products carry) by Davidson's method from the rotations of
// the smallest preconditioner differences and a spread start: at a symmetric
// point those rotations may all be totally symmetric (N2 CAS(2,2) at 2.0 A
// from the RHF orbitals), the way down not. Every process runs the same
// arithmetic on the broadcast products. Its vector goes to way where given.
// With modes (every process) the whole Hessian's eigenvalues and vectors
// instead (the shoulder check).
double casscf_curvature(const SubspaceInputs& s, double* way = nullptr, std::vector<double>* modes = nullptr) {
  using namespace rec::mc;
  const int64_t L = s.nx;
  if (L < 1) return 0.0;
  std::vector<double> d(L), v(L);
  if (master) d = read_doubles(kAvo, 0, L);
  mpi_message(d.data(), L, kMsgDouble, 0, 'b');
  for (double& x : d) x = 1.0 / x;
  const auto product = [&](const double* b, double* Ab) {
    if (master) disk_write(kXK, 0, b, 8 * L);
    mcX1vo(kXK, kC1, s.Ca, 0, s.N, s.nc, s.no, s.U);
    YCASSCF(s.integrals, s.Ca, kC1, kG1no, kH1oo, kR1oooo, kHoo, kRoooo, kD0oo, kP0oooo, kD1oo, kP1oooo, kFnnc, kF0nno,
            kF1nn, kFnn1, kD1nn, kRnnoo, kRnono, kRnooo, kR1nooo, kTCI, kECI, s.weights, s.N, s.nc, s.no, s.na, s.nb,
            s.K, s.m, -1, -1, s.restricted, s.explicit_ci, s.respond);
    mcG1vo(kYK, kXK, kG0no, kG1no, s.Ca, 0, s.N, s.nc, s.no, s.U);
    if (master) disk_read(kYK, 0, Ab, 8 * L);
    mpi_message(Ab, L, kMsgDouble, 0, 'b');
  };
  if (modes) {
    // The whole Hessian from its products on the unit rotations: its
    // eigenvalues ascending in the first L values, then their vectors.
    std::vector<double> A(L * (L + 1) / 2), b(L, 0.0), Ab(L), V(L * L), w(L);
    for (int64_t j = 0; j < L; ++j) {
      b[j] = 1.0;
      product(b.data(), Ab.data());
      b[j] = 0.0;
      // Symmetrised: the packed lower triangle holds (A_ij + A_ji) / 2.
      for (int64_t i = 0; i < L; ++i) A[packed_size(std::max(i, j)) + std::min(i, j)] += (i == j ? 1.0 : 0.5) * Ab[i];
    }
    diagm(A.data(), V.data(), w.data(), static_cast<int>(L));
    modes->assign(w.begin(), w.end());
    modes->insert(modes->end(), V.begin(), V.end());
    if (way) std::copy(V.begin(), V.begin() + L, way);
    return w[0];
  }
  CurvatureSearch search{.most = kDavidson,
                         .first = kDavidsonStart,
                         .residual = kDavidsonResidual,
                         .solver = SubspaceSolver::kHouseholder,
                         .spread_start = true};
  double residual = 0.0;
  double lowest = davidson_curvature(L, d.data(), nullptr, product, search, v.data(), &residual);
  if (lowest >= kSaddle) {
    // Start orbitals of one frame for every degenerate level (definite_levels)
    // keep the unit rotations in symmetry blocks, and the search from them
    // may end on a zero curvature (N2 CAS(2,2) at 2.0 A: the turn of the
    // whole frame about the axis, against -0.0988 along the way down): the
    // spread start alone then searches once more, with twice the space and
    // a tenth of the residual (CS2 cc-pVDZ, CAS(2,2): at 1e-4 it ended at
    // -0.000059 on one process and above the threshold on two; -0.001862 on
    // both with these).
    std::vector<double> u(L);
    search.first = 0;
    search.most = 2 * kDavidson;
    search.residual = 0.1 * kDavidsonResidual;
    double left = 0.0;
    const double again = davidson_curvature(L, d.data(), nullptr, product, search, u.data(), &left);
    if (again < kSaddle) {
      lowest = again;
      residual = left;
      v = u;
    }
  }
  // A negative estimate is printed, so its search restarts from its own
  // vector until the residual is below kCurvatureResidual: AlF cc-pVDZ,
  // CAS(6,6), ended its first search full at a residual of 5.6e-3, -0.000157
  // on one process and -0.000151 on two. Each restart keeps the estimate's
  // vector, so the estimate only falls.
  for (int restart = 0; lowest < kSaddle && residual > kCurvatureResidual && restart < kCurvatureRestarts; ++restart) {
    const std::vector<double> start = v;
    const CurvatureSearch again{.most = 2 * kDavidson,
                                .first = 0,
                                .residual = kCurvatureResidual,
                                .solver = SubspaceSolver::kHouseholder,
                                .start = start.data()};
    lowest = davidson_curvature(L, d.data(), nullptr, product, again, v.data(), &residual);
  }
  if (way) std::copy(v.begin(), v.end(), way);
  return lowest;
}

// The string CI's Hessian products carry no CI response, so an average it
// converged may sit at a saddle of the relaxed energy: SiO 6-31G, six in six,
// states 0 and 1 (a singlet and an Ms = 0 triplet whose Pi partners lie 24.5
// mEh above) has lowest curvature +0.0085 without the response and -0.133
// with it, and the steps leave it only from start orbitals that hold some of
// the way down (two processes' SCF orbitals did, one's not). Up to this many
// determinants the check holds the explicit CI in the converged orbitals;
// above, where the whole matrix would cost O(NT^3), the string CI there
// with its response over sigma products (string_ci_response).
constexpr int64_t kSaddleLayout = 1000;
// The turn along the way down before the iterations go on, and the turns
// an average takes: each point it reaches after one is checked again, and a
// saddle still after the last gives no result.
constexpr double kSaddleTurn = 0.05;
constexpr int kSaddleTurns = 3;
// After a turn the string CI's Newton steps, whose products carry no CI
// response, crawl where the relaxed energy is flat: N2 6-31G, CAS(6,7), 1225
// determinants, states 0 to 2 (the third of a Pi pair the average cuts):
// from the saddle its steps ran near a second one (lowest relaxed curvature
// -0.00057) whose way down they left by a factor 1.2 an iteration, then
// crept into the minimum (+0.00036): 111 iterations after the turn, 27 with
// the response (16 s in all against 37). Up to this many determinants (an explicit CI of about a
// second an iteration) the iterations after a turn hold the explicit CI over
// the same layout, whose roots are the string CI's (the lowest, of either
// spin) and whose products carry the response; above, the string CI goes on.
constexpr int64_t kTurnLayout = 1500;

// The lowest curvature of the converged average with the CI response (of
// the explicit CI, or above kSaddleLayout of the string CI), its vector in
// way; the records of the last iteration stand again after it. Collective.
double relaxed_curvature(const SubspaceInputs& s, const char* H, double Enuc, double conv, const double* weights,
                         int64_t NT, int mg, double* way, std::vector<double>* modes = nullptr) {
  using namespace rec::mc;
  // The explicit CI's own products hold the response of the roots it averages.
  if (s.explicit_ci) return casscf_curvature(s, way, modes);
  const int64_t Y = packed_size(s.no);
  const struct {
    const char* name;
    int64_t size;
  } kept[] = {{kTCI, int64_t{mg} * NT}, {kECI, mg},       {kD0oo, Y},
              {kP0oooo, packed_size(Y)}, {kHoo, Y},         {kRoooo, packed_size(Y)},
              {kF0nno, packed_size(s.N)}, {kG0no, int64_t{s.N} * (s.nc + s.no)}};
  std::vector<std::vector<double>> saved;
  if (master)
    for (const auto& r : kept) saved.push_back(read_doubles(r.name, 0, r.size));
  SubspaceInputs e = s;
  e.quiet = true;
  const bool strings = NT > kSaddleLayout;
  // The iterative CI's states are those of the lowest spin, as the complete
  // layout's explicit CI orders them; the string CI's roots (above
  // kSaddleLayout) are of either spin, in ascending energy.
  if (!s.restricted && strings) {
    e.restricted = 1;
    e.K = std::min(s.na, s.no - s.na) + std::min(s.nb, s.no - s.nb);
  }
  if (strings) {
    // Every root the CI solves for is held in the response, the guard roots
    // too (weight 0); the string CI's own roots restart from the record.
    e.respond = true;
    e.m = mg;
    e.weights = weights;
  } else {
    e.explicit_ci = 1;
  }
  GCASSCF(H, s.integrals, s.Ca, kG0no, kHoo, kRoooo, Enuc, 0.1 * conv, kD0oo, kP0oooo, kTCI, kECI, kFnnc, kF0nno, kDnnc,
          kRnnoo, kRnono, kRnooo, weights, s.N, s.nc, s.no, s.na, s.nb, e.K, mg, -1, -1, e.restricted, e.explicit_ci,
          !strings || s.restricted ? 1 : 0, -1);
  const double lowest = casscf_curvature(e, way, modes);
  if (master)
    for (size_t k = 0; k < saved.size(); ++k) write_doubles(kept[k].name, 0, saved[k]);
  return lowest;
}

// The lowest curvature of a converged ground state, the string CI's relaxed
// (collective, on every process); its vector in way where given; modes as
// casscf_curvature's.
double ground_curvature(const SubspaceInputs& s, int64_t NT, const char* H, double Enuc, double conv,
                        double* way = nullptr, std::vector<double>* modes = nullptr) {
  const bool strings = s.restricted && !s.explicit_ci;
  double lowest = strings ? relaxed_curvature(s, H, Enuc, conv, s.weights, NT, s.m, way, modes)
                          : casscf_curvature(s, way, modes);
  mpi_message(&lowest, 1, kMsgDouble, 0, 'b');
  return lowest;
}

// A converged ground state whose lowest curvature is negative is a saddle
// point: a lower solution lies beside it (a singlet with a singly occupied
// active pair is the common case, the pair doubly occupied and empty lying
// lower). The master says so in one line, naming the pair and the state's
// spin; the result stands as converged. A singlet with a singly occupied
// pair at a point of no negative curvature says so too, since the lower
// solution may lie beyond the reach of one rotation; an Ms = 0 triplet
// reached where the deck asked na = nb is named in a line of its own, unless
// the run went again with the CI kept to the even parity, whose line names it. (An
// excited state's energy may fall along a rotation towards a lower state's
// solution: it is not checked.) The string CI's curvature is the relaxed
// one, as an average's: without the CI response AlF cc-pVDZ, CAS(6,6), had
// none negative at the point where the default route's is -0.000190.
void check_saddle(const SubspaceInputs& s, int64_t NT, bool followed, const char* H, double Enuc, double conv) {
  double n1 = 0.0, n2 = 0.0, S2 = 0.0;
  const bool pair = singly_occupied_pair(rec::mc::kD0oo, s.no, s.na, s.nb, &n1, &n2);
  const bool spin =
      s.na == s.nb && ci_spin_squared(rec::mc::kTCI, 0, NT, s.na, s.nb, s.no, s.K, s.restricted != 0, &S2);
  const char* name = spin ? spin_name(S2) : nullptr;
  const bool singlet = name && S2 < 1.0, triplet = name && !singlet;
  const double lowest = ground_curvature(s, NT, H, Enuc, conv);
  if (!master) return;
  double E = 0.0;
  disk_read(rec::mc::kECI, 0, &E, 8);
  const char* article = triplet ? "an Ms = 0" : "a";
  if (lowest < kSaddle) {
    std::printf(" CASSCF: converged to a saddle point, E=%.10lf with orbital-rotation curvature %.6lf", E, lowest);
    if (pair) std::printf(", two active orbitals singly occupied (%.4lf, %.4lf)", n1, n2);
    if (name && (pair || triplet)) std::printf("%s %s %s", pair ? " in" : ", in", article, name);
    std::printf(": a lower solution lies beside it\n");
  } else if (pair && singlet) {
    std::printf(" CASSCF: converged, E=%.10lf with two active orbitals singly occupied (%.4lf, %.4lf) in a singlet:"
                " a lower solution may lie beside it\n", E, n1, n2);
  } else if (triplet && !followed) {
    std::printf(" CASSCF: converged to an Ms = 0 %s, E=%.10lf (<S^2> = %.4lf): the lowest root of either"
                " spin-flip parity, not a singlet\n", name, E, S2);
  } else {
    return;
  }
  std::fflush(stdout);
}

// Energies this close are one degenerate level.
constexpr double kDegenerate = 1e-6;
// A rise of one excited state's energy over a step above this is an
// overshoot (a converging step's rounding stays far below).
constexpr double kRise = 1e-6;
// One excited state's steps, halved at each rise, end the run below this.
constexpr double kDampingFloor = 1.0 / 32;

// Whether the weighted energies of an average's last steps E (oldest first)
// go up and down by turns: four changes, each above kRise, of alternating
// sign, the last one a rise, the rises not falling by half over two steps
// (a converging oscillation dies out by itself). NCO 6-31G, CAS(3,4), four
// doublets weighted 4:3:2:1 from the initial guess: the steps went back and
// forth between two points to the same digits for 300 iterations.
bool two_cycle(const std::vector<double>& E) {
  const size_t n = E.size();
  if (n < 5) return false;
  double d[4];
  for (int k = 0; k < 4; ++k) d[k] = E[n - 1 - k] - E[n - 2 - k];
  if (!(d[0] > kRise && d[1] < -kRise && d[2] > kRise && d[3] < -kRise)) return false;
  return d[0] > 0.5 * d[2];
}

// Whether every active orbital after the canonical step lies more on the
// orbital of its place before it than on all the others together, T the
// overlaps (row: now, column: before): a step (at most kStepLimit) keeps
// |T_tt| above 0.99, a swap of two orbitals puts it near 0.
bool active_places_kept(const std::vector<double>& T, int no) {
  for (int t = 0; t < no; ++t)
    if (T[int64_t{t} * no + t] * T[int64_t{t} * no + t] <= 0.5) return false;
  return true;
}

// At the iteration limit: where the active space or the average cuts a
// degenerate level of the start (its orbitals, or the CI's roots in them),
// no solution keeps the symmetry, and the steps that break it, along soft
// rotations between the pair's members, converge slowly (BF3 in 6-31G, six
// in six, whose active virtuals hold one of an e' pair: averages of 3 and 5
// states converge in 113 to 132 iterations). One line says which level.
// Master only.
void cut_level_line(const std::vector<double>& e, const std::vector<double>& E, int nc, int no, int m) {
  const int n = nc + no, N = static_cast<int>(e.size());
  for (const int k : {nc, n}) {
    if (k < 1 || k >= N || std::fabs(e[k] - e[k - 1]) > kDegenerate) continue;
    std::printf(" CASSCF: the active space holds orbital %d but not orbital %d of a degenerate pair of the start"
                " orbitals (%.6lf): no solution keeps the symmetry, and the steps that break it converge slowly\n",
                k == nc ? k + 1 : k, k == nc ? k : k + 1, e[k]);
    std::fflush(stdout);
    return;
  }
  if (m > 1 && static_cast<int>(E.size()) > m && std::fabs(E[m] - E[m - 1]) < kDegenerate) {
    std::printf(" CASSCF: the average of %d states cuts a degenerate level of the CI in the start orbitals (roots %d"
                " and %d, E=%.8lf): no solution keeps the symmetry, and the steps that break it converge slowly\n",
                m, m, m + 1, E[m - 1]);
    std::fflush(stdout);
  }
}

// The last state of nonzero weight of an average (-1 for none), the
// master's on every process. Collective.
int last_weighted_state(const double* weights, int m) {
  int32_t last = -1;
  if (master)
    for (int s = 0; s < m; ++s)
      if (weights[s] != 0.0) last = s;
  mpi_message(&last, 1, kMsgInt32, 0, 'b');
  return last;
}

// A converged average whose last state and the root above it are one
// degenerate level holds one of the level's states and not the other: its
// density does not keep the symmetry, and which state it holds is the
// steps' choice (N2 6-31G, CAS(4,4), three states: the third is one of a
// triplet Pi pair, the fourth root the other). One line says so. The
// record of the last CI holds the first `held` roots (the explicit CI's
// all, the iterative complete-space CI's guard roots too); the string CI,
// which holds the m asked only, solves for the next one from its own start
// vectors. Collective.
void converged_cut_line(const double* weights, int m, int held, bool strings, double threshold, int na, int nb,
                        int no, int K, int64_t NT) {
  using namespace rec::mc;
  const int last = last_weighted_state(weights, m);
  if (last < 0 || last + 1 >= NT || (!strings && last + 1 >= held)) return;
  std::vector<double> e;
  if (strings) {
    const CiPenalty spin = ci_spin_penalty(na, nb, no, K);  // the string CI's states are of the deck's spin (GCASSCF)
    e = string_roots(kHoo, kRoooo, threshold, na, nb, no, K, last + 2, nullptr, &spin);
  } else if (master) {
    e = read_doubles(kECI, 0, last + 2);
  }
  if (!master || std::fabs(e[last + 1] - e[last]) >= kDegenerate) return;
  const double E = read_doubles(kECI, 0, last + 1)[last];
  std::printf(" CASSCF: the converged average of %d states cuts a degenerate level of its CI (roots %d and %d, E=%.8lf):"
              " it holds one of the level's states and not the other, and its density does not keep the symmetry\n",
              last + 1, last + 1, last + 2, E);
  std::fflush(stdout);
}

// Multiplicity 2S + 1 from S(S+1), and its name for a count of states.
int multiplicity(double S2) { return static_cast<int>(std::lround(std::sqrt(1.0 + 4.0 * std::max(S2, 0.0)))); }
const char* multiplicity_name(int mult, int count) {
  static const char* const names[] = {"singlet", "doublet", "triplet", "quartet", "quintet", "sextet", "septet"};
  static const char* const plural[] = {"singlets", "doublets", "triplets", "quartets", "quintets", "sextets",
                                       "septets"};
  if (mult < 1 || mult > 7) return count == 1 ? "state of higher spin" : "states of higher spin";
  return count == 1 ? names[mult - 1] : plural[mult - 1];
}

// Every CI route (the explicit one over the complete or the level layout,
// level set; the iterative complete-space and string CIs, whose products
// carry a spin penalty) averages the states of spin S = |na - nb| / 2
// alone, the lowest of that spin (their records hold them first); where
// roots of other spins lie below the last state of weight, one line says how many (AlH at 2.60 A, 6-31G, CAS(6,6), four singlets:
// six triplets and three quintets lie below the fourth; MCSCF and Psi4
// count the Ms = 0 quintets among the states). The explicit CI's record
// holds those roots (named by their <S^2>); for the iterative CIs, which
// hold the states of spin S, the string CI's lowest roots of every spin in
// the same orbitals are counted. Collective.
void other_spin_line(const double* weights, int m, bool explicit_ci, bool level, double threshold, int na, int nb,
                     int no, int K, int64_t NT) {
  using namespace rec::mc;
  const int last = last_weighted_state(weights, m);
  if (last < 0) return;
  double E = 0.0;
  int32_t below = 0;  // the states of spin S below the last, by more than kDegenerate
  if (master) {
    const std::vector<double> e = read_doubles(kECI, 0, last + 1);
    E = e[last];
    for (int s = 0; s < last; ++s) below += e[s] < E - kDegenerate ? 1 : 0;
  }
  mpi_message(&E, 1, kMsgDouble, 0, 'b');
  const double Etotal = E;
  int32_t others = 0;
  std::vector<int> count(8, 0);  // by multiplicity, the explicit CI's
  if (explicit_ci) {
    std::vector<int64_t> at;
    if (master) {
      const std::vector<double> e = read_doubles(kECI, 0, NT);
      for (int64_t i = last + 1; i < NT; ++i)
        if (std::isfinite(e[i]) && e[i] < E - kDegenerate) at.push_back(i);
    }
    int64_t n = static_cast<int64_t>(at.size());
    mpi_message(&n, 1, kMsgInt64, 0, 'b');
    at.resize(n);
    mpi_message(at.data(), n, kMsgInt64, 0, 'b');
    for (const int64_t i : at) {
      double S2 = 0.0;
      if (ci_spin_squared(kTCI, i, NT, na, nb, no, K, level, &S2)) ++count[std::min(multiplicity(S2), 7)];
    }
    others = static_cast<int32_t>(n);
  } else if (level) {
    // The string CI's states: the last one relative to the inactive energy
    // from the same CI (its spin penalty on), then its roots of every spin.
    const CiPenalty spin = ci_spin_penalty(na, nb, no, K);
    const std::vector<double> e = string_roots(kHoo, kRoooo, threshold, na, nb, no, K, last + 1, nullptr, &spin);
    if (master) E = e.back();
    mpi_message(&E, 1, kMsgDouble, 0, 'b');
  } else {
    // The string CI's roots lie relative to the inactive energy: the last
    // state's there is <c|H|c> over the active integrals (one product).
    const int64_t Y = packed_size(no);
    std::vector<double> c, y, h, V;
    if (master) {
      c = read_doubles(kTCI, int64_t{last} * NT, NT);
      h = read_doubles(kHoo, 0, Y);
      V = read_doubles(kRoooo, 0, packed_size(Y));
      y.assign(NT, 0.0);
    }
    ciHMMT(y.data(), c.data(), h.data(), V.data(), na, nb, no);
    if (master) E = dotseq(c.data(), y.data(), NT);
    mpi_message(&E, 1, kMsgDouble, 0, 'b');
  }
  if (!explicit_ci) {
    // Roots of either spin until the highest lies above the last state.
    for (int64_t n = std::min<int64_t>(NT, 2 * (last + 1));; n = std::min<int64_t>(NT, 2 * n)) {
      const std::vector<double> e = string_roots(kHoo, kRoooo, threshold, na, nb, no, K, static_cast<int>(n));
      int32_t more = 0;
      if (master) {
        int32_t lower = 0;
        for (const double x : e) lower += x < E - kDegenerate ? 1 : 0;
        others = lower - below;
        more = e.back() < E - kDegenerate && n < NT ? 1 : 0;
      }
      mpi_message(&more, 1, kMsgInt32, 0, 'b');
      if (!more) break;
    }
  }
  if (!master || others <= 0) return;
  const int mult = std::abs(na - nb) + 1;
  std::printf(" CASSCF: the average holds %s alone (the spin of the deck), and %d %s below its last state %d"
              " (E=%.8lf)", multiplicity_name(mult, 2), others,
              others == 1 ? "root of another spin lies" : "roots of other spins lie", last, Etotal);
  const char* sep = ": ";
  for (int k = 1; k < 8; ++k)
    if (count[k] > 0) {
      std::printf("%s%d %s", sep, count[k], multiplicity_name(k, count[k]));
      sep = ", ";
    }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

void ECASSCF(const char* S, const char* H, const char* integrals, const char* Ca, const char* ea, const char* D,
             double Enuc, double conv, const char* W, double* energies, const double* weights, int N, int nc, int no,
             int na, int nb, int K, int m, int sA, int sB, int restricted, int explicit_ci, int gradient,
             int iterations, const char* second, bool guess) {
  using namespace rec::mc;
  if (iterations < 1) stopf(" CASSCF: the iteration limit %d is below 1\n", iterations);
  int64_t NT = 0;
  int32_t MT = 0;
  if (restricted) ciNT_size(na, nb, no, K, &NT, &MT);
  else NT = int64_t{ncomb(no, na)} * ncomb(no, nb);
  const int U = restricted && K < std::min(na, no - na) + std::min(nb, no - nb) ? 1 : 0;
  const int nv = N - nc - no, n = nc + no;
  const int64_t nx = rotation_length(N, nc, no, U);
  // The iterative complete-space CI of an average solves for guard roots
  // beside its m states (weight 0 in every density): from m start vectors
  // alone it missed roots of another symmetry (N2 STO-3G, averages of 2 and
  // 3; H2CO, of 3), with them the m states are the lowest m of the deck's
  // spin (the CI orders them first, other spins after). One state keeps
  // to one root, the ground state the lowest determinant leads to, whose
  // full CI the guard roots would make several times larger. The explicit
  // route holds every root; the string CI keeps to the m asked, whose guard
  // is its own (guard roots there split degenerate pairs it then does not
  // converge).
  const bool iterative = !explicit_ci && !restricted && m > 1;
  // The string CI of an average restarts from the roots of the last
  // iteration, which never reach a root of another kind that crossed below
  // them; in the last orbitals (converged, or at the limit) it is checked
  // from its own start vectors (a lower root found there is taken and the
  // iterations go on).
  const bool string_average = restricted && !explicit_ci && m > 1;
  int32_t R = 0;
  if (master) R = std::fabs(weights[sA] - 1.0) > 1e-10 ? 1 : (sA != sB);
  mpi_message(&R, 1, kMsgInt32, 0, 'b');
  // One excited state alone is followed by its CI vector (followed_root)
  // among the roots up to the one above it, which the string CI then solves
  // for too (the explicit CI holds them all). It starts from the orbitals of
  // the average of the states up to it, equal weights, where they are
  // described alike: from the SCF orbitals, which favour the ground state,
  // the steps drove HOF's second root (6-31G, CAS(4,4)) onto the ground
  // state's in 8 iterations; from the average it converged in 15 to a
  // minimum 165 mEh above the ground state. Each of the two has the
  // iteration limit.
  const bool excited = !R && sA > 0;
  // An average has its saddle check with the CI response (relaxed_curvature):
  // the explicit CI's Hessian products carry it, an iterative CI's are given
  // it there by the explicit CI, which holds the whole spectrum. (The
  // explicit route's ground state beside states of weight 0 has the ground
  // state's check instead.)
  const bool explicit_average = explicit_ci && R;
  const bool check_relaxed = (string_average || iterative || explicit_average) && !excited && iterations > 1;
  // The string CI's ground state has the relaxed check too (check_saddle).
  const bool string_ground = restricted && !explicit_ci && !R && sA == 0 && iterations > 1;
  const bool check_explicit = (check_relaxed || string_ground) && NT <= kSaddleLayout;
  const bool turn_explicit = check_relaxed && string_average && NT <= kTurnLayout;
  const int roots = excited ? static_cast<int>(std::min<int64_t>(NT, m + 1)) : 0;
  const int mg = iterative ? std::max(m, guard_start_count(m, NT)) : excited && !explicit_ci ? std::max(m, roots) : m;
  std::vector<double> wg;
  if (master) {
    wg.assign(weights, weights + m);
    wg.resize(mg, 0.0);
  }
  const double* wguard = master ? wg.data() : nullptr;
  const int nxs = static_cast<int>(std::min<int64_t>(nx, kLargestSubspace));
  // A state of an average needs the CI response in its densities, built
  // only where the CI matrix is explicit: elsewhere its gradient is refused.
  if (gradient && R && !explicit_ci)
    stopf(" CASSCF gradient: state %d of an average (weight %.6lf, states %d, %d) has no CI response; "
          "only a single state of weight 1 has a gradient\n",
          sA, master ? weights[sA] : 0.0, sA, sB);
  if (explicit_ci) explicit_ci_room(NT, 0);
  if (master) {
    std::printf("\n CAS-SCF Calculation:\n Nc=%3d, No=%2d, Na=%2d, Nb=%2d, Nv=%3d, NT=%4lld, NX=%6lld\n", nc, no, na, nb,
                nv, static_cast<long long>(NT), static_cast<long long>(nx));
    std::fflush(stdout);
  }
  for (const char* t : {"CAS-SCF Calculation", "Integral Transformation", "Configuration Interaction"}) timer(t, '0');
  timer("CAS-SCF Calculation", '-');
  const int64_t M = packed_size(N), Y = packed_size(no), NN = int64_t{N} * N;
  const struct {
    const char* name;
    int64_t size;
  } records[] = {{kDnnc, 2 * M},        {kDnno, 2 * M},         {kFnnc, M},           {kFnno, M},
                 {kF0nno, M},           {kC1, NN},              {kD1nn, 2 * M},       {kF1nn, 2 * M},
                 {kFnn1, 2 * M},        {kRnnoo, M * Y},        {kPnnoo, M * Y},      {kRnono, Y * NN},
                 {kRnooo, no * Y * N},  {kR1nooo, no * Y * N},  {kHoo, Y},            {kRoooo, packed_size(Y)},
                 {kDoo, Y * m},         {kPoooo, packed_size(Y) * m},   {kH1oo, Y},           {kR1oooo, packed_size(Y)},
                 {kD0oo, Y},            {kP0oooo, packed_size(Y)},      {kD1oo, Y},           {kP1oooo, packed_size(Y)},
                 {kTCI, (explicit_ci || check_explicit || turn_explicit ? NT : mg) * NT},
                 {kECI, explicit_ci || check_explicit || turn_explicit ? NT : mg},
                 {kGno, N * n},        {kG0no, N * n},
                 {kG1no, N * n},        {kGvo, nx},             {kXvo, nx},           {kAvo, nx},
                 {kXK, nx * (nxs + 1)}, {kYK, nx * (nxs + 1)},  {kXY, packed_size(nxs + 1) + (nxs + 1) * (nxs + 1)},
                 {kXG, nxs + 1},        {kC0, NN},
                 {kCheckCarry, string_average ? check_roots(mg, NT) * (NT + 1) : 1}};
  if (master)
    for (const auto& r : records) disk_alloc(r.name, 8 * std::max<int64_t>(r.size, 1));
  // The SCF's rotation within a degenerate level depends on the process
  // count (CS2's pi pairs); the start within it does not.
  definite_levels(Ca, 0, ea, 0, N, nc + na);
  orthCnn(S, Ca, N);
  const bool restart = iterations > 1;
  // A start space that cuts a degenerate level breaks the symmetry by the
  // cut alone: of the spaces of whole levels near the frontier the run
  // starts from the one of the lowest CI in these orbitals (SiS 6-31G: from
  // the cut space a saddle 5.6 mEh above the minimum; linear C3 cc-pVDZ,
  // CAS(6,6): 5.0 mEh lower than from the cut space, Psi4's point in D2h).
  // A ground state converges from the cut start too, and the lower point
  // stands. A CI of one iteration keeps the space it is given, and so
  // does an average, whose states may hold the level's members together and
  // whose saddles its own check turns (CH3F 6-31G, CAS(6,6), three states:
  // from the whole levels not converged in 100 iterations, from the cut
  // space at the symmetric point), and a CI below the full level, whose
  // energy the rotations among the active orbitals change (the NH triplet in
  // 6-31G, level 1: from the whole levels not converged in 100 iterations).
  std::vector<double> cut_c, cut_e;
  if (master && restart) {
    cut_c = read_doubles(Ca, 0, NN);
    cut_e = read_doubles(ea, 0, N);
  }
  double cut_ci = 0.0, chosen_ci = 0.0;
  const bool moved = restart && !R && sA == 0 && !U &&
    choose_start_space(Ca, ea, N, nc, no, nc + na, [&] {
      GCASSCF(H, integrals, Ca, kG0no, kHoo, kRoooo, Enuc, 0.1 * conv, kD0oo, kP0oooo, kTCI, kECI, kFnnc, kF0nno, kDnnc,
              kRnnoo, kRnono, kRnooo, wguard, N, nc, no, na, nb, K, mg, -1, -1, restricted, explicit_ci, 0,
              restricted && !explicit_ci ? -1 : 0);
      return master ? read_doubles(kECI, 0, 1)[0] : 0.0;
    }, &cut_ci, &chosen_ci);
  // The start's orbital energies and the CI's roots in its orbitals, for
  // the line at the iteration limit.
  const std::vector<double> e_start = master ? read_doubles(ea, 0, N) : std::vector<double>{};
  std::vector<double> roots_start;
  // One excited state's Hessian products take the weights in force, those
  // of the average first.
  const SubspaceInputs sub{integrals, Ca, excited ? wguard : weights, N, nc, no, na, nb, K, excited ? mg : m, U, restricted,
                           explicit_ci, nx, nxs};
  if (master && restart) add_Xn(kC0, Ca, Ca, 0, 0, 0, 1.0, 0.0, NN);
  int32_t last = 0, converged = 0;
  double threshold = 0.1 * conv;
  // The orbital iterations from the present orbitals (sub: the CI's parity
  // and whether they print); converged and last as they end.
  int ran = 0;
  // Whether the last run's steps took the CI's response (kLinear).
  bool crawled = false;
  // The gradient of the first iteration from the start orbitals (every process).
  double g_start = -1.0;
  bool following = false;
  // The active orbitals of the last CI and the overlap matrix, for one excited state's following.
  std::vector<double> last_active;
  // One excited state's last step, from the orbitals, Fock matrix and CI
  // vectors of the last CI kept (master), to be taken again shorter where it
  // crossed a lower root (kShorterSteps); the state's vector of that CI.
  struct KeptStep {
    std::vector<double> c, f, x, v, e, old;
  } kept;
  // The string CI of an average restarts from vectors over the active
  // orbitals of its last CI, which the canonical step turns (signs, and
  // within degenerate levels): they are carried to the new ones first.
  const bool carry = string_average && !excited;
  // One state of the string CI restarts from its vector as it is; where the
  // canonical step moved an active orbital to another place
  // (active_places_kept) the vector in the new orbitals may stand for
  // another state, and the CI is checked against the vector carried to them
  // (GCASSCF's held): NO 6-31G, CAS(5,5), whose active space holds one of
  // the bonding pi pair, swapped two active orbitals at every step (CN
  // alike); the vector as it was then stood for the other pi component, the
  // CI restarted from it converged to root 1 (-129.17156 against root 0 at
  // -129.21497 in iteration 1), and the energy went back and forth between
  // the two roots for 300 iterations.
  const bool hold = restricted && !explicit_ci && m == 1;
  std::vector<double> ci_active;
  const std::vector<double> Sp =
      (excited || carry || hold) && master ? read_doubles(S, 0, M) : std::vector<double>{};
  const bool grow = m == 1 && !R && sA == 0;
  // The point a ground state's first run passed (watched during that run only).
  PassedPoint passed;
  PassedPoint* watch = nullptr;
  auto iterate = [&](const SubspaceInputs& given) {
    // The inputs in force (an iterative average's steps may go on with the explicit CI).
    SubspaceInputs sub = given;
    last = iterations <= 1 ? 1 : 0;
    // The check of a string-CI average carries its roots once it has run from its start vectors.
    bool carried = false;
    converged = 0;
    int crawl = 0, stretched = 0;
    // The string CI's ground state's steps hold the CI's response once its
    // gradient falls linearly (kLinear), every later step of the run.
    SubspaceInputs relaxed = sub;
    relaxed.respond = true;
    const bool can_relax = sub.restricted && !sub.explicit_ci && sub.m == 1 && !excited;
    bool average_switch = (iterative || string_average) && !sub.explicit_ci && check_explicit;
    bool relax = false, relax_off = false;
    crawled = false;
    int linear = 0;
    double gprev_relax = 0.0, Eprev_relax = 0.0;
    double gprev = 0;
    threshold = 0.1 * conv;
    // Whether the last step was kept (every process), and how often it was shortened.
    bool stepped = false;
    int shortened = 0, shortened_run = 0;
    double radius = kStepLimit, predicted = 0.0, Eprev = 0.0;
    bool capped = false;
    // The length every later step of the run is taken at, after steps that raised the state.
    double damping = 1.0;
    int rises = 0;
    // An average's weighted energies since the start or the last halving (master), for two_cycle.
    std::vector<double> cycle;
    // The last step taken again from the orbitals, Fock matrix and CI vectors before it, half as long.
    const auto retake_half = [&] {
      if (master) {
        for (double& x : kept.x) x *= 0.5;
        write_doubles(Ca, 0, kept.c);
        write_doubles(kF0nno, 0, kept.f);
        write_doubles(kXvo, 0, kept.x);
        write_doubles(kTCI, 0, kept.v);
        write_doubles(kECI, 0, kept.e);
      }
      mcXvo(kXvo, Ca, N, nc, no, U);
      mcCne(kF0nno, Ca, ea, kD0oo, N, nc, no, na, nb, U, -1);
    };
    for (int i = 0; i < iterations; ++i) {
      ran = i + 1;
      std::vector<double> old;
      if (following && master) old = shortened > 0 ? kept.old : read_doubles(kTCI, int64_t{sA} * NT, NT);
      std::vector<double> held;
      if ((carry || hold) && master) {
        std::vector<double> now = read_doubles(Ca, int64_t{nc} * N, int64_t{no} * N);
        if (i > 0) {
          const std::vector<double> T = active_overlap(now, Sp, ci_active, N, no);
          if (carry) carry_vectors(kTCI, 0, mg, T, NT, na, nb, no, K, restricted != 0);
          if (hold && !active_places_kept(T, no)) {
            const std::vector<double> v = read_doubles(kTCI, 0, NT);
            held = carried_vector(v, T, NT, na, nb, no, K, true);
            // A space too large to carry gives the vector back as it was: nothing to hold.
            if (held == v) held.clear();
          }
          if (carried) carry_vectors(kCheckCarry, check_roots(m, NT), check_roots(m, NT), T, NT, na, nb, no, K,
                                       restricted != 0);
        }
        ci_active = std::move(now);
      }
      GCASSCF(H, integrals, Ca, kG0no, kHoo, kRoooo, Enuc, 0.1 * conv, kD0oo, kP0oooo, kTCI, kECI, kFnnc, kF0nno, kDnnc,
              kRnnoo, kRnono, kRnooo, wguard, N, nc, no, na, nb, K, mg, -1, -1, restricted, sub.explicit_ci, i,
              sub.quiet ? -1 : last * (1 - R),
              !string_average ? 0 : last ? kLowestFinal : carried ? kLowestCarried : kLowestScreened, sub.even,
              held.empty() ? nullptr : &held);
      carried = carried || (carry && !last && i > 0);
      std::vector<double> active;
      if (excited && master) active = read_doubles(Ca, int64_t{nc} * N, int64_t{no} * N);
      if (following) {
        // The old vector belongs to the active orbitals of the last CI, which
        // the canonical step may have reordered: carried to these first.
        if (master) {
          kept.old = old;
          std::vector<double> T(int64_t{no} * no);
          for (int t = 0; t < no; ++t)
            for (int u = 0; u < no; ++u) {
              double s = 0;
              for (int p = 0; p < N; ++p)
                for (int q = 0; q < N; ++q)
                  s += active[int64_t{t} * N + p] * Sp[packed_index(p, q)] * last_active[int64_t{u} * N + q];
              T[int64_t{t} * no + u] = s;
            }
          old = carried_vector(old, T, NT, na, nb, no, K, restricted != 0);
        }
        double overlap = 0.0;
        const int32_t j = followed_root(kTCI, old, NT, roots, &overlap);
        double Er = 0.0, Es = 0.0;
        if (j >= 0 && j != sA && another_level(kECI, j, sA, &Er, &Es)) {
          if (j > sA || !stepped || shortened >= kShorterSteps || shortened_run >= kShorterRun || i + 1 >= iterations)
            crossed_root_stop("CASSCF", sA, j, i, overlap, Er, Es);
          // The step went across the seam of the two roots: taken again,
          // half as long, from the orbitals of the last CI.
          ++shortened;
          ++shortened_run;
          if (master && !sub.quiet) shorter_step_line("CASSCF", sA, j, i, overlap, Er, Es, shortened);
          retake_half();
          continue;
        }
        // The string CI's Hessian products hold no CI relaxation, and along
        // a soft rotation they can be too stiff by half: the steps overshoot,
        // each one farther, until the step limit holds them, and the state
        // goes back and forth between two points (NF triplet 6-31G, CAS(4,4),
        // state 1: it fell to G = 1.5e-6 at -153.45742672, then rose again by
        // 2.3 times an iteration to a two-cycle of -153.44935/-153.44803 for
        // 300 iterations). A step that raised the state's energy is taken
        // again from the orbitals before it, half as long, and so is every later
        // step of the run.
        int32_t rose = 0;
        double Ep = 0.0, En = 0.0;
        if (master && string_average && stepped && shortened < kShorterSteps && i + 1 < iterations) {
          Ep = kept.e[sA];
          En = read_doubles(kECI, sA, 1)[0];
          rose = En > Ep + kRise ? 1 : 0;
        }
        mpi_message(&rose, 1, kMsgInt32, 0, 'b');
        if (rose) {
          ++shortened;
          damping *= 0.5;
          ++rises;
          if (damping < kDampingFloor) {
            // Halving cured the overshoots it was meant for at once (NF:
            // one rise); steps this short that still raise the state find
            // no point of it (CF2 triplet 6-31G, CAS(4,4), state 1 of the
            // string CI: 0.15 mEh above root 0, G = 0.01, ten rises and 300
            // iterations back and forth to the limit).
            double Eb = 0.0;
            if (master && sA > 0) Eb = read_doubles(kECI, sA - 1, 1)[0];
            stop_together(" CASSCF: state %d rose again at iteration %d (%.8lf to %.8lf), the %dth rise, every step"
                          " already %d times shorter (root %d %.2e Eh below it): no solution of state %d is reached:"
                          " no energy is given as a result\n",
                          sA, i, Ep, En, rises, static_cast<int>(std::lround(0.5 / damping)), sA - 1, En - Eb, sA);
          }
          if (master) {
            if (!sub.quiet) {
              std::printf(" CASSCF: the step raised state %d from %.8lf to %.8lf at iteration %d: it is taken again"
                          " from the orbitals before it, %d times shorter\n", sA, Ep, En, i, 1 << shortened);
              std::fflush(stdout);
            }
          }
          retake_half();
          continue;
        }
        shortened = 0;
      }
      if (excited && master) last_active = std::move(active);
      mcCne(kF0nno, Ca, ea, kD0oo, N, nc, no, na, nb, U, 0);
      double gmax = 0;
      mcGvo(kGvo, kG0no, Ca, &gmax, N, nc, no, U);
      mpi_message(&gmax, 1, kMsgDouble, 0, 'b');
      mcAvo(kAvo, ea, kD0oo, N, nc, no, U);
      const double time = timer("CAS-SCF Calculation", 'T');
      if (master) disk_read(kECI, 0, energies, 8 * int64_t{m});
      if (master && roots_start.empty()) roots_start = read_doubles(kECI, 0, explicit_ci ? NT : mg);
      if (master && !sub.quiet) {
        std::printf(" Iteration %2d:   time = %8.1lf\n", i, time);
        std::printf(" E = ");
        for (int s = 0; s < m; ++s) std::printf(" %14.8lf", energies[s]);
        std::printf("  G = %12.10lf\n", gmax);
        std::fflush(stdout);
      }
      threshold = std::max(0.1 * conv, std::min(0.001, gmax * gmax));
      if (g_start < 0.0) g_start = gmax;
      if (watch && !last) watch_passed(*watch, gmax, Ca, ea, kTCI, N, NT);
      // An average whose steps go back and forth between two points takes
      // every later step of the run half as long (as one excited state's
      // after a rise).
      if (R && !following && !last) {
        int32_t halve = 0;
        if (master) {
          double Ew = 0.0;
          for (int s = 0; s < m; ++s) Ew += weights[s] * energies[s];
          cycle.push_back(Ew);
          halve = two_cycle(cycle) ? 1 : 0;
        }
        mpi_message(&halve, 1, kMsgInt32, 0, 'b');
        if (halve) {
          damping *= 0.5;
          if (master) {
            cycle.clear();
            if (!sub.quiet) {
              std::printf(" CASSCF: the steps go back and forth between two points at iteration %d: every later step"
                          " is taken %d times shorter\n", i, static_cast<int>(std::lround(1.0 / damping)));
              std::fflush(stdout);
            }
          }
        }
      }
      if (last) {
        // The CI in the converged orbitals may fall to another root (a lower
        // one its start vector leads to): the point it gives is not
        // converged, so the iterations go on from it, or at the limit there
        // is no result.
        int32_t moved = master && converged && gmax > conv ? 1 : 0;
        mpi_message(&moved, 1, kMsgInt32, 0, 'b');
        if (!moved) {
          // At the limit this is the CI in the final orbitals as well: a
          // gradient below the threshold there is converged as after any
          // other iteration that reached it.
          if (master && !converged && iterations > 1 && conv >= gmax) {
            if (!sub.quiet) {
              std::printf(" converged.\n");
              std::fflush(stdout);
            }
            converged = 1;
          }
          break;
        }
        if (master && !sub.quiet) {
          std::printf(" CASSCF: the CI in the final orbitals left the converged point, G = %.10lf above %.1e:"
                      " not converged\n", gmax, conv);
          std::fflush(stdout);
        }
        converged = 0;
        last = 0;
        if (i + 1 >= iterations) break;
      }
      if (grow && master && predicted < 0.0) {
        const double rho = (energies[0] - Eprev) / predicted;
        if (capped && rho > kTrustGood) radius = std::min(2.0 * radius, kLargestStep);
        else if (rho < kTrustPoor) radius = std::max(0.5 * radius, kStepLimit);
      }
      predicted = 0.0;
      const double limit = radius;
      int k = newton_subspace(sub, &threshold, &limit);
      const bool slow = gmax > conv && gmax < kCrawlGate && gmax < gprev && gmax > kCrawl * gprev;
      crawl = !sub.explicit_ci && i > 0 && slow ? crawl + 1 : 0;
      gprev = gmax;
      // A gradient that rises while the energy falls is the way out of a
      // flat region to a lower point (SH cc-pVDZ, (3,4), at 1e-8: from a
      // shoulder at -398.10518943, G = 1.1e-7, the gradient grew to 5e-3 and
      // the run fell to the minimum at -398.10643285, where the plain steps
      // stalled): only a rise of the energy sends the run back to them.
      int32_t rose = 0;
      if (relax && gmax > conv) {
        rose = master && energies[0] > Eprev_relax + kRelaxRise ? 1 : 0;
        mpi_message(&rose, 1, kMsgInt32, 0, 'b');
      }
      if (master) Eprev_relax = energies[0];
      if (rose) {
        relax = false;
        relax_off = true;
        if (master && !sub.quiet) {
          std::printf(" CASSCF: the energy rose after a step with the response of the CI: the steps from here"
                      " leave it out\n");
          std::fflush(stdout);
        }
      }
      const bool linearly = gmax > conv && gmax < kCrawlGate && gmax < gprev_relax && gmax > kLinear * gprev_relax;
      linear = (can_relax || average_switch) && i > 0 && linearly ? linear + 1 : 0;
      gprev_relax = gmax;
      if (average_switch && linear >= kCrawlRun) {
        // The iterative CI's products carry no CI response: along the soft
        // rotations of an average the steps crawl (CH3F 6-31G, CAS(6,6),
        // three singlets: the gradient fell by 0.7 an iteration to 1e-5 and
        // stalled there, the E pair split by 16 mEh, 0.5 mEh above the
        // average the explicit route reaches in 37 iterations). The explicit
        // CI over the same layout holds the same states (the deck's spin
        // first) and its products carry the response: the steps from here take it.
        average_switch = false;
        linear = 0;
        sub.explicit_ci = 1;
        explicit_ci_room(NT, 0);
        if (master && !sub.quiet) {
          std::printf(" CASSCF: the gradient falls slowly; the steps from here take the explicit CI, whose products"
                      " hold its response\n");
          std::fflush(stdout);
        }
      }
      bool relaxed_step = false;
      if (k > 0 && can_relax && !relax_off && (relax || linear >= kCrawlRun)) {
        // The step solved again with the response of the CI, at most
        // kStretch times as long as the step without it (as a stretched one).
        if (master && !relax && !sub.quiet) {
          std::printf(" CASSCF: the gradient falls slowly; the steps from here hold the response of the CI\n");
          std::fflush(stdout);
        }
        crawl = 0;
        relax = true;
        crawled = true;
        std::vector<double> x0;
        if (master) x0 = read_doubles(kXvo, 0, nx);
        const int k1 = newton_subspace(relaxed, &threshold, &limit);
        int32_t take = 0;
        if (master) {
          const std::vector<double> x1 = read_doubles(kXvo, 0, nx);
          const double l0 = std::sqrt(dotseq(x0.data(), x0.data(), nx));
          const double l1 = std::sqrt(dotseq(x1.data(), x1.data(), nx));
          take = k1 > 0 ? 1 : 0;
          if (!take) {
            write_doubles(kXvo, 0, x0);
          } else if (l1 > kStretch * l0) {
            std::vector<double> x = x1;
            for (double& v : x) v *= kStretch * l0 / l1;
            write_doubles(kXvo, 0, x);
          }
        }
        mpi_message(&take, 1, kMsgInt32, 0, 'b');
        relaxed_step = take != 0;
      }
      if (grow && k > 0) {
        double length = 0.0;
        predicted = predicted_change(relaxed_step ? relaxed : sub, &length);
        capped = length >= (1.0 - 1e-6) * radius;
        if (master) Eprev = energies[0];
      }
      if (k > 0 && crawl >= (stretched ? 1 : kCrawlRun)) {
        crawl = 0;
        stretched = 1;
        const double alpha = stretch_step(sub, {H, Enuc, conv, wguard, mg}, NT);
        predicted = 0.0;
        if (master && !sub.quiet) {
          std::printf(" CASSCF: the gradient falls slowly; the step stretched by %.4lf\n", alpha);
          std::fflush(stdout);
        }
      }
      stepped = following && k > 0;
      if (k > 0 && damping < 1.0 && master) {
        std::vector<double> x = read_doubles(kXvo, 0, nx);
        for (double& v : x) v *= damping;
        write_doubles(kXvo, 0, x);
      }
      if (stepped && master) {
        kept.c = read_doubles(Ca, 0, NN);
        kept.f = read_doubles(kF0nno, 0, M);
        kept.x = read_doubles(kXvo, 0, nx);
        kept.v = read_doubles(kTCI, 0, mg * NT);
        kept.e = read_doubles(kECI, 0, mg);
      }
      if (k > 0) mcXvo(kXvo, Ca, N, nc, no, U);
      mcCne(kF0nno, Ca, ea, kD0oo, N, nc, no, na, nb, U, -1);
      if (master) {
        if (conv >= gmax || k == 0) {
          if (!sub.quiet) {
            std::printf(" converged.\n");
            std::fflush(stdout);
          }
          last = 1;
          converged = 1;
        } else {
          last = i + 2 >= iterations ? 1 : 0;
        }
      }
      mpi_message(&last, 1, kMsgInt32, 0, 'b');
    }
  };
  // A point's orbitals, energies and CI vector (the master's) put back after
  // a rerun that did not stand, its last CI made again from them.
  const auto put_back = [&](const std::vector<double>& c, const std::vector<double>& e, const std::vector<double>& v) {
    if (master) {
      write_doubles(Ca, 0, c);
      write_doubles(ea, 0, e);
      write_doubles(kTCI, 0, v);
    }
    GCASSCF(H, integrals, Ca, kG0no, kHoo, kRoooo, Enuc, 0.1 * conv, kD0oo, kP0oooo, kTCI, kECI, kFnnc, kF0nno, kDnnc,
            kRnnoo, kRnono, kRnooo, wguard, N, nc, no, na, nb, K, mg, -1, -1, restricted, explicit_ci, 1, -1);
    double gmax = 0;
    mcGvo(kGvo, kG0no, Ca, &gmax, N, nc, no, U);
    mcAvo(kAvo, ea, kD0oo, N, nc, no, U);
    converged = last = 1;
  };
  // A converged point kept before a rerun from another start (the master's
  // orbitals, energies, nv CI coefficients and start orbitals).
  struct KeptPoint {
    std::vector<double> c, e, v, c0;
  };
  const auto keep_point = [&](int64_t nv) {
    KeptPoint p;
    if (master) {
      p.c = read_doubles(Ca, 0, NN);
      p.e = read_doubles(ea, 0, N);
      p.v = read_doubles(kTCI, 0, nv);
      p.c0 = read_doubles(kC0, 0, NN);
    }
    return p;
  };
  // The kept point again, start orbitals too.
  const auto put_back_point = [&](const KeptPoint& p) {
    put_back(p.c, p.e, p.v);
    if (master) write_doubles(kC0, 0, p.c0);
  };
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      if (master) {
        std::printf(" CASSCF: again from the start orbitals turned by %.0e, which choose the same of the mirror"
                    " solutions on every process count\n", kPush);
        std::fflush(stdout);
        add_Xn(Ca, kC0, kC0, 0, 0, 0, 1.0, 0.0, NN);
      }
      push_orbitals(kXvo, Ca, N, nc, no, U, nx);
    }
    if (excited && restart) {
      if (master) {
        std::printf(" CASSCF: state %d alone, from the orbitals of the average of states 0 to %d (equal weights)\n",
                    sA, sA);
        std::fflush(stdout);
        for (int s = 0; s < mg; ++s) wg[s] = s <= sA ? 1.0 / (sA + 1) : 0.0;
      }
      following = false;
      iterate(sub);
      if (master && !converged) {
        cut_level_line(e_start, roots_start, nc, no, sA + 1);
        stop_at_limit("CASSCF", iterations, "iterations", "iterations", "mcscf");
      }
      if (master) {
        std::printf(" CASSCF: state %d alone from here\n", sA);
        std::fflush(stdout);
        wg.assign(weights, weights + m);
        wg.resize(mg, 0.0);
      }
      following = true;
    }
    passed = PassedPoint{};
    watch = grow && restart ? &passed : nullptr;
    iterate(sub);
    watch = nullptr;
    following = false;
    if (master && iterations > 1 && !converged) {
      cut_level_line(e_start, roots_start, nc, no, m);
      stop_at_limit("CASSCF", iterations, "iterations", "iterations", "mcscf");
    }
    if (pass > 0 || !restart) break;
    // The averaged density in the AO basis: the active part and twice the inactive one.
    casDnn(D, kD0oo, Ca, N, nc, no);
    if (master) add_Xn(D, D, kDnnc, 0, 0, 0, 1.0, 2.0, M);
    if (!cas_broken_symmetry(S, D, N, false)) break;
  }
  // An open-shell average starts from the initial guess (an open shell has
  // no SCF start): it converges once more, quiet, from the ROHF orbitals
  // the caller gives in second (N x N, then N energies; the start orbitals
  // turned as at the first where they broke the symmetry), and the lower
  // average stands; the first point is put back and its last CI made again
  // (NF triplet 6-31G, CAS(4,4), states 0 and 1: from the guess
  // -153.58514172, 21.9 mEh above the ROHF start's, Psi4's point). One
  // excited state alone keeps its one start: from the ROHF orbitals NF's
  // state 1 crosses below root 0.
  int32_t two = master && second && R && !excited && restart && converged ? 1 : 0;
  mpi_message(&two, 1, kMsgInt32, 0, 'b');
  if (two) {
    const auto average = [&] {
      double E = 0.0, W = 0.0;
      const std::vector<double> e = read_doubles(kECI, 0, m);
      for (int s = 0; s < m; ++s) {
        E += weights[s] * e[s];
        W += weights[s];
      }
      return E / W;
    };
    const KeptPoint first_point = keep_point(int64_t{mg} * NT);
    double Eg = 0.0;
    if (master) {
      Eg = average();
      add_Xn(Ca, second, second, 0, 0, 0, 1.0, 0.0, NN);
      add_Xn(ea, second, second, 0, NN, NN, 1.0, 0.0, N);
    }
    definite_levels(Ca, 0, ea, 0, N, nc + na);
    orthCnn(S, Ca, N);
    if (master) add_Xn(kC0, Ca, Ca, 0, 0, 0, 1.0, 0.0, NN);
    SubspaceInputs second_sub = sub;
    second_sub.quiet = true;
    iterate(second_sub);
    int32_t done = converged;
    mpi_message(&done, 1, kMsgInt32, 0, 'b');
    if (done) {
      casDnn(D, kD0oo, Ca, N, nc, no);
      if (master) add_Xn(D, D, kDnnc, 0, 0, 0, 1.0, 2.0, M);
      if (cas_broken_symmetry(S, D, N, false)) {
        if (master) add_Xn(Ca, kC0, kC0, 0, 0, 0, 1.0, 0.0, NN);
        push_orbitals(kXvo, Ca, N, nc, no, U, nx);
        iterate(second_sub);
        done = converged;
        mpi_message(&done, 1, kMsgInt32, 0, 'b');
      }
    }
    const double Er = master && done ? average() : 0.0;
    int32_t take = master && done && Er < Eg - kLower ? 1 : 0;
    mpi_message(&take, 1, kMsgInt32, 0, 'b');
    if (!take) put_back_point(first_point);
    if (master) {
      disk_read(kECI, 0, energies, 8 * int64_t{m});
      const char* first = guess ? "the SCF orbitals" : "the initial guess";
      std::printf(" CASSCF: the average from %s converged, E=%.10lf; again from %s: ", first, Eg,
                  guess ? "the initial guess" : "the ROHF orbitals");
      if (take) std::printf("E=%.10lf, %.10lf lower, stands\n", Er, Er - Eg);
      else if (done) std::printf("E=%.10lf, not lower: %s's point stands\n", Er, guess ? "the SCF" : "the initial guess");
      else std::printf("not converged: %s's point stands\n", guess ? "the SCF" : "the initial guess");
      std::fflush(stdout);
    }
  }
  // A converged ground state at a saddle point goes on downhill, as an
  // average does: the iterations go on from its orbitals turned along the
  // way down its curvature search found (downhill_angle), and the point
  // they reach is checked again; a saddle still after kSaddleTurns turns
  // gives no result. (CO2 cc-pVDZ, CAS(6,6), from the whole levels: the
  // axial saddle -187.73493306, curvature -0.0143, stood with one line, 27.6
  // mEh above the minimum that breaks the symmetry, which a tighter
  // convergence reached by chance; water STO-3G, CAS(2,2), from the RHF
  // orbitals: Psi4's saddle -74.94334472, 29.1 mEh above.)
  // The string CI's iterations after the turn hold the explicit CI over the
  // same layout where its check did, as an average's: without the CI
  // response their steps crept off the saddle (AlF cc-pVDZ, CAS(6,6),
  // curvature -0.00019: 44 iterations to the minimum, 13 with it).
  SubspaceInputs down = sub;
  down.explicit_ci = string_ground && check_explicit ? 1 : explicit_ci;
  // Turns from the converged point until it is no saddle (collective);
  // returns the turns taken. turned: the point was reached from a turn off
  // a saddle. Such a point whose curvature search ends on a flat mode
  // (below kFlat) may be a shoulder of the way down the turn took, which a
  // tighter threshold's steps stop on where a looser one's pass it (ClNC
  // cc-pVDZ, CAS(4,4): past a saddle at -551.72076044 the turn by 0.40 led
  // at 1e-8 to -551.76555382, whose lowest curvatures are 0, the turn about
  // the axis, 2.35e-5 and 4.9e-3; along the second the energy rises by
  // 1.8e-7 at a turn of 0.1 and falls by 6.1e-5 at 0.4, and the steps at the
  // default threshold went through it, G = 4.6e-4 at -551.76554126, to
  // -551.78785505): it is turned along that mode (downhill_angle), and
  // where the energy falls by kLower the iterations go on from there, as
  // from a shoulder the crawling steps reached.
  const auto go_downhill = [&](bool turned) {
    int32_t downhill = converged && !R && sA == 0 && restart ? 1 : 0;
    mpi_message(&downhill, 1, kMsgInt32, 0, 'b');
    int turns = 0;
    bool from_turn = turned;
    for (int turn = 0; downhill; ++turn) {
      std::vector<double> way(nx, 0.0);
      double lowest = ground_curvature(sub, NT, H, Enuc, conv, way.data());
      const double E = master ? read_doubles(kECI, 0, 1)[0] : 0.0;
      double Et = 0.0, angle = 0.0;
      bool shoulder = false;
      if (lowest >= kSaddle) {
        // A point the crawling steps reached, once: a shoulder (kFlat)?
        int32_t flat = crawled && string_ground && turn == 0 && nx <= kFlatWhole ? 1 : 0;
        mpi_message(&flat, 1, kMsgInt32, 0, 'b');
        // A point reached from a turn off a saddle, its search's flat mode.
        const bool soft = !flat && from_turn && lowest < kFlat;
        if (!flat && !soft) break;
        const KeptPoint point = keep_point(int64_t{mg} * NT);
        if (soft) {
          if (down.explicit_ci && !explicit_ci) explicit_ci_room(NT, 0);
          angle = downhill_angle(way, down, {H, Enuc, conv, wguard, mg}, &Et);
          int32_t lower = master && Et < E - kLower ? 1 : 0;
          mpi_message(&lower, 1, kMsgInt32, 0, 'b');
          shoulder = lower != 0;
        }
        // The flat modes one after another, each turned along (a turn about
        // an axis of symmetry changes nothing), at most kFlatModes.
        std::vector<double> modes;
        if (flat) ground_curvature(sub, NT, H, Enuc, conv, nullptr, &modes);
        for (int mode = 0; flat && mode < kFlatModes && mode < nx && !shoulder && modes[mode] < kFlat; ++mode) {
          std::copy(modes.begin() + (mode + 1) * nx, modes.begin() + (mode + 2) * nx, way.begin());
          if (down.explicit_ci && !explicit_ci) explicit_ci_room(NT, 0);
          angle = downhill_angle(way, down, {H, Enuc, conv, wguard, mg}, &Et);
          int32_t lower = master && Et < E - kLower ? 1 : 0;
          mpi_message(&lower, 1, kMsgInt32, 0, 'b');
          shoulder = lower != 0;
          if (shoulder) lowest = modes[mode];
        }
        if (!shoulder) {
          put_back_point(point);
          break;
        }
      }
      if (turn == kSaddleTurns)
        stop_together(" CASSCF: the ground state is at a saddle point after %d turns along the way down, E=%.10lf"
                      " with orbital-rotation curvature %.6lf: no energy is given as a result\n",
                      kSaddleTurns, E, lowest);
      if (!shoulder) {
        if (down.explicit_ci && !explicit_ci) explicit_ci_room(NT, 0);
        angle = downhill_angle(way, down, {H, Enuc, conv, wguard, mg}, &Et);
      }
      if (master) {
        if (shoulder)
          std::printf(" CASSCF: converged on a shoulder, E=%.10lf with orbital-rotation curvature %.2e, along which a"
                      " turn by %.2lf lowers the energy (E=%.10lf): again from there\n", E, lowest, angle, Et);
        else
          std::printf(" CASSCF: converged to a saddle point, E=%.10lf with orbital-rotation curvature %.6lf: again"
                      " from its orbitals turned by %.2lf along the way down (E=%.10lf)\n", E, lowest, angle, Et);
        std::fflush(stdout);
        for (double& x : way) x *= angle;
        write_doubles(kXvo, 0, way);
      }
      mcXvo(kXvo, Ca, N, nc, no, U);
      iterate(down);
      if (master && !converged) {
        cut_level_line(e_start, roots_start, nc, no, m);
        stop_at_limit("CASSCF", iterations, "iterations", "iterations", "mcscf");
      }
      turns = turn + 1;
      from_turn = !shoulder;
    }
    return turns;
  };
  const int turns = go_downhill(false);
  // From a saddle held in the records, whose way down is `way`: the turn
  // along it and the quiet iterations from there; take where they converged
  // lower than Eg by kLower (the same on every process).
  struct TurnedRerun {
    int32_t take = 0;
    double angle = 0.0, Et = 0.0, Er = 0.0;
  };
  auto turned_rerun = [&](std::vector<double>& way, double Eg) {
    TurnedRerun t;
    if (down.explicit_ci && !explicit_ci) explicit_ci_room(NT, 0);
    t.angle = downhill_angle(way, down, {H, Enuc, conv, wguard, mg}, &t.Et);
    if (master) {
      for (double& x : way) x *= t.angle;
      write_doubles(kXvo, 0, way);
    }
    mcXvo(kXvo, Ca, N, nc, no, U);
    SubspaceInputs quiet = down;
    quiet.quiet = true;
    iterate(quiet);
    if (master && converged) t.Er = read_doubles(kECI, 0, 1)[0];
    t.take = master && converged && t.Er < Eg - kLower ? 1 : 0;
    mpi_message(&t.take, 1, kMsgInt32, 0, 'b');
    return t;
  };
  // After a rerun: the first point back where it stays, else the rerun's
  // end checked for a saddle as any end (turned: the rerun went from a turn
  // off a saddle).
  auto settle = [&](int32_t take, const KeptPoint& first_point, bool turned) {
    if (!take) {
      put_back(first_point.c, first_point.e, first_point.v);
      converged = 1;
    } else {
      go_downhill(turned);
    }
  };
  // The point held in the records, a ground state of energy Eg: where its
  // curvature search finds a saddle, the turned rerun, its line begun by
  // say(lowest curvature, rerun) on the master and ended here; take as
  // turned_rerun's (0 where no saddle).
  auto saddle_rerun = [&](double Eg, const std::function<void(double, const TurnedRerun&)>& say) {
    std::vector<double> way(nx, 0.0);
    const double lowest = ground_curvature(sub, NT, H, Enuc, conv, way.data());
    if (!(lowest < kSaddle)) return int32_t{0};
    const TurnedRerun t = turned_rerun(way, Eg);
    if (master) {
      say(lowest, t);
      if (t.take) std::printf("E=%.10lf, %.10lf lower, stands\n", t.Er, t.Er - Eg);
      else if (converged) std::printf("E=%.10lf, not lower: the first point stands\n", t.Er);
      else std::printf("not converged: the first point stands\n");
      std::fflush(stdout);
    }
    return t.take;
  };
  // A ground state whose start orbitals lie at a stationary point (the
  // first gradient below kStartGate) may leave it along a rotation of
  // rounding, not its way down: where the start is a saddle the iterations
  // go once more, quiet, from the start turned along its way down, and the
  // lower point stands (ketene cc-pVDZ, CAS(2,2), from the RHF orbitals, a
  // saddle of curvature -0.0100 with G = 1.1e-4: the steps ended at
  // -151.75932263, and from the turn at -151.76699220, as MCSCF).
  int32_t start_check = converged && !R && sA == 0 && restart && turns == 0 && g_start < kStartGate ? 1 : 0;
  mpi_message(&start_check, 1, kMsgInt32, 0, 'b');
  if (start_check) {
    const KeptPoint first_point = keep_point(int64_t{mg} * NT);
    double Eg = 0.0;
    if (master) Eg = read_doubles(kECI, 0, 1)[0];
    put_back(first_point.c0, e_start, first_point.v);
    const int32_t take = saddle_rerun(Eg, [&](double lowest, const TurnedRerun& t) {
      std::printf(" CASSCF: converged, E=%.10lf; the start orbitals are a saddle point (orbital-rotation curvature"
                  " %.6lf): again from them turned by %.2lf along the way down (E=%.10lf): ", Eg, lowest, t.angle,
                  t.Et);
    });
    settle(take, first_point, true);
  }
  // A ground state whose steps passed near a stationary point and left it
  // (watch_passed) left it along their own rotation, not along its way
  // down: where that point is a saddle the iterations go once more, quiet,
  // from it turned along its way down, and the lower point stands (C2H4+
  // 6-31G, CAS(5,5): -77.71074684 past a saddle at -77.69607391, and from
  // it turned -77.71485905, MCSCF's point, on one and two processes). The
  // start saddle's rerun, or a turn, has looked already.
  int32_t passed_check = converged && grow && restart && turns == 0 && !start_check && passed.left ? 1 : 0;
  mpi_message(&passed_check, 1, kMsgInt32, 0, 'b');
  if (passed_check) {
    const KeptPoint first_point = keep_point(int64_t{mg} * NT);
    double Eg = 0.0, Ep = 0.0;
    if (master) Eg = read_doubles(kECI, 0, 1)[0];
    put_back(passed.c, passed.e, passed.v);
    if (master) Ep = read_doubles(kECI, 0, 1)[0];
    const int32_t take = saddle_rerun(Eg, [&](double lowest, const TurnedRerun& t) {
      std::printf(" CASSCF: converged, E=%.10lf; the steps passed a saddle point, E=%.10lf with orbital-rotation"
                  " curvature %.6lf (G = %.2e): again from it turned by %.2lf along the way down (E=%.10lf): ",
                  Eg, Ep, lowest, passed.g, t.angle, t.Et);
    });
    settle(take, first_point, true);
  }
  int32_t relax = check_relaxed && converged ? 1 : 0;
  mpi_message(&relax, 1, kMsgInt32, 0, 'b');
  SubspaceInputs turned = sub;
  turned.explicit_ci = turn_explicit ? 1 : explicit_ci;
  for (int turn = 0; relax; ++turn) {
    std::vector<double> way(nx, 0.0);
    const double lowest = relaxed_curvature(turn ? turned : sub, H, Enuc, conv, wguard, NT, mg, way.data());
    if (lowest >= kSaddle) break;
    double E = 0.0;
    if (master) {
      double W = 0.0;
      for (int s = 0; s < m; ++s) {
        E += weights[s] * energies[s];
        W += weights[s];
      }
      E /= W;
    }
    if (turn == kSaddleTurns)
      stop_together(" CASSCF: the average is at a saddle point after %d turns along the way down, E=%.10lf with"
                    " curvature %.6lf of the CI-relaxed energy: no energy is given as a result\n",
                    kSaddleTurns, E, lowest);
    if (master) {
      std::printf(" CASSCF: the average converged to a saddle point, E=%.10lf with curvature %.6lf of the CI-relaxed"
                  " energy: again from its orbitals turned by %.2lf along the way down\n", E, lowest, kSaddleTurn);
      std::fflush(stdout);
      for (double& x : way) x *= kSaddleTurn;
      write_doubles(kXvo, 0, way);
    }
    if (turn == 0 && turned.explicit_ci && !explicit_ci) explicit_ci_room(NT, 0);
    mcXvo(kXvo, Ca, N, nc, no, U);
    iterate(turned);
    if (master && !converged) {
      cut_level_line(e_start, roots_start, nc, no, m);
      stop_at_limit("CASSCF", iterations, "iterations", "iterations", "mcscf");
    }
  }
  int32_t ground = converged && !R && sA == 0 ? 1 : 0;
  mpi_message(&ground, 1, kMsgInt32, 0, 'b');
  // A ground state from the start space of whole levels at a saddle: the
  // symmetric point its way down leaves is not the minimum, which breaks the
  // symmetry anyway (BeO STO-3G: the sigma-sigma* saddle 12 mEh above the
  // minimum off the axis; linear C3 6-31G, 5.6 mEh). The iterations go once
  // more, quiet, from the cut start (the second start turned as at the
  // first), and the lower solution stands; the saddle's own point is put
  // back and its last CI made again. So too from a minimum: the CI in the
  // start orbitals does not rank the points the two starts converge to
  // (HCCH, CAS(2,2): from the whole levels a minimum 11.3 mEh above the cut
  // start's in 6-31G, whose CI was 15 mEh the lower, and 9.6 mEh in cc-pVDZ,
  // whose CI was 0.3 mEh the higher; the cut start's is Psi4's point). A
  // saddle the iterations turned down from needs no cut start: where they
  // did, they reached its point or a lower one (BeO STO-3G and CO2 6-31G,
  // CAS(6,6): the same; C3 6-31G, CAS(6,6), 0.04 mEh lower; CO2 cc-pVDZ,
  // CAS(6,6): 29.9 mEh lower, where the cut start took 8 of 10.6 s).
  const int32_t back = ground && moved && turns == 0 ? 1 : 0;
  if (back) {
    const KeptPoint whole_point = keep_point(NT);
    double Ew = 0.0;
    if (master) {
      Ew = read_doubles(kECI, 0, 1)[0];
      write_doubles(Ca, 0, cut_c);
      write_doubles(ea, 0, cut_e);
      write_doubles(kC0, 0, cut_c);
    }
    SubspaceInputs cut_sub = sub;
    cut_sub.quiet = true;
    iterate(cut_sub);
    // Mirror solutions have one energy: the turned start, which chooses
    // between them, runs only for a solution that stands (CO2 cc-pVDZ,
    // CAS(6,6): 3.3 mEh above the saddle, its second run 48 iterations).
    int32_t turn = master && converged && read_doubles(kECI, 0, 1)[0] < Ew - kLower ? 1 : 0;
    mpi_message(&turn, 1, kMsgInt32, 0, 'b');
    if (turn) {
      casDnn(D, kD0oo, Ca, N, nc, no);
      if (master) add_Xn(D, D, kDnnc, 0, 0, 0, 1.0, 2.0, M);
      turn = cas_broken_symmetry(S, D, N, false) ? 1 : 0;
    }
    if (turn) {
      if (master) add_Xn(Ca, kC0, kC0, 0, 0, 0, 1.0, 0.0, NN);
      push_orbitals(kXvo, Ca, N, nc, no, U, nx);
      iterate(cut_sub);
    }
    double Ec = 0.0;
    if (master) Ec = read_doubles(kECI, 0, 1)[0];
    int32_t take = master && converged && Ec < Ew - kLower ? 1 : 0;
    mpi_message(&take, 1, kMsgInt32, 0, 'b');
    const bool done = converged != 0;
    if (!take) put_back_point(whole_point);
    if (master) {
      std::printf(" CASSCF: from the start space of whole levels converged, E=%.10lf; again from the start space"
                  " that cuts the level (its CI in the start orbitals E=%.10lf, against %.10lf): ",
                  Ew, cut_ci, chosen_ci);
      if (take) std::printf("E=%.10lf, %.10lf lower, stands\n", Ec, Ec - Ew);
      else if (done) std::printf("E=%.10lf, not lower: the whole levels' point stands\n", Ec);
      else std::printf("not converged: the whole levels' point stands\n");
      std::fflush(stdout);
    }
    // The cut start's point taken goes downhill too.
    if (take) go_downhill(false);
  }
  // A ground state (the point standing after the other starts) of as many
  // alpha as beta electrons whose active space holds neither frontier orbital (the highest inactive one above its
  // occupied active ones, the lowest external one below its empty ones),
  // with an active gap more than kFrontierGap times the frontier gap
  // outside it, has left the near-degenerate pair out: a minimum of its
  // own that no turn leaves. The iterations go once more, quiet, from its
  // orbitals with that inactive orbital and the lowest active one swapped
  // (a saddle their steps pass turned as after the first run), and the
  // lower point stands (twisted CF2=CH2 6-31G, CAS(4,4), from the RHF
  // orbitals: -275.53576431, closed shell, inactive orbital 14 at -0.302,
  // external 19 at 0.143, active gap 1.260 against 0.445; 1.48e-2 above the
  // CAS(2,2) singlet its space holds; from the swap the Ms = 0 triplet
  // -275.57091351, MCSCF's point). Over the CASSCF decks the ratio is at
  // most 1.58 elsewhere (ketene cc-pVDZ, CAS(2,2)), where the rerun finds
  // nothing lower.
  int32_t swap_check = 0;
  int swap_core = -1, swap_active = -1;
  if (master && converged && grow && restart && nc > 0 && na == nb && na > 0 && na < no && nc + no < N) {
    const std::vector<double> ef = read_doubles(ea, 0, N);
    swap_core = static_cast<int>(std::max_element(ef.begin(), ef.begin() + nc) - ef.begin());
    swap_active = static_cast<int>(std::min_element(ef.begin() + nc, ef.begin() + nc + no) - ef.begin());
    std::vector<double> act(ef.begin() + nc, ef.begin() + nc + no);
    std::sort(act.begin(), act.end());
    const double homo = ef[swap_core], lumo = *std::min_element(ef.begin() + nc + no, ef.end());
    const double occupied = act[na - 1], empty = act[na];
    swap_check = homo > occupied && lumo < empty && empty - occupied > kFrontierGap * (lumo - homo) ? 1 : 0;
  }
  mpi_message(&swap_check, 1, kMsgInt32, 0, 'b');
  if (swap_check) {
    const KeptPoint first_point = keep_point(int64_t{mg} * NT);
    double Eg = 0.0;
    if (master) {
      Eg = read_doubles(kECI, 0, 1)[0];
      std::vector<double> c = first_point.c, e = first_point.e;
      std::swap_ranges(c.begin() + int64_t{swap_core} * N, c.begin() + int64_t{swap_core + 1} * N,
                       c.begin() + int64_t{swap_active} * N);
      std::swap(e[swap_core], e[swap_active]);
      write_doubles(Ca, 0, c);
      write_doubles(ea, 0, e);
    }
    SubspaceInputs quiet = sub;
    quiet.quiet = true;
    passed = PassedPoint{};
    watch = &passed;
    iterate(quiet);
    watch = nullptr;
    double Er = 0.0;
    if (master && converged) Er = read_doubles(kECI, 0, 1)[0];
    int32_t take = master && converged && Er < Eg - kLower ? 1 : 0;
    mpi_message(&take, 1, kMsgInt32, 0, 'b');
    int32_t left = !take && passed.left ? 1 : 0;
    mpi_message(&left, 1, kMsgInt32, 0, 'b');
    if (master) {
      std::printf(" CASSCF: converged, E=%.10lf with inactive orbital %d above active orbital %d: again from them"
                  " swapped: ", Eg, swap_core + 1, swap_active + 1);
      if (take) std::printf("E=%.10lf, %.10lf lower, stands\n", Er, Er - Eg);
      else if (converged) std::printf("E=%.10lf, not lower%s\n", Er, left ? "" : ": the first point stands");
      else std::printf("not converged: the first point stands\n");
      std::fflush(stdout);
    }
    // Their steps may pass the saddle the way to the lower point leaves.
    if (left) {
      double Ep = 0.0;
      put_back(passed.c, passed.e, passed.v);
      if (master) Ep = read_doubles(kECI, 0, 1)[0];
      take = saddle_rerun(Eg, [&](double lowest, const TurnedRerun& t) {
        std::printf(" CASSCF: the swapped start's steps passed a saddle point, E=%.10lf with orbital-rotation"
                    " curvature %.6lf (G = %.2e): again from it turned by %.2lf along the way down (E=%.10lf): ",
                    Ep, lowest, passed.g, t.angle, t.Et);
      });
    }
    settle(take, first_point, left != 0);
  }
  // The string CI's one state is its lowest root of either spin-flip
  // parity: an Ms = 0 triplet may be the lowest root in its own orbitals
  // only (N2 at 2 A, CAS(6,6) in cc-pVDZ: 10.5 mEh above the singlet the
  // default route reaches). The iterations run once more, quiet, from the
  // start orbitals with the CI kept to the even parity from the closed
  // shell, and the lower solution stands; the triplet's own point is put
  // back and its last CI made again from its vector.
  double S2 = 0.0;
  CiFlipMap flip;
  const bool string_one = ground && m == 1 && restricted && !explicit_ci && restart && na == nb;
  const char* spin = string_one && ci_spin_squared(kTCI, 0, NT, na, nb, no, K, true, &S2) ? spin_name(S2) : nullptr;
  const bool follow = spin && S2 > 1.0 && S2 < 3.0 && ci_flip_map(na, nb, no, K, true, &flip);
  if (follow) {
    std::vector<double> c, e, v;
    double Et = 0.0;
    if (master) {
      c = read_doubles(Ca, 0, NN);
      e = read_doubles(ea, 0, N);
      v = read_doubles(kTCI, 0, NT);
      Et = read_doubles(kECI, 0, 1)[0];
      add_Xn(Ca, kC0, kC0, 0, 0, 0, 1.0, 0.0, NN);
    }
    const CiFlip view = flip.view();
    SubspaceInputs even_sub = sub;
    even_sub.even = &view;
    even_sub.quiet = true;
    iterate(even_sub);
    const int more = ran;
    double Es = 0.0, S2s = 0.0;
    if (master) Es = read_doubles(kECI, 0, 1)[0];
    const char* other = ci_spin_squared(kTCI, 0, NT, na, nb, no, K, true, &S2s) ? spin_name(S2s) : nullptr;
    int32_t take = master && converged && Es < Et ? 1 : 0;
    mpi_message(&take, 1, kMsgInt32, 0, 'b');
    const bool done = converged != 0;
    if (!take) put_back(c, e, v);
    if (master) even_parity_line("CASSCF", spin, Et, S2, more, other, Es, take, done);
  }
  // A converged ground state of one determinant with empty active orbitals
  // may be a stationary point whose way down turns two of them at once, at
  // fourth order (pair_orbitals.cpp): the iterations go once more, quiet,
  // from its empty active orbitals turned onto the pair natural orbitals and
  // then by the fixed turn into the external ones, and the lower solution
  // stands; the point's own orbitals are put back and its last CI made again.
  int32_t whole = 0;
  std::vector<double> c1, e1, v1;
  double E1 = 0.0, most = 0.0;
  if (ground && restart && master) {
    c1 = read_doubles(Ca, 0, NN);
    e1 = read_doubles(ea, 0, N);
    v1 = read_doubles(kTCI, 0, NT);
    E1 = read_doubles(kECI, 0, 1)[0];
    most = pair_natural_start(Ca, kD0oo, kRnono, kF0nno, N, nc, no, na, nb);
    whole = most >= 0.0 ? 1 : 0;
    if (whole) {
      // The pair natural orbitals follow the na occupied ones.
      std::vector<int32_t> empty(no, 0);
      for (int t = na; t < no; ++t) empty[t] = 1;
      std::vector<double> x(nx, 0.0);
      empty_active_turn(x.data(), nx, empty.data(), no, N - nc - no);
      write_doubles(kXvo, 0, x);
    }
  }
  mpi_message(&whole, 1, kMsgInt32, 0, 'b');
  if (whole) mcXvo(kXvo, Ca, N, nc, no, U);
  if (whole) {
    SubspaceInputs pair_sub = sub;
    pair_sub.quiet = true;
    iterate(pair_sub);
    const int more = ran;
    double Ep = 0.0;
    if (master) Ep = read_doubles(kECI, 0, 1)[0];
    int32_t take = master && converged && Ep < E1 - kLower ? 1 : 0;
    mpi_message(&take, 1, kMsgInt32, 0, 'b');
    const bool done = converged != 0;
    if (!take) put_back(c1, e1, v1);
    if (master) {
      std::printf(
          " CASSCF: converged to one determinant, E=%.10lf, whose empty active orbitals correlate nothing;"
          " again from the pair natural orbitals of its occupied ones (largest occupation %.2e), turned into the"
          " external ones: ",
          E1, most);
      if (take)
        std::printf("E=%.10lf, %.10lf lower (%d iterations), stands\n", Ep, Ep - E1, more);
      else if (done)
        std::printf("E=%.10lf, not lower (%d iterations): the determinant stands\n", Ep, more);
      else std::printf("not converged: the determinant stands\n");
      std::fflush(stdout);
    }
  }
  if (ground) check_saddle(sub, NT, follow, H, Enuc, conv);
  const bool relaxed = R && explicit_ci;
  if (R) {
    // The target state (or transition) in the averaged orbitals.
    GCASSCF(H, integrals, Ca, kGno, kHoo, kRoooo, Enuc, 0.1 * conv, kDoo, kPoooo, kTCI, kECI, kFnnc, kFnno, kDnnc,
            kRnnoo, kRnono, kRnooo, nullptr, N, nc, no, na, nb, K, mg, sA, sB, restricted, explicit_ci, 1, 1);
  }
  // After the CI printout of the averaged orbitals, from that CI's roots.
  if (R && !excited && m > 1) {
    int32_t cut = converged;
    mpi_message(&cut, 1, kMsgInt32, 0, 'b');
    if (cut)
      converged_cut_line(weights, m, explicit_ci ? static_cast<int>(NT) : mg, !explicit_ci && restricted, 0.1 * conv,
                         na, nb, no, K, NT);
    if (cut)
      other_spin_line(weights, m, explicit_ci != 0, restricted != 0, 0.1 * conv, na, nb, no, K, NT);
  }
  if (relaxed) {
    // Its orbital gradient against the Hessian of the average (CI relaxed):
    // the multipliers kappa in "mc.Xvo", C1 = C kappa; the target's G, "W",
    // densities and two-particle density gain the first-order terms.
    double gmax = 0, reach = 0;
    mcGvo(kGvo, kG0no, Ca, &gmax, N, nc, no, U);
    if (master) {
      const std::vector<double> g = read_doubles(kGvo, 0, nx);
      reach = std::sqrt(dotseq(g.data(), g.data(), nx));
    }
    mpi_message(&reach, 1, kMsgDouble, 0, 'b');
    mcGvo(kGvo, kGno, Ca, &gmax, N, nc, no, U);
    // Converged multipliers in energy runs too: the relaxed density's dipole
    // is the derivative of the state's energy only with them.
    multiplier_subspace(sub, threshold, reach, sA);
    mcX1vo(kXvo, kC1, Ca, 0, N, nc, no, U);
    YCASSCF(integrals, Ca, kC1, kG1no, kH1oo, kR1oooo, kHoo, kRoooo, kD0oo, kP0oooo, kD1oo, kP1oooo, kFnnc, kF0nno, kF1nn, kFnn1,
            kD1nn, kRnnoo, kRnono, kRnooo, kR1nooo, kTCI, kECI, weights, N, nc, no, na, nb, K, m, -1, -1, restricted,
            explicit_ci);
    if (master) add_Xn(kGno, kGno, kG1no, 0, 0, 0, 1.0, 1.0, int64_t{N} * n);
    casWnn(W, kGno, Ca, kG0no, kC1, N, n);
    casDnn(D, kDoo, Ca, N, nc, no);
    casDnn(kDnno, kD0oo, Ca, N, nc, no);
    if (master) add_Xn(kDnno, kDnno, kDnno, M, 0, 0, 1.0, 0.0, M);
    casDnn(kDnno, kD1oo, Ca, N, nc, no);
    if (master) {
      // D1a, D1b: the first-order inactive and active AO densities.
      std::vector<double> d = read_doubles(D, 0, M), c = read_doubles(kDnnc, 0, 2 * M), o = read_doubles(kDnno, 0, 2 * M);
      const std::vector<double> d1 = read_doubles(kD1nn, 0, 2 * M);
      for (int64_t t = 0; t < M; ++t) {
        o[t] += 2 * d1[t] + 2 * d1[M + t];
        d[t] += o[t];
        c[M + t] = 2 * d1[t];
        o[t] = 2 * d[t];
        if (sA == sB) {
          d[t] += 2 * c[t];
          o[t] += 2 * c[t];
        }
      }
      write_doubles(D, 0, d);
      write_doubles(kDnnc, 0, c);
      write_doubles(kDnno, 0, o);
    }
    mcPnnoo(kPnnoo, kPoooo, Ca, Ca, N, nc, 1.0, 0.0, no);
    mcPnnoo(kPnnoo, kP1oooo, Ca, Ca, N, nc, 1.0, 1.0, no);
    mcPnnoo(kPnnoo, kP0oooo, Ca, kC1, N, nc, 4.0, 1.0, no);
  } else {
    casWnn(W, R ? kGno : kG0no, Ca, nullptr, nullptr, N, n);
    casDnn(D, R ? kDoo : kD0oo, Ca, N, nc, no);
    if (master) {
      std::vector<double> d(M), dc(M);
      disk_read(D, 0, d.data(), 8 * M);
      disk_read(kDnnc, 0, dc.data(), 8 * M);
      if (sA == sB)
        for (int64_t k = 0; k < M; ++k) d[k] += 2 * dc[k];
      disk_write(D, 0, d.data(), 8 * M);
      if (gradient) {
        // The two-electron energy as DJKmcI takes it: A = Dc, B = 2 (Dc + Dact)
        // = 2 (D - Dc), primed pair zero; the active part from the pair densities.
        std::vector<double> a(2 * M, 0.0), b(2 * M, 0.0);
        for (int64_t k = 0; k < M; ++k) {
          a[k] = dc[k];
          b[k] = 2 * (d[k] - dc[k]);
        }
        disk_write(kDnnc, 0, a.data(), 8 * 2 * M);
        disk_write(kDnno, 0, b.data(), 8 * 2 * M);
      }
    }
    if (gradient) mcPnnoo(kPnnoo, kP0oooo, Ca, Ca, N, nc, 1.0, 0.0, no);
  }
  states_spin_line(kTCI, NT, na, nb, no, K, restricted != 0, m, weights);
  state_broken_symmetry("CASSCF", S, D, N);
  if (master) {
    for (int s = 0; s < m; ++s) energies[s] = 0;
    disk_read(kECI, 0, energies, 8 * int64_t{m});
  }
  if (gradient) DJKmcI(kDnnc, kDnno, kPnnoo, Ca, integrals, N, nc, no);
  if (master)
    for (int r = static_cast<int>(sizeof records / sizeof records[0]) - 1; r >= 0; --r) disk_free(records[r].name);
  timer("CAS-SCF Calculation", '+');
  for (const char* t : {"Integral Transformation", "Configuration Interaction", "CAS-SCF Calculation"}) timer(t, 'r');
}

}  // namespace qv
