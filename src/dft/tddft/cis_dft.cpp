// CIS-DFT iterations. With F_m the derivative of the sum of the state
// energies with respect to base density m, the derivative of that sum with
// respect to t_k is 2 (Fvv t_k - t_k Foo) (hole slot for Foo, particle slot
// for Fvv); its parts along t_k (the normalisation) and along the lower
// states (their orthogonality) are removed. A run that reaches the iteration
// limit names every state above the threshold with " no convergence!".
// Where orbitals are degenerate the joint iterations only rank the states,
// which trust-region Newton steps then solve one at a time (below).
// Tests: tests/dft/tddft/cis_dft_test.cpp (the amplitude gradient against
// differences of the state energy, convergence of the iterations),
// tests/dft/tddft/trust_step_test.cpp (the subspace step), the deck
// tests/decks/dft/dfcis_lowest_roots.py (N2's states on and off the axis).
#include "dft/tddft/cis_dft.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "correlation/conventional/subspace_eigen.hpp"
#include "dft/tddft/pair_momenta.hpp"
#include "dft/tddft/records.hpp"
#include "dft/tddft/trust_step.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr int kHistory = 5;
// Hartree: the step's denominators d + s are at least this (s the shift that keeps them so).
constexpr double kLeastDenominator = 0.25;
// Hartree: the plain joint steps' denominators d - w + kShiftMargin are at
// least kLeastShifted (dfcisTvo); the margin stands for the coupling's part of
// the curvature, without which plain steps overshoot and cycle (ketene C1).
constexpr double kShiftMargin = 0.05;
constexpr double kLeastShifted = 0.1;
// A guard state stands above the asked ones when its lead exceeds this many
// times the lowering its step expects (g^2 over the smallest denominator).
constexpr double kGuardSettle = 10.0;
// The limit counts the iterations of the asked states' solve; each solve the
// missed-root check starts (a round of the states it adds, or all states
// again once one of them lies below the asked ones) has that many of its own,
// at most kGuardSolves of them (HNO 6-31G, 7 states: the asked ones converge
// at the last of 32 iterations, and the check's states settle in 3 more; 8
// states: one of them lies below the 8th, and all 10 take 32 more).
constexpr int kGuardSolves = 4;
constexpr const char* kTime = "CIS-DFT Energies";
// Hartree: a turned pair replaces a converged one when it lies this much lower.
constexpr double kTurnGain = 1.0e-6;

// Removes from x (length L) its parts along the vectors of `base`.
void project_out(double* x, const double* base, int count, int64_t L) {
  for (int j = 0; j < count; ++j) add(x, base + j * L, L, -dot(base + j * L, x, L));
}

// Master: stores amplitudes and gradients of the c states in the circular
// history and replaces both, state by state, by their DIIS combination (one
// set of weights for all would hold every state to the slowest one's turns,
// such as the grid's slight preference among the orientations of a pair).
void dfcisTK(const char* T, const char* G, const char* TK, const char* GK, int* slot, int* count, int c,
             int64_t L) {
  const int64_t cL = int64_t{c} * L;
  *count = std::min(kHistory, *count + 1);
  std::vector<double> t(cL), g(cL);
  disk_read(T, 0, t.data(), 8 * cL);
  disk_read(G, 0, g.data(), 8 * cL);
  disk_write(TK, 8 * cL * *slot, t.data(), 8 * cL);
  disk_write(GK, 8 * cL * *slot, g.data(), 8 * cL);
  const int n = *count;
  std::vector<double> all(n * cL), allt(n * cL), B(packed_size(n)), w(n);
  disk_read(GK, 0, all.data(), 8 * cL * n);
  disk_read(TK, 0, allt.data(), 8 * cL * n);
  for (int k = 0; k < c; ++k) {
    const int64_t o = k * L;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) B[packed_index(i, j)] = dot(all.data() + i * cL + o, all.data() + j * cL + o, L);
    diiseq(B.data(), w.data(), n);
    std::printf(" diis:");
    prmat(w.data(), 1, n, 0);
    clear(t.data() + o, L, 0.0);
    clear(g.data() + o, L, 0.0);
    for (int i = 0; i < n; ++i) {
      add(t.data() + o, allt.data() + i * cL + o, L, w[i]);
      add(g.data() + o, all.data() + i * cL + o, L, w[i]);
    }
  }
  disk_write(T, 0, t.data(), 8 * cL);
  disk_write(G, 0, g.data(), 8 * cL);
  *slot = *slot + 1 == kHistory ? 0 : *slot + 1;
}

// Master: the step's denominators d + s of record A (the orbital-energy
// differences), s the shift that keeps the smallest at kLeastDenominator.
std::vector<double> step_denominators(const char* A, int64_t L) {
  std::vector<double> d(L);
  disk_read(A, 0, d.data(), 8 * L);
  const double s = std::max(0.0, kLeastDenominator - *std::min_element(d.begin(), d.end()));
  for (double& x : d) x += s;
  return d;
}

// Master: t_k -= G_k / D_k, orthogonal to the updated lower states, length 1;
// the states taken in energy order (order[0] the lowest). D_k = d + s, or,
// with w given (w[k] the excitation E_k - Escf of state k), about the
// curvature's diagonal, d - w[k] + kShiftMargin, at least kLeastShifted: G_k's
// part along a configuration of difference d is about (d - w[k]) times the
// amplitude's error, so d + s leaves the fraction 1 - (d - w[k]) / (d + s) of
// it, near 1 for the configurations just above the state (ketene distorted to
// C1, 6-31G: its third state, w = 0.306 Eh, crawled at 0.9 a step among
// differences of 0.35 to 0.40 Eh and took 39 iterations, 21 so).
void dfcisTvo(const char* T, const char* G, const char* A, const int* order, int n, int v, int c, const double* w) {
  const int64_t L = int64_t{n} * v;
  std::vector<double> t(c * L), g(c * L), raw(L);
  disk_read(T, 0, t.data(), 8 * c * L);
  disk_read(G, 0, g.data(), 8 * c * L);
  disk_read(A, 0, raw.data(), 8 * L);
  const std::vector<double> d = step_denominators(A, L);
  for (int r = 0; r < c; ++r) {
    const int k = order[r];
    double* x = t.data() + k * L;
    for (int64_t q = 0; q < L; ++q)
      x[q] -= g[k * L + q] / (w != nullptr ? std::max(raw[q] - w[k] + kShiftMargin, kLeastShifted) : d[q]);
    for (int j = 0; j < r; ++j) project_out(x, t.data() + order[j] * L, 1, L);
    scale(x, L, 1.0 / std::sqrt(dot(x, x, L)));
  }
  disk_write(T, 0, t.data(), 8 * c * L);
}

// Master: the largest amount by which the excitation Es[k] - Escf of a
// unit start vector lies below the difference of its configuration.
double dfcis_shift(const char* T, const char* A, const double* Es, double Escf, int c, int64_t L) {
  std::vector<double> t(c * L), d(L), ds(c), as(c);
  disk_read(T, 0, t.data(), 8 * c * L);
  disk_read(A, 0, d.data(), 8 * L);
  for (int k = 0; k < c; ++k) {
    const double* x = t.data() + k * L;
    int64_t at = 0;
    for (int64_t q = 1; q < L; ++q)
      if (std::fabs(x[q]) > std::fabs(x[at])) at = q;
    ds[k] = d[at];
    as[k] = Es[k] - Escf;
  }
  return guard_shift(ds.data(), as.data(), c);
}

// Master: the configurations the c states t hold less than half of whose
// difference lies below bound (at most kGuardMargin, and a degenerate set
// of differences whole), ascending in difference.
std::vector<int64_t> dfcis_missed(const double* t, int c, const char* A, int64_t L, double bound) {
  std::vector<double> d(L), held(L, 0.0);
  disk_read(A, 0, d.data(), 8 * L);
  for (int k = 0; k < c; ++k) guard_hold(t + k * L, L, held.data());
  std::vector<int64_t> all = guard_missed(d.data(), held.data(), L, bound, static_cast<int>(L));
  size_t keep = std::min<size_t>(all.size(), kGuardMargin);
  while (keep > 0 && keep < all.size() && d[all[keep]] - d[all[keep - 1]] < kGuardDegenerate) ++keep;
  all.resize(keep);
  return all;
}

// x, y orthonormal: x <- (x + sign y) / sqrt 2, y <- (y - sign x) / sqrt 2.
void turn_pair(double* x, double* y, double sign, int64_t L) {
  const double h = 1.0 / std::sqrt(2.0);
  for (int64_t q = 0; q < L; ++q) {
    const double a = x[q], b = y[q];
    x[q] = h * (a + sign * b);
    y[q] = h * (b - sign * a);
  }
}

// The degenerate pairs among the lowest `need` states (sorted energies, order
// their states): consecutive ones within kGuardDegenerate, each state in one.
std::vector<int> dfcis_pairs(const double* sorted, const int* order, int need) {
  std::vector<int> pairs;
  for (int r = 0; r + 1 < need; ++r)
    if (sorted[r + 1] - sorted[r] < kGuardDegenerate) {
      pairs.push_back(order[r]);
      pairs.push_back(order[r + 1]);
      ++r;
    }
  return pairs;
}

// Master: the c vectors of record X less their parts along the nf fixed
// ones; g given: X holds gradients and g their norms; order given: X holds
// states, each then orthogonal to those before it in order and of length 1.
void dfcis_orthogonal(const char* X, const double* fixed, int nf, const int* order, double* g, int c, int64_t L) {
  std::vector<double> x(c * L);
  disk_read(X, 0, x.data(), 8 * c * L);
  for (int r = 0; r < c; ++r) {
    const int k = order != nullptr ? order[r] : r;
    double* y = x.data() + k * L;
    project_out(y, fixed, nf, L);
    if (order != nullptr) {
      for (int j = 0; j < r; ++j) project_out(y, x.data() + order[j] * L, 1, L);
      scale(y, L, 1.0 / std::sqrt(dot(y, y, L)));
    }
    if (g != nullptr) g[k] = std::sqrt(dot(y, y, L));
  }
  disk_write(X, 0, x.data(), 8 * c * L);
}

// The Newton solve, where orbitals are degenerate (linear molecules): the
// joint iterations run to kJointThreshold, then the asked states are solved
// one at a time in energy order, each by trust-region Newton on the unit
// sphere orthogonal to the states below it, which stay fixed. One at a time
// even within a degenerate set: that is the sequential condition itself
// (a state's gradient has no part along those above it), where a joint
// minimum of a set's energies leaves equal, not zero, parts between them.
// A state's soft modes (its hole orientation turned against its particle
// orientation within degenerate orbital pairs, ~1e-4 Eh/rad^2 against
// denominators of 0.36 Eh, its orientation against the grid, its mixing
// with its partners) are directions of the Newton subspace from the start,
// so a saddle held by symmetry, whose gradient has no part along them, is
// left along its negative curvature. The joint DIIS steps only rank the
// states: on the soft modes they drift at gradients of 1e-3 (N2 on two
// processes), so they stop at 1e-2 and the Newton steps do the rest.
constexpr double kJointThreshold = 1.0e-2;
// The least number of states the joint iterations rank where orbitals are
// degenerate: every count up to it draws its Newton starts from the same
// joint states (CH3F cc-pVDZ with the count asked alone, n = 1 or 2: state 1
// ended in the higher of its two minima, which 8 joint states avoid).
constexpr int kJointLeast = 8;
// The gradient at which the states ranked beyond the asked ones count as converged.
constexpr double kJointLoose = 5.0e-2;
// The forward-difference step of the Hessian products along unit tangents
// (one probe per direction, the gradient at the point known): the gradient
// is exact for the grid energy and smooth, so the error is kProbe times its
// second derivative, 1e-5 of the stiff curvatures (0.4 Eh) and far less
// along the soft turns, whose energy is a slow function of the angle, and
// rounding in the gradient (1e-14 absolute) divided by kProbe stays near
// 1e-9, below the soft curvatures (1e-4 Eh) by five orders.
constexpr double kProbe = 1.0e-5;
// Hartree (half the energy's curvature, per unit amplitude squared):
// curvatures within kFlat of zero count as flat; a lowest curvature below
// -kNegative is a saddle, never converged.
constexpr double kFlat = 1.0e-8;
constexpr double kNegative = 1.0e-6;
// The trust radius (amplitude norm, about radians of a turn): the first, the
// largest; the Newton subspace at most kSubspaceMost directions.
constexpr double kRadiusFirst = 0.2;
constexpr double kRadiusMost = 0.5;
constexpr int kSubspaceMost = 8;
// The Hessian products of a point are kept for the next ones while the
// steps since they were formed add up to at most kKeptStep (amplitude norm):
// the Hessian moves by the step times the third derivative, so near a minimum
// (steps of 1e-2 and less, the last ones 1e-5) the kept products model it to
// that share, the gradient at each point is exact and ends the solve, and a
// point needs fresh products only for its new directions (the divided
// gradient and residuals), not its whole subspace again. At most kKeptMost
// directions are kept, the freshest first.
constexpr double kKeptStep = 3.0e-3;
constexpr int kKeptMost = 8;
// The inexact Newton step is solved until its residual is this share of the
// gradient at least (or the subspace is full): a tighter one costs more
// products at a point than it saves points.
constexpr double kForcingLeast = 0.1;
// A degenerate orbital pair's turn is a direction of a state holding this weight on it.
constexpr double kPairHeld = 1.0e-3;
// A direction is kept when this share of it is left outside those before it.
constexpr double kIndependent = 1.0e-3;
// The candidates of a state: the joint states (the next ones first, then
// those below, whose span the fixed states left where they turned) and the
// guard's, made orthogonal to the fixed ones and to one another, where
// kCandidateLeft of one is left, evaluated together.
constexpr double kCandidateLeft = 0.1;
// Hartree: every start within this of the lowest is solved, the lowest end
// kept. The start Newton takes from the lowest can lead into a higher basin
// (CH3F's fifth state, an E pair's configurations only in the guard's
// states), so which minimum a state ends in must not hang on which
// candidates the count asked or the rounding of a process count made lowest.
constexpr double kStartWindow = 5.0e-3;
// A start farther up is solved too where its energy less kReach times
// the fall of its first step by the denominators (divided_fall) lies below
// the lowest start, and below the lowest end once there is one: such a start
// is mostly a state below the lowest start turned away by the fixed states,
// on a slope steeper than the denominators model (CF2 6-31G: the fifth
// singlet, -236.99177114 Eh, is reached from a start at -236.9067 Eh whose
// step predicts a fall of 0.031 Eh; it falls 0.085 Eh, past the lowest
// start at -236.9580, which leads to the sixth). Most candidates of a large
// gradient (0.14 to 0.38 in CF2's and BF's runs) predict falls of 0.01 to
// 0.16 Eh and lie higher than three times that above the lowest: none
// qualifies in the lowest-roots deck's runs, whose steps are unchanged (at
// 4 its N2 12-state run solves six far starts more, to the same states).
constexpr double kReach = 3.0;
// A start's gradient tells nothing of a saddle held by symmetry: along its
// soft directions (the turns of the orbital pairs it holds, its mixing with
// its partners) the gradient is zero. So the candidates that are stationary
// as the joint iterations left them (gradient at most kJointThreshold) and
// lie less than the window (below) above the lowest start have their curvature
// along those directions probed (one forward difference each, all in one
// evaluation); a lowest curvature c below -kNegative (half-energy units)
// predicts a fall of |c| / 4, the energy being periodic along such a turn
// with the start and its image (or partner) a quarter period apart at its
// maxima, E = A + B cos 4 theta, c = -8 B, the fall 2 B. It stands beside
// the divided fall in the start's reach, the larger taken. BF STO-3G:
// state 3 (-122.2317 Eh) is reached from a pair of starts at -122.1243 Eh,
// 0.050 above the lowest start (which ends at -122.1745, the fault of n = 3
// to 6), whose mixing with their partner below has curvature -0.21 at a
// gradient of 3.7e-3: a predicted fall of 0.052 (its divided fall 1e-5).
// The window is the lowest-roots guard's retry bound above the lowest start
// (guard_retry_bound: at least 0.12 Eh, or twice as far as a state solved
// so far fell below its start), the reach a start may have that no
// diagonal test sees. The lowest-roots deck's runs probe 5 to 53 directions
// of 3 to 23 candidates a run (CF2, CH3F, P2, N2; within the noise of their
// time), none then solved: where a reach lies below the lowest start (CF2's
// state 3, P2's 4) it lies above the lowest end.
// A soft curvature below -kSteep is no ripple of a turn (those are ~1e-4)
// but a descent as steep as the stiff modes are curved (denominators of 0.1
// to 0.4 Eh), which the periodic model's fall does not bound: such a start
// may reach as far below the lowest start as the window reaches above it,
// and its solve is not left above the best end until its model is convex.
// HNC 6-31G: the Pi pair at -92.91757471 Eh (states 3 and 4) is reached only
// from a pair of starts at -92.79194 Eh, 0.101 above the lowest start, of
// soft curvature -0.063 (a predicted fall of 0.016 Eh; it falls 0.126); n = 3
// to 5 ended state 3 in a minimum at -92.89348339, 2.4e-2 Eh higher.
constexpr double kSteep = 1.0e-2;
// A later start is left once it turns onto the best end (overlap squared
// above kSamePoint) or lies kDropAbove over it with a gradient below
// kDropGradient: what its steps can still lower is far less (the turns'
// energies vary by ~2e-3 Eh over a whole period, the stiff modes lower by
// g^2 over the denominators).
constexpr double kSamePoint = 0.99;
constexpr double kDropAbove = 2.0e-4;
constexpr double kDropGradient = 3.0e-3;
// Hartree: the other candidates within this of the lowest are its partners
// (a degenerate set's): the state's mixing with them, a soft mode too
// (N2's isotropic pair turns on a circle), is a direction at every point.
constexpr double kPartnerWindow = 5.0e-3;
// A start's solve pauses at a gradient of kPause once its model is convex; of
// the paused ends only those that can still be the lowest are resumed, the
// others' last points are left out. A paused end lies above its minimum by
// about g^2 over the lowest curvature (half-energy units, so g^2 / c for the
// energy); kPauseMargin times that, with the curvature at least
// kPauseCurvature, is its margin.
constexpr double kPause = 1.0e-4;
constexpr double kPauseMargin = 10.0;
constexpr double kPauseCurvature = 1.0e-4;
// Hartree: a state solved this much below one solved before it was missed
// there (N2O cc-pVDZ on one process: the twelfth of 12 lay 1.2e-5 Eh below
// the ninth, which from it ends 1.1e-2 Eh lower); the states from that one
// on are solved again, at most kRestartsMost times.
constexpr double kOrderGain = 1.0e-6;
constexpr int kRestartsMost = 3;
// A candidate within this distance of one of the last state's is that one.
constexpr double kSameCandidate = 1.0e-10;
// Hartree: changes this small are rounding; a step whose change and prediction both are is taken.
constexpr double kRounding = 1.0e-10;
// Hartree: a saddle's two sides whose energies agree this well are mirror
// images (the grid's own asymmetry): formaldehyde cc-pVDZ's (C2v) states 2, 5
// and 8 have sides 4e-10 to 9e-10 apart, HNC's and N2's 6e-9 and 1.1e-8, and
// each pair's ends agree to 1e-10; the nearest sides that end apart lie 9e-6
// apart (stretched hydrazine, ends 7e-8 apart), CF2 6-31G's nearest 1e-7 (ends 3e-9).
constexpr double kMirror = 2.0e-8;
// The partner images combine the turns of at most this many pairs (3^k / 2 images).
constexpr int kImagePairs = 4;
// The scan after a state converges: angles j pi / kScanSteps, at most kScanRounds new solves.
// Where the pairs' momenta are known, the common rotation at j pi / kScanCommon:
// the grid's orientation of the state ripples its energy by ~2e-5 Eh with a
// period of ~22 degrees (acetylene), so the rotation is sampled every 6
// degrees and the lowest sample refined at the parabola through it and its neighbours.
constexpr int kScanSteps = 8;
constexpr int kScanCommon = 30;
constexpr int kScanRounds = 3;
// Hartree: a probe this much below the state starts its solve again. The
// turns hold minima closer than 1e-6 Eh that still differ by more than the
// decks' 1e-7 (P2 cc-pVDZ's first state alone ended at -682.23015720, a
// probe of its scan 1.4e-7 Eh lower, where every run of more states ends
// at -682.23015736).
constexpr double kScanGain = 5.0e-8;
// The scan turns the pairs holding this weight: HCN's two minima differ by
// 1e-5 Eh in the orientation of weights of 1e-4 on higher pi* pairs.
constexpr double kScanHeld = 1.0e-6;
// The turn of each aligned occupied pair within itself against the aligned
// virtual ones. At 0 and at pi/4 a mirror through the axis maps every start
// onto itself: at 0 N2's pi -> pi* starts sit on the saddle of their
// relative turn (the Newton solve of state 3 from them takes 16 steps), at
// pi/4 P2 cc-pVDZ's second state ends 1.6e-7 Eh above its partner. Of the
// turns between (pi/16, pi/8, 3 pi/16) 3 pi/16 ends P2's six lowest in exact
// pairs, with the fewest Newton steps (N2 state 3 in 15, P2 n = 6 in 63;
// pi/8 took 20 and 88).
constexpr double kOccupiedTurn = 3.0 * M_PI / 16.0;

// Two orbitals of one energy: occupied (indices 0 .. n-1) or virtual (0 .. v-1);
// mu their momentum about a linear molecule's axis (pair_momenta.hpp), 0 unknown.
struct OrbitalPair {
  int first, second;
  bool virt;
  int mu = 0;
};

// Every pair of occupied and of virtual orbitals within kGuardDegenerate in energy.
std::vector<OrbitalPair> orbital_pairs(const double* e, int n, int N) {
  std::vector<OrbitalPair> out;
  for (int i = 0; i < N; ++i)
    for (int j = i + 1; j < (i < n ? n : N); ++j)
      if (std::fabs(e[j] - e[i]) < kGuardDegenerate) out.push_back({i < n ? i : i - n, i < n ? j : j - n, i >= n, 0});
  return out;
}

// The weight amplitudes t (t[i v + a]) hold on the pair's two orbitals.
double pair_weight(const double* t, const OrbitalPair& o, int n, int v) {
  double w = 0.0;
  for (int q = 0; q < (o.virt ? n : v); ++q)
    for (const int i : {o.first, o.second}) {
      const double x = o.virt ? t[int64_t{q} * v + i] : t[int64_t{i} * v + q];
      w += x * x;
    }
  return w;
}

// The indices of the pairs on which t holds at least `least`, heaviest first.
std::vector<int> held_pairs(const double* t, const std::vector<OrbitalPair>& pairs, double least, int n, int v) {
  std::vector<std::pair<double, int>> w;
  for (size_t p = 0; p < pairs.size(); ++p) {
    const double x = pair_weight(t, pairs[p], n, v);
    if (x >= least) w.push_back({-x, static_cast<int>(p)});
  }
  std::sort(w.begin(), w.end());
  std::vector<int> out;
  for (const auto& x : w) out.push_back(x.second);
  return out;
}

// The derivative of t by the angle of the pair's turn (rows i, j or columns a, b mixed).
std::vector<double> pair_turn(const double* t, const OrbitalPair& o, int n, int v) {
  std::vector<double> x(int64_t{n} * v, 0.0);
  for (int64_t q = 0; q < (o.virt ? n : v); ++q) {
    const int64_t a = o.virt ? q * v + o.first : int64_t{o.first} * v + q;
    const int64_t b = o.virt ? q * v + o.second : int64_t{o.second} * v + q;
    x[a] = t[b];
    x[b] = -t[a];
  }
  return x;
}

// y less its parts along the nz fixed states Z and along the state t (null: none).
void tangent(double* y, const std::vector<double>& Z, int nz, const double* t, int64_t L) {
  for (int pass = 0; pass < 2; ++pass) {  // twice: y may lie almost wholly in the span
    project_out(y, Z.data(), nz, L);
    if (t != nullptr) project_out(y, t, 1, L);
  }
}

// The fall sum r_q^2 / D_q of the energy along the step -r / D from the
// state t (D the step's denominators, half the energy's curvature), r its
// whole gradient h made tangent to the nz fixed states Z and to t.
double divided_fall(const double* h, const double* t, const std::vector<double>& Z, int nz,
                    const std::vector<double>& D, int64_t L) {
  std::vector<double> r(h, h + L);
  tangent(r.data(), Z, nz, t, L);
  double fall = 0.0;
  for (int64_t q = 0; q < L; ++q) fall += r[q] * r[q] / D[q];
  return fall;
}

// The count vectors of P made tangent to the nz fixed states Z and of
// length 1, those of which kCandidateLeft or less is left dropped (turned
// mostly into the fixed states); returns how many are kept, P resized.
int keep_tangent(std::vector<double>* P, int count, const std::vector<double>& Z, int nz, int64_t L,
                 std::vector<int>* from = nullptr) {
  int kept = 0;
  if (from != nullptr) from->clear();
  for (int j = 0; j < count; ++j) {
    double* y = P->data() + j * L;
    tangent(y, Z, nz, nullptr, L);
    const double norm = std::sqrt(dot(y, y, L));
    if (!(norm > kCandidateLeft)) continue;
    scale(y, L, 1.0 / norm);
    if (kept != j) copy(P->data() + kept * L, y, L);
    if (from != nullptr) from->push_back(j);
    ++kept;
  }
  P->resize(kept * L);
  return kept;
}

// Appends y to the m orthonormal vectors of V, orthogonal to them and of
// length 1, where the share `left` of it is left; returns whether it did.
bool extend(std::vector<double>* V, int* m, std::vector<double> y, int64_t L, double left = kIndependent) {
  const double before = std::sqrt(dot(y.data(), y.data(), L));
  for (int pass = 0; pass < 2; ++pass) project_out(y.data(), V->data(), *m, L);
  const double after = std::sqrt(dot(y.data(), y.data(), L));
  if (!(after > left * before)) return false;
  scale(y.data(), L, 1.0 / after);
  V->insert(V->end(), y.begin(), y.end());
  ++*m;
  return true;
}

// Appends to the m orthonormal vectors of V the soft directions of the
// state x (the turns of the orbital pairs it holds, then its mixing with
// the partners `with`), tangent to the nz fixed states Z and to x, each
// where the share `left` of it is left outside those before it.
void extend_soft(std::vector<double>* V, int* m, const double* x, const std::vector<double>& with,
                 const std::vector<double>& Z, int nz, const std::vector<OrbitalPair>& pairs, int n, int v,
                 double left) {
  const int64_t L = int64_t{n} * v;
  for (const OrbitalPair& o : pairs) {
    if (pair_weight(x, o, n, v) < kPairHeld) continue;
    std::vector<double> y = pair_turn(x, o, n, v);
    tangent(y.data(), Z, nz, x, L);
    extend(V, m, y, L, left);
  }
  for (size_t j = 0; j < with.size() / L; ++j) {
    std::vector<double> y(with.begin() + j * L, with.begin() + (j + 1) * L);
    tangent(y.data(), Z, nz, x, L);
    extend(V, m, y, L, left);
  }
}

// t turned by theta within the pair's two orbitals.
void pair_rotate(double* t, const OrbitalPair& o, double theta, int n, int v) {
  const double cs = std::cos(theta), sn = std::sin(theta);
  for (int64_t q = 0; q < (o.virt ? n : v); ++q) {
    const int64_t a = o.virt ? q * v + o.first : int64_t{o.first} * v + q;
    const int64_t b = o.virt ? q * v + o.second : int64_t{o.second} * v + q;
    const double x0 = t[a], y0 = t[b];
    t[a] = cs * x0 + sn * y0;
    t[b] = cs * y0 - sn * x0;
  }
}

// t turned by the physical rotation theta about the axis: each pair of `held` by mu theta.
void rotate_all(double* t, const std::vector<OrbitalPair>& pairs, const std::vector<int>& held, double theta, int n,
                int v) {
  for (const int p : held) pair_rotate(t, pairs[p], pairs[p].mu * theta, n, v);
}

// Whether every pair of `held` has its momentum known.
bool momenta_known(const std::vector<OrbitalPair>& pairs, const std::vector<int>& held) {
  for (const int p : held)
    if (pairs[p].mu == 0) return false;
  return true;
}

// The images of t under the axial turn by 90 degrees; where every pair's
// momentum is known, that turn and the one by 45 degrees. Else, not knowing each
// pair's handedness: the pairs t holds (the kImagePairs heaviest; the rest
// turned by +90 degrees) each turned by +90, -90 (the other handedness) or
// 180 degrees (a delta pair), one overall sign free; *count of them.
std::vector<double> partner_images(const double* t, const std::vector<OrbitalPair>& pairs, int n, int v, int* count) {
  const int64_t L = int64_t{n} * v;
  const std::vector<int> held = held_pairs(t, pairs, kPairHeld, n, v);
  if (momenta_known(pairs, held)) {
    // One physical turn for all: by 90 degrees (a pi state's partner) and 45
    // (a delta state's), of every pair of known momentum holding kScanHeld:
    // the weights left unturned below kPairHeld put P2's image of its first
    // state 5e-4 Eh above it, a start no better than the others.
    std::vector<int> turned;
    for (const int p : held_pairs(t, pairs, kScanHeld, n, v))
      if (pairs[p].mu != 0) turned.push_back(p);
    std::vector<double> out;
    for (const double theta : {0.5 * M_PI, 0.25 * M_PI}) {
      const size_t at = out.size();
      out.insert(out.end(), t, t + L);
      rotate_all(out.data() + at, pairs, turned, theta, n, v);
    }
    *count = held.empty() ? 0 : 2;
    if (held.empty()) out.clear();
    return out;
  }
  const int k = std::min(static_cast<int>(held.size()), kImagePairs);
  std::vector<double> base(t, t + L), out;
  for (size_t p = k; p < held.size(); ++p) pair_rotate(base.data(), pairs[held[p]], 0.5 * M_PI, n, v);
  int total = 1;
  for (int p = 0; p < k; ++p) total *= 3;
  *count = 0;
  for (int code = 0; code < total && k > 0; ++code) {
    // Digit 0: +90, 1: -90, 2: 180; the first turn of 90 degrees is +90.
    int first = -1;
    for (int p = 0, c = code; p < k && first < 0; ++p, c /= 3)
      if (c % 3 != 2) first = c % 3;
    if (first == 1) continue;
    const size_t at = out.size();
    out.insert(out.end(), base.begin(), base.end());
    for (int p = 0, c = code; p < k; ++p, c /= 3)
      pair_rotate(out.data() + at, pairs[held[p]], (c % 3 == 0 ? 0.5 : c % 3 == 1 ? -0.5 : 1.0) * M_PI, n, v);
    ++*count;
  }
  return out;
}

// Whether t has no partner by symmetry: it holds no degenerate orbital pair,
// or its images under the axial rotations by 90 and 45 degrees are t itself
// (overlap squared above kSamePoint): a sigma state. Where a pair's momentum
// is unknown (a molecule not linear) no rotation is known that would map a
// state onto its partner: it may have one, and energies decide (by_energy
// in EDFCIS).
bool partnerless(const double* t, const std::vector<OrbitalPair>& pairs, int n, int v) {
  const int64_t L = int64_t{n} * v;
  const std::vector<int> held = held_pairs(t, pairs, kPairHeld, n, v);
  if (held.empty()) return true;
  if (!momenta_known(pairs, held)) return false;
  int count = 0;
  const std::vector<double> images = partner_images(t, pairs, n, v, &count);
  for (int j = 0; j < count; ++j) {
    const double o = dot(images.data() + j * L, t, L);
    if (!(o * o > kSamePoint)) return false;
  }
  return true;
}

// The scan's probes of t: the pairs it holds turned together, each by
// theta or -theta (its handedness unknown: every sign pattern of the
// kImagePairs heaviest, the first +, the rest by +theta), all occupied by
// theta against all virtual by -theta, and one at a time, at
// theta = j pi / kScanSteps; *count of them. Where every pair's momentum
// mu is known the pairs turn by mu theta, one physical rotation (the grid's
// orientation of the state), and the occupied by mu theta against the
// virtual by -mu theta: no sign patterns are needed, nor single pairs (the
// two rotations find every minimum the single turns did on N2, CO, HCN,
// N2O and acetylene, 6-state runs on 1 and 2 processes).
// The first *common of them (0 when the momenta are not known) the common
// rotation at j pi / kScanCommon, j = 1 ...
std::vector<double> scan_probes(const double* t, const std::vector<OrbitalPair>& pairs, int n, int v, int* count,
                                int* common) {
  const int64_t L = int64_t{n} * v;
  const std::vector<int> held = held_pairs(t, pairs, kScanHeld, n, v);
  std::vector<double> out;
  *count = 0;
  const int h = static_cast<int>(held.size());
  const int k = std::min(h, kImagePairs);
  const bool known = momenta_known(pairs, held);
  const int patterns = known && h > 0 ? 1 : h > 1 ? 1 << (k - 1) : 0;
  *common = known && h > 0 ? kScanCommon - 1 : 0;
  // Way `patterns`: occupied pairs by theta, virtual ones by -theta, all of them.
  const int relative = h > 1 ? 1 : 0;
  for (int way = 0; way < patterns + relative + (known ? 0 : h); ++way)
    for (int j = 1, steps = known && way == 0 ? kScanCommon : kScanSteps; j < steps; ++j) {
      const double theta = j * M_PI / steps;
      const size_t at = out.size();
      out.insert(out.end(), t, t + L);
      for (int p = 0; p < h; ++p) {
        const OrbitalPair& o = pairs[held[p]];
        if (way >= patterns + relative && p != way - patterns - relative) continue;
        const bool minus = way < patterns ? !known && p > 0 && p < k && ((way >> (p - 1)) & 1) != 0
                                          : way == patterns && relative != 0 && o.virt;
        const double turn = known && way < patterns + relative ? o.mu * theta : theta;
        pair_rotate(out.data() + at, o, minus ? -turn : turn, n, v);
      }
      ++*count;
    }
  return out;
}

// Collective evaluation of states S (master): their energies and whole
// gradients G_k; returns the seconds of the iterations so far.
using Evaluate = std::function<double(const std::vector<double>& S, std::vector<double>* E, std::vector<double>* G)>;

// The scan's evaluation of its np probes P (from[j] the index scan_probes
// gave probe j; the first `common` the common rotation by (from + 1) pi / kScanCommon),
// E0 the energy of the state scanned. Where the quarter turn of the common
// rotation leaves the energy unchanged (to kRounding: the molecule along an
// axis of its grid, which a 90-degree turn about it maps onto itself, and the
// fixed states with it), every later angle repeats the one a quarter turn
// before: those probes take that one's energy and are not evaluated (their
// gradients are not kept; returned: the probe each copies, -1 for none).
std::vector<int> scan_evaluate(const Evaluate& evaluate, const std::vector<double>& P, const std::vector<int>& from,
                               int common, double E0, int64_t L, std::vector<double>* E, std::vector<double>* G) {
  const int np = static_cast<int>(from.size()), quarter = kScanCommon / 2 - 1;
  std::vector<int> copy_of(np, -1), at_from(common, -1);
  for (int j = 0; j < np; ++j)
    if (from[j] < common) at_from[from[j]] = j;
  const int q = kScanCommon % 2 == 0 && quarter < common ? at_from[quarter] : -1;
  std::vector<double> Eq, Gq;
  if (q >= 0) {
    evaluate(std::vector<double>(P.begin() + q * L, P.begin() + (q + 1) * L), &Eq, &Gq);
    if (std::fabs(Eq[0] - E0) < kRounding)
      for (int f = quarter + 1; f < common; ++f)
        if (at_from[f] >= 0 && at_from[f - quarter - 1] >= 0) copy_of[at_from[f]] = at_from[f - quarter - 1];
  }
  std::vector<double> S;
  for (int j = 0; j < np; ++j)
    if (j != q && copy_of[j] < 0) S.insert(S.end(), P.begin() + j * L, P.begin() + (j + 1) * L);
  std::vector<double> Es, Gs;
  if (!S.empty()) evaluate(S, &Es, &Gs);
  E->assign(np, 0.0);
  G->assign(np * L, 0.0);
  for (int j = 0, k = 0; j < np; ++j) {
    if (copy_of[j] >= 0) continue;
    const bool quarter_probe = j == q;
    (*E)[j] = quarter_probe ? Eq[0] : Es[k];
    copy(G->data() + j * L, quarter_probe ? Gq.data() : Gs.data() + k * L, L);
    if (!quarter_probe) ++k;
  }
  for (int j = 0; j < np; ++j)
    if (copy_of[j] >= 0) (*E)[j] = (*E)[copy_of[j]];
  return copy_of;
}

// The candidates of S (count ns, energies E) other than `at` within
// kPartnerWindow of its energy: its partners.
std::vector<double> partner_states(const std::vector<double>& S, const std::vector<double>& E, int ns, int at,
                                   int64_t L) {
  std::vector<double> with;
  for (int j = 0; j < ns; ++j)
    if (j != at && std::fabs(E[j] - E[at]) < kPartnerWindow)
      with.insert(with.end(), S.begin() + j * L, S.begin() + (j + 1) * L);
  return with;
}

// The falls the candidates `probed` of S (energies E, whole gradients G,
// the first ns not images) predict along their soft directions, tangent to
// the nz fixed states Z: |c| / 4 of the lowest curvature c where it lies
// below -kNegative, else 0. The Hessian products are
// forward differences of the gradient (kProbe), all in one evaluation.
std::vector<double> soft_falls(const Evaluate& evaluate, const std::vector<int>& probed, const std::vector<double>& S,
                               const std::vector<double>& E, const std::vector<double>& G, int ns,
                               const std::vector<double>& Z, int nz, const std::vector<OrbitalPair>& pairs, int n,
                               int v) {
  const int64_t L = int64_t{n} * v;
  std::vector<double> V, P, falls(probed.size(), 0.0);
  std::vector<int> first(probed.size() + 1, 0);
  int m = 0;
  for (size_t k = 0; k < probed.size(); ++k) {
    const double* x = S.data() + probed[k] * L;
    std::vector<double> own;
    int mk = 0;
    extend_soft(&own, &mk, x, partner_states(S, E, ns, probed[k], L), Z, nz, pairs, n, v, kIndependent);
    V.insert(V.end(), own.begin(), own.end());
    for (int j = 0; j < mk; ++j) {
      const size_t at = P.size();
      P.insert(P.end(), x, x + L);
      add(P.data() + at, own.data() + j * L, L, kProbe);
    }
    m += mk;
    first[k + 1] = m;
  }
  if (m == 0) return falls;
  std::vector<double> Ep, Gp;
  evaluate(P, &Ep, &Gp);
  for (size_t k = 0; k < probed.size(); ++k) {
    const double* x = S.data() + probed[k] * L;
    const double* h = G.data() + probed[k] * L;
    const double xh = dot(x, h, L);
    double lowest = HUGE_VAL;
    for (int j = first[k]; j < first[k + 1]; ++j) {
      const double* y = V.data() + int64_t{j} * L;
      double c = -xh;
      for (int64_t q = 0; q < L; ++q) c += y[q] * (Gp[j * L + q] - h[q]) / kProbe;
      lowest = std::min(lowest, c);
    }
    if (lowest < -kNegative) falls[k] = -0.25 * lowest;
  }
  return falls;
}

// The plain route's states (no degenerate orbitals) converge on stationary
// points of their energies, minima or saddles, the gradient alone telling
// no difference (distorted ketene 6-31G: its third state at -152.05333 Eh
// is a saddle, the Newton solve from it falls to -152.05580, and the fourth
// above it crawls past the limit). A state is probed along its mixing with
// the ranked and guard states above it and with the kProbeConfigurations
// configurations of the smallest denominators outside it and the states
// below, then along the divided residual of the lowest curvature over those
// (one Davidson step toward the Hessian's lowest eigenvector, the direction
// the Newton solve grows its subspace by), its lowest curvature that of the
// Hessian over them. Which states lie above a state hangs on the count
// asked, so the configurations stand in for those a larger run ranks:
// methylamine 6-31G's state 3 is a saddle of curvature -3.2e-2 over n = 4's
// fourth joint state and guard states, +3.5e-2 over n = 3's directions with
// one configuration; at grid accuracy 1e-3 +3.2e-2 over n = 6's (three
// Davidson steps: +1.8e-2; two to four configurations: +2.9e-2), -4.1e-2
// with eight. They cost the lowest-roots deck's runs no printed digit and
// some 3 s of its 230.
constexpr int kProbeConfigurations = 8;
constexpr int kDescentConfigurations = 8;

// Master: of the first p of the nr states `ranked` (ascending, each
// stationary orthogonal to those below it; the guard's states beside them
// probe directions too), the rank of the lowest whose
// curvature over its probe directions lies below -kNegative, else -1; then
// descent is the unit direction of its first step, E the energies of the p.
// Where the last of them crawls (not converged) its probe takes the
// kDescentConfigurations at once: the single configuration and the Davidson
// step did not show stretched hydrazine's crawling third a saddle.
// Hessian products as in soft_falls, each round's in one evaluation.
// from: the first rank probed (those below it only fixed; their E left 0);
// h_from given, the whole gradient of the one state probed (p = from + 1),
// E_from its energy: known, not evaluated again.
int plain_saddle(const Evaluate& evaluate, const std::vector<double>& ranked, int p, int nr, bool crawls,
                 const std::vector<double>& guard, const std::vector<double>& D, int n, int v,
                 std::vector<double>* descent, std::vector<double>* E, int from = 0, const double* h_from = nullptr,
                 double E_from = 0.0) {
  const int64_t L = int64_t{n} * v;
  std::vector<double> h;
  if (h_from != nullptr && p == from + 1) {
    E->assign(p, 0.0);
    (*E)[from] = E_from;
    h.assign(int64_t{p} * L, 0.0);
    copy(h.data() + int64_t{from} * L, h_from, L);
  } else if (from == 0) {
    evaluate(std::vector<double>(ranked.begin(), ranked.begin() + int64_t{p} * L), E, &h);
  } else {
    std::vector<double> Ef, hf;
    evaluate(std::vector<double>(ranked.begin() + int64_t{from} * L, ranked.begin() + int64_t{p} * L), &Ef, &hf);
    E->assign(p, 0.0);
    h.assign(int64_t{p} * L, 0.0);
    for (int rk = from; rk < p; ++rk) {
      (*E)[rk] = Ef[rk - from];
      copy(h.data() + int64_t{rk} * L, hf.data() + int64_t{rk - from} * L, L);
    }
  }
  std::vector<int64_t> low(L);
  for (int64_t q = 0; q < L; ++q) low[q] = q;
  const int64_t nl = std::min<int64_t>(kProbeConfigurations, L);
  std::stable_sort(low.begin(), low.end(), [&](int64_t a, int64_t b) { return D[a] < D[b]; });
  std::vector<int64_t> lowc(low);  // the crawling state's configurations
  const int64_t nc = crawls ? std::min<int64_t>(kDescentConfigurations, L) : 0;
  std::partial_sort(lowc.begin(), lowc.begin() + nc, lowc.end(), [&](int64_t a, int64_t b) { return D[a] < D[b]; });
  // Per state: its directions V, their model products W (P dG[y] - (x.G) y) and counts.
  std::vector<std::vector<double>> V(p), W(p);
  std::vector<int> mk(p, 0), done(p, 0);
  // The products of each state's directions done .. mk - 1, all states' in one evaluation.
  auto products = [&] {
    std::vector<double> P;
    for (int rk = 0; rk < p; ++rk)
      for (int j = done[rk]; j < mk[rk]; ++j) {
        const size_t at = P.size();
        P.insert(P.end(), ranked.begin() + int64_t{rk} * L, ranked.begin() + int64_t{rk + 1} * L);
        add(P.data() + at, V[rk].data() + int64_t{j} * L, L, kProbe);
      }
    if (P.empty()) return;
    std::vector<double> Ep, Gp;
    evaluate(P, &Ep, &Gp);
    int64_t at = 0;
    for (int rk = 0; rk < p; ++rk) {
      const double* x = ranked.data() + int64_t{rk} * L;
      const double* hk = h.data() + int64_t{rk} * L;
      const double xh = dot(x, hk, L);
      for (int j = done[rk]; j < mk[rk]; ++j, ++at) {
        std::vector<double> w(L);
        const double* gp = Gp.data() + at * L;
        for (int64_t q = 0; q < L; ++q) w[q] = (gp[q] - hk[q]) / kProbe;
        tangent(w.data(), ranked, rk, x, L);
        add(w.data(), V[rk].data() + int64_t{j} * L, L, -xh);
        W[rk].insert(W[rk].end(), w.begin(), w.end());
      }
      done[rk] = mk[rk];
    }
  };
  // The model over a state's directions: Hessian (packed), gradient, and the Hessian's eigenpairs.
  auto model = [&](int rk, std::vector<double>* Hs, std::vector<double>* gs) {
    const int m = mk[rk];
    const double* x = ranked.data() + int64_t{rk} * L;
    std::vector<double> r(h.begin() + int64_t{rk} * L, h.begin() + int64_t{rk + 1} * L);
    tangent(r.data(), ranked, rk, x, L);
    Hs->assign(packed_size(m), 0.0);
    gs->assign(m, 0.0);
    for (int i = 0; i < m; ++i) {
      const double* vi = V[rk].data() + int64_t{i} * L;
      (*gs)[i] = dot(vi, r.data(), L);
      for (int j = 0; j <= i; ++j)
        (*Hs)[packed_index(i, j)] =
            0.5 * (dot(vi, W[rk].data() + int64_t{j} * L, L) + dot(V[rk].data() + int64_t{j} * L, W[rk].data() + int64_t{i} * L, L));
    }
  };
  for (int rk = from; rk < p; ++rk) {
    const double* x = ranked.data() + int64_t{rk} * L;
    for (int64_t j = rk + 1; j < nr + static_cast<int64_t>(guard.size()) / L; ++j) {
      const double* from = j < nr ? ranked.data() + j * L : guard.data() + (j - nr) * L;
      std::vector<double> y(from, from + L);
      tangent(y.data(), ranked, rk, x, L);
      extend(&V[rk], &mk[rk], std::move(y), L);
    }
    const bool crawling = crawls && rk == p - 1;
    for (int64_t k = 0; crawling && k < nc; ++k) {
      std::vector<double> y(L, 0.0);
      y[lowc[k]] = 1.0;
      tangent(y.data(), ranked, rk, x, L);
      extend(&V[rk], &mk[rk], std::move(y), L, kCandidateLeft);
    }
    // The configurations of the smallest denominators the states below and
    // this one leave kCandidateLeft of (the lowest is state 1's own, which
    // told the states above it nothing: SiF2 6-31G n = 3's state 2, a saddle
    // of curvature -2e-4 along the next configuration that n = 4's extra
    // joint state spans, ended there).
    for (int64_t k = 0, taken = 0; !crawling && k < L && taken < nl; ++k) {
      std::vector<double> y(L, 0.0);
      y[low[k]] = 1.0;
      tangent(y.data(), ranked, rk, x, L);
      if (!(dot(y.data(), y.data(), L) > kCandidateLeft * kCandidateLeft)) continue;
      if (extend(&V[rk], &mk[rk], std::move(y), L, kCandidateLeft)) ++taken;
    }
  }
  products();
  // The Davidson step: the residual of the lowest curvature's vector, divided by D.
  for (int rk = from; rk < p; ++rk) {
    const int m = mk[rk];
    if (m == 0) continue;
    std::vector<double> Hs, gs, U(int64_t{m} * m), l(m);
    model(rk, &Hs, &gs);
    jacdiag(Hs.data(), U.data(), l.data(), m, 0);
    std::vector<double> z(L, 0.0);
    for (int j = 0; j < m; ++j) {
      add(z.data(), W[rk].data() + int64_t{j} * L, L, U[j]);
      add(z.data(), V[rk].data() + int64_t{j} * L, L, -l[0] * U[j]);
    }
    for (int64_t q = 0; q < L; ++q) z[q] /= D[q];
    tangent(z.data(), ranked, rk, ranked.data() + int64_t{rk} * L, L);
    extend(&V[rk], &mk[rk], std::move(z), L);
  }
  products();
  for (int rk = from; rk < p; ++rk) {
    if (mk[rk] == 0) continue;
    std::vector<double> Hs, gs, y(mk[rk]);
    model(rk, &Hs, &gs);
    double lowest = 0.0;
    trust_step(Hs.data(), gs.data(), mk[rk], kRadiusFirst, kFlat, y.data(), &lowest);
    if (!(lowest < -kNegative)) continue;
    // The saddle's descent over the directions the states' and kDescentConfigurations'
    // (a descent of the Davidson step's subspace alone took distorted ketene
    // n = 4's third state to a minimum 2.3e-5 Eh above the one n = 3 and 5 reach).
    {
      const double* x = ranked.data() + int64_t{rk} * L;
      std::vector<int64_t> all(L);
      for (int64_t q = 0; q < L; ++q) all[q] = q;
      const int64_t nd = std::min<int64_t>(kDescentConfigurations, L);
      std::partial_sort(all.begin(), all.begin() + nd, all.end(), [&](int64_t a, int64_t b) { return D[a] < D[b]; });
      std::vector<double> Vd;
      int md = 0;
      for (int64_t j = rk + 1; j < nr + static_cast<int64_t>(guard.size()) / L; ++j) {
        const double* from = j < nr ? ranked.data() + j * L : guard.data() + (j - nr) * L;
        std::vector<double> y0(from, from + L);
        tangent(y0.data(), ranked, rk, x, L);
        extend(&Vd, &md, std::move(y0), L);
      }
      for (int64_t k = 0; k < nd; ++k) {
        std::vector<double> y0(L, 0.0);
        y0[all[k]] = 1.0;
        tangent(y0.data(), ranked, rk, x, L);
        extend(&Vd, &md, std::move(y0), L, kCandidateLeft);
      }
      for (int q = 0; q < p; ++q) done[q] = mk[q];
      std::vector<double> Vp = std::move(V[rk]), Wp = std::move(W[rk]);
      const int mp = mk[rk];
      // The probe's directions it begins with (the states' and the first
      // configuration's, built alike) keep their products.
      int same = 0;
      while (same < md && same < mp &&
             std::equal(Vd.begin() + int64_t{same} * L, Vd.begin() + int64_t{same + 1} * L,
                        Vp.begin() + int64_t{same} * L))
        ++same;
      V[rk] = std::move(Vd);
      W[rk].assign(Wp.begin(), Wp.begin() + int64_t{same} * L);
      mk[rk] = md;
      done[rk] = same;
      products();
      const double lowest_probe = lowest;
      std::vector<double> Hd, gd, yd(md);
      model(rk, &Hd, &gd);
      trust_step(Hd.data(), gd.data(), md, kRadiusFirst, kFlat, yd.data(), &lowest);
      if (lowest < -kNegative) {
        y = std::move(yd);
      } else {  // the probe's own subspace then
        lowest = lowest_probe;
        V[rk] = std::move(Vp);
        W[rk] = std::move(Wp);
        mk[rk] = mp;
      }
    }
    const int m = mk[rk];
    descent->assign(L, 0.0);
    for (int j = 0; j < m; ++j) add(descent->data(), V[rk].data() + int64_t{j} * L, L, y[j]);
    scale(descent->data(), L, 1.0 / std::sqrt(dot(descent->data(), descent->data(), L)));
    std::printf(
        " plain: state %2d at %15.10lf is a saddle of its energy (lowest curvature %10.3e over %d"
        " directions): solved on by the Newton route\n",
        rk + 1, (*E)[rk], lowest, m);
    return rk;
  }
  return -1;
}

// One state's Newton solve (master).
struct Polished {
  std::vector<double> x;
  double E = 0.0, g = 0.0;
  int steps = 0;
  bool converged = false;
  // Paused at a gradient of kPause: E lies within `margin` above the minimum
  // the solve is in, and the rest resumes it where it stopped (the point, the
  // gradient h, the radius and the kept products as they were).
  bool paused = false;
  double margin = 0.0;
  std::vector<double> h, kept_V, kept_R, kept_age;
  double radius = 0.0, last_step = 0.0, last_lowest = 0.0;
  int point = 0;
  std::vector<double> with;  // the partners it was solved with
  // From a saddle: the side of the first step along a negative curvature
  // not taken, where it fell below the start too and is no mirror image of
  // the side taken (the point, its energy and whole gradient); sided: that
  // step was taken (in this solve or the paused one it resumes).
  std::vector<double> other_x, other_h;
  double other_E = 0.0;
  bool sided = false;
  double start = 0.0;  // the energy of the start it was solved from
};

// Master: the state of rank `rank` from x (energy E, whole gradient h),
// orthogonal to the nz fixed states Z, by at most `limit` trust-region
// Newton steps on the sphere. Per point the Newton subspace starts from the
// turns of the degenerate orbital pairs the state holds, its mixing with
// its partners (unit vectors, made tangent at every point) and the gradient
// divided by the denominators D, its Hessian products from forward
// differences of the gradient (all probes of a round in one evaluation),
// and grows by the divided residual until that is small against the
// gradient (inexact Newton). Half the energy is modelled: its Riemannian
// gradient is G_k's tangent part r, its Hessian P dG_k[y] - (x.G_k) y.
// After steps short enough (kKeptStep) the last points' directions and
// products start the subspace in place of the turns and partners, which they
// span. pause: the solve stops at a gradient of kPause (Polished.paused);
// resume: a paused solve goes on from where it stopped, as though it had not;
// descend: a start on a steep saddle (kSteep), not left above the best end
// before its model is convex; floor: the solve is left once its model is
// convex and its energy less kPauseMargin times the fall it models (the
// margin of a paused end) lies above floor (a partner looked for by energy).
Polished newton_state(const Evaluate& evaluate, std::vector<double> x, double E, std::vector<double> h,
                      const std::vector<double>& Z, int nz, const std::vector<double>& partners,
                      const std::vector<double>& D, const std::vector<OrbitalPair>& pairs, int n, int v, int limit,
                      double thr, int rank, const Polished* best = nullptr, bool pause = false,
                      Polished* resume = nullptr, bool descend = false, double floor = HUGE_VAL) {
  const int64_t L = int64_t{n} * v;
  Polished s;
  s.start = resume != nullptr ? resume->start : E;
  double radius = kRadiusFirst;
  std::vector<double> Es, G;
  double seconds = 0.0;
  // The last point's directions, their raw products (G_k's difference
  // quotients, not made tangent) and the steps since each was formed.
  std::vector<double> kept_V, kept_R, kept_age;
  double last_step = HUGE_VAL, last_lowest = -HUGE_VAL;
  int first = 0;
  if (resume != nullptr) {
    s.steps = resume->steps;
    s.sided = resume->sided;
    radius = resume->radius;
    last_step = resume->last_step;
    last_lowest = resume->last_lowest;
    first = resume->point;
    kept_V = std::move(resume->kept_V);
    kept_R = std::move(resume->kept_R);
    kept_age = std::move(resume->kept_age);
  }
  for (int point = first;; ++point) {
    std::vector<double> r(h);
    tangent(r.data(), Z, nz, x.data(), L);
    s.g = std::sqrt(dot(r.data(), r.data(), L));
    if (pause && point > first && s.g <= kPause && s.g > thr && last_lowest > 0.0) {
      s.paused = true;
      s.margin = kPauseMargin * s.g * s.g / std::max(last_lowest, kPauseCurvature);
      s.h = h;
      s.radius = radius;
      s.last_step = last_step;
      s.last_lowest = last_lowest;
      s.point = point;
      s.kept_V = std::move(kept_V);
      s.kept_R = std::move(kept_R);
      s.kept_age = std::move(kept_age);
      std::printf(" newton: state %2d point %2d: E = %15.10lf, g = %10.3e: paused, within %9.2e of its minimum\n",
                  rank + 1, point, E, s.g, s.margin);
      break;
    }
    if (best != nullptr) {
      const double o = dot(x.data(), best->x.data(), L);
      const bool convex = !descend || last_lowest >= -kNegative;
      if (o * o > kSamePoint || (convex && s.g < kDropGradient && E > best->E + kDropAbove)) {
        std::printf(" newton: state %2d: left (%s the best end, %15.10lf)\n", rank + 1,
                    o * o > kSamePoint ? "onto" : "above", best->E);
        break;
      }
    }
    std::vector<double> V, W, R, age;
    int m = 0, done = 0;
    const double xh = dot(x.data(), h.data(), L);
    // W_j from the raw product R_j: P R_j - (x.G_k) V_j.
    auto model_product = [&](int j) {
      std::vector<double> w(R.begin() + int64_t{j} * L, R.begin() + int64_t{j + 1} * L);
      tangent(w.data(), Z, nz, x.data(), L);
      add(w.data(), V.data() + int64_t{j} * L, L, -xh);
      W.insert(W.end(), w.begin(), w.end());
    };
    // The kept directions, tangent here, orthonormal, their raw products combined alike.
    const int nk = last_step < HUGE_VAL ? static_cast<int>(kept_age.size()) : 0;
    for (int j = 0; j < nk && m < kKeptMost; ++j) {
      if (!(kept_age[j] + last_step <= kKeptStep)) continue;
      std::vector<double> y(kept_V.begin() + int64_t{j} * L, kept_V.begin() + int64_t{j + 1} * L),
          raw(kept_R.begin() + int64_t{j} * L, kept_R.begin() + int64_t{j + 1} * L);
      tangent(y.data(), Z, nz, x.data(), L);
      const double before = std::sqrt(dot(y.data(), y.data(), L));
      for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < m; ++i) {
          const double c = dot(V.data() + int64_t{i} * L, y.data(), L);
          add(y.data(), V.data() + int64_t{i} * L, L, -c);
          add(raw.data(), R.data() + int64_t{i} * L, L, -c);
        }
      const double after = std::sqrt(dot(y.data(), y.data(), L));
      if (!(after > kIndependent * before)) continue;
      scale(y.data(), L, 1.0 / after);
      scale(raw.data(), L, 1.0 / after);
      V.insert(V.end(), y.begin(), y.end());
      R.insert(R.end(), raw.begin(), raw.end());
      age.push_back(kept_age[j] + last_step);
      model_product(m++);
    }
    const int kept = m;
    done = m;
    // The soft turns and partners, where kept products are only those the
    // kept directions leave out by kCandidateLeft (the soft ones age out of
    // the kept set, and a saddle is told by them).
    extend_soft(&V, &m, x.data(), partners, Z, nz, pairs, n, v, kept > 0 ? kCandidateLeft : kIndependent);
    const int turns = m - kept;
    auto divided = [&](const std::vector<double>& y) {
      std::vector<double> z(L);
      for (int64_t q = 0; q < L; ++q) z[q] = y[q] / D[q];
      tangent(z.data(), Z, nz, x.data(), L);
      return z;
    };
    if (s.g > thr) extend(&V, &m, divided(r), L);
    // The products of directions done .. m-1, from probes x + kProbe y in one evaluation.
    auto products = [&] {
      std::vector<double> S;
      for (int j = done; j < m; ++j) {
        const size_t at = S.size();
        S.insert(S.end(), x.begin(), x.end());
        add(S.data() + at, V.data() + j * L, L, kProbe);
      }
      if (S.empty()) return;
      seconds = evaluate(S, &Es, &G);
      for (int j = done; j < m; ++j) {
        const double* hp = G.data() + int64_t{j - done} * L;
        const size_t at = R.size();
        R.resize(at + L);
        for (int64_t q = 0; q < L; ++q) R[at + q] = (hp[q] - h[q]) / kProbe;
        age.push_back(0.0);
        model_product(j);
      }
      done = m;
    };
    products();
    std::vector<double> Hs, gs, y;
    double change = 0.0, lowest = 0.0;
    auto solve = [&] {
      Hs.assign(packed_size(m), 0.0);
      gs.assign(m, 0.0);
      y.assign(m, 0.0);
      for (int i = 0; i < m; ++i) {
        gs[i] = dot(V.data() + i * L, r.data(), L);
        for (int j = 0; j <= i; ++j)
          Hs[packed_index(i, j)] =
              0.5 * (dot(V.data() + i * L, W.data() + j * L, L) + dot(V.data() + j * L, W.data() + i * L, L));
      }
      change = trust_step(Hs.data(), gs.data(), m, radius, kFlat, y.data(), &lowest);
    };
    auto length = [&] { return std::sqrt(dot(y.data(), y.data(), m)); };
    solve();
    const double forcing = std::min(0.3, std::max(std::sqrt(s.g), kForcingLeast));
    while (s.g > thr && m - kept < kSubspaceMost && length() < 0.999 * radius) {
      std::vector<double> res(r);
      for (int j = 0; j < m; ++j) add(res.data(), W.data() + j * L, L, y[j]);
      const double left = std::sqrt(dot(res.data(), res.data(), L));
      if (left <= forcing * s.g || !extend(&V, &m, divided(res), L)) break;
      products();
      solve();
    }
    std::printf(
        " newton: state %2d point %2d: time = %7.1lf, E = %15.10lf, g = %10.3e, %d directions (%d soft, %d kept),"
        " lowest curvature %10.3e\n",
        rank + 1, point, seconds, E, s.g, m, turns, kept, lowest);
    std::fflush(stdout);
    if (s.g <= thr && lowest >= -kNegative) {
      s.converged = true;
      break;
    }
    if (lowest > 0.0 && E - kPauseMargin * s.g * s.g / std::max(lowest, kPauseCurvature) > floor) {
      std::printf(" newton: state %2d: left (it cannot reach %15.10lf)\n", rank + 1, floor);
      break;
    }
    if (m == 0) break;
    last_lowest = lowest;
    // Kept for the next point, the freshest first.
    {
      std::vector<int> by(m);
      for (int j = 0; j < m; ++j) by[j] = j;
      std::stable_sort(by.begin(), by.end(), [&](int a, int b) { return age[a] < age[b]; });
      kept_V.clear();
      kept_R.clear();
      kept_age.clear();
      for (const int j : by) {
        kept_V.insert(kept_V.end(), V.begin() + int64_t{j} * L, V.begin() + int64_t{j + 1} * L);
        kept_R.insert(kept_R.end(), R.begin() + int64_t{j} * L, R.begin() + int64_t{j + 1} * L);
        kept_age.push_back(age[j]);
      }
    }
    // Trial steps: taken when the energy falls by a tenth of the model's fall, else the radius shrinks.
    // Along a negative curvature the mirrored step is tried beside it (the
    // two sides of a saddle may lead to different minima): the lower is taken.
    bool taken = false;
    while (!taken && s.steps < limit) {
      ++s.steps;
      const int sides = lowest < -kNegative ? 2 : 1;
      std::vector<double> xn;
      for (int side = 0; side < sides; ++side) {
        const size_t at = xn.size();
        xn.insert(xn.end(), x.begin(), x.end());
        for (int j = 0; j < m; ++j) add(xn.data() + at, V.data() + j * L, L, side == 0 ? y[j] : -y[j]);
        tangent(xn.data() + at, Z, nz, nullptr, L);
        scale(xn.data() + at, L, 1.0 / std::sqrt(dot(xn.data() + at, xn.data() + at, L)));
      }
      seconds = evaluate(xn, &Es, &G);
      const int side = sides == 2 && Es[1] < Es[0] ? 1 : 0;
      const double actual = Es[side] - E, step = length();
      const double predicted = 2.0 * (side == 0 ? change : change - 2.0 * dot(gs.data(), y.data(), m));
      taken = actual <= 0.1 * predicted || (std::fabs(predicted) < kRounding && actual < kRounding);
      // A step not taken always shrinks the radius (a mirrored step may rise in the model too).
      const double ratio = !taken ? 0.0 : predicted < 0.0 ? actual / predicted : 1.0;
      std::printf(" newton: state %2d step %2d: length %9.3e, radius %6.3f, change %11.3e, predicted %11.3e%s%s\n",
                  rank + 1, s.steps, step, radius, actual, predicted, side == 1 ? ", mirrored" : "",
                  taken ? "" : ", not taken");
      if (ratio < 0.25)
        radius = 0.25 * step;
      else if (ratio > 0.75 && step > 0.8 * radius)
        radius = std::min(2.0 * radius, kRadiusMost);
      // The first such step of the solve, wherever the saddle shows (stretched
      // hydrazine 6-31G's fifth state: its start paused convex, resumed a
      // saddle, its sides 1.25e-5 Eh apart; one process took the one side,
      // two the other, and they ended 2.2e-7 Eh apart; at grid accuracy 1e-3
      // the sides lie 9e-6 apart and end 7e-8 apart).
      if (taken && sides == 2 && !s.sided && Es[1 - side] < E - kRounding &&
          Es[1 - side] - Es[side] > kMirror) {
        s.other_x.assign(xn.begin() + (1 - side) * L, xn.begin() + (2 - side) * L);
        s.other_h.assign(G.begin() + (1 - side) * L, G.begin() + (2 - side) * L);
        s.other_E = Es[1 - side];
      }
      if (taken && sides == 2) s.sided = true;
      if (taken) {
        last_step = step;
        x.assign(xn.begin() + side * L, xn.begin() + (side + 1) * L);
        E = Es[side];
        h.assign(G.begin() + side * L, G.begin() + (side + 1) * L);
      } else {
        change = trust_step(Hs.data(), gs.data(), m, radius, kFlat, y.data(), &lowest);
      }
    }
    if (!taken) break;
  }
  s.x = x;
  s.E = E;
  return s;
}

}  // namespace

void dfcisDnn(const char* D, const char* Ca, const char* T, int N, int n, int c) {
  const int v = N - n;
  const int64_t t = packed_size(N), L = int64_t{n} * v;
  std::vector<double> C(master ? int64_t{N} * N : 0), A(master ? c * L : 0), out(master ? (2 * c + 1) * t : 0);
  if (master) {
    disk_read(Ca, 0, C.data(), 8 * int64_t{N} * N);
    disk_read(T, 0, A.data(), 8 * c * L);
  }
  const double* Co = master ? C.data() : nullptr;
  const double* Cv = master ? C.data() + int64_t{N} * n : nullptr;
  multiply(Co, Co, out.data(), N, n, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  std::vector<double> O(master ? int64_t{n} * n : 0), V(master ? int64_t{v} * v : 0),
      X(master ? int64_t{N} * std::max(n, v) : 0);
  for (int k = 0; k < c; ++k) {
    const double* tk = master ? A.data() + k * L : nullptr;
    double* hole = master ? out.data() + (2 * k + 1) * t : nullptr;
    double* particle = master ? out.data() + (2 * k + 2) * t : nullptr;
    multiply(tk, tk, O.data(), n, v, n, -1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    multiply(Co, O.data(), X.data(), N, n, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    multiply(X.data(), Co, hole, N, n, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
    multiply(tk, tk, V.data(), v, n, v, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
    multiply(Cv, V.data(), X.data(), N, v, v, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    multiply(X.data(), Cv, particle, N, v, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  }
  if (master) disk_write(D, 0, out.data(), 8 * (2 * c + 1) * t);
}

void dfcisFnn(const char* F, const char* Ca, const char* T, const char* G, double* g, int N, int n, int c,
              const int* order, bool project) {
  const int v = N - n;
  const int64_t t = packed_size(N), L = int64_t{n} * v;
  std::vector<double> C(master ? int64_t{N} * N : 0), A(master ? c * L : 0), Fm(master ? (2 * c + 1) * t : 0),
      out(master ? c * L : 0);
  if (master) {
    disk_read(Ca, 0, C.data(), 8 * int64_t{N} * N);
    disk_read(T, 0, A.data(), 8 * c * L);
    disk_read(F, 0, Fm.data(), 8 * (2 * c + 1) * t);
  }
  const double* Co = master ? C.data() : nullptr;
  const double* Cv = master ? C.data() + int64_t{N} * n : nullptr;
  std::vector<double> Y(master ? int64_t{N} * std::max(n, v) : 0), Foo(master ? int64_t{n} * n : 0),
      Fvv(master ? int64_t{v} * v : 0);
  for (int k = 0; k < c; ++k) {
    const double* tk = master ? A.data() + k * L : nullptr;
    double* Gk = master ? out.data() + k * L : nullptr;
    multiply(master ? Fm.data() + (2 * k + 1) * t : nullptr, Co, Y.data(), N, N, n, 1.0, 0.0, kStorePacked,
             kStoreFull, kStoreFull);
    multiply(Co, Y.data(), Foo.data(), n, N, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    multiply(master ? Fm.data() + (2 * k + 2) * t : nullptr, Cv, Y.data(), N, N, v, 1.0, 0.0, kStorePacked,
             kStoreFull, kStoreFull);
    multiply(Cv, Y.data(), Fvv.data(), v, N, v, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    multiply(Fvv.data(), tk, Gk, v, v, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    multiply(tk, Foo.data(), Gk, v, n, n, -1.0, 1.0, kStoreFull, kStoreFull, kStoreFull);
  }
  if (!master) return;
  // The parts along the states below in energy, from the unprojected G_k
  // (the t orthonormal). A degenerate partner above is not projected: its
  // turn into the state is a real change of the state's energy (the grid
  // orients a pair slightly, and a pair of one orbital pair's hole and
  // particle orientations changes with it), so it is converged as any other.
  std::vector<double> M(c);
  std::vector<int> rank(c);
  for (int r = 0; r < c; ++r) rank[order != nullptr ? order[r] : r] = r;
  for (int k = 0; k < c; ++k) {
    double* Gk = out.data() + k * L;
    for (int j = 0; j < c && project; ++j) M[j] = rank[j] <= rank[k] ? dot(A.data() + j * L, Gk, L) : 0.0;
    for (int j = 0; j < c && project; ++j)
      if (rank[j] <= rank[k]) add(Gk, A.data() + j * L, L, -M[j]);
    g[k] = std::sqrt(dot(Gk, Gk, L));
  }
  disk_write(G, 0, out.data(), 8 * c * L);
}

void EDFCIS(const ConfigurationRecords& r, const char* Ca, const char* ea, const FunctionalDescriptor& functional,
            double Enuc, double Escf, double* E, double thr_ints, int asked, int Na, int N, int iterations,
            double thr) {
  if (iterations < 1) stopf(" theory DFCIS: \"$scf iterations\"=%d, at least 1 is needed\n", iterations);
  const int n = Na, v = N - n;
  const int64_t L = int64_t{n} * v, t = packed_size(N);
  if (L <= 0 || asked < 1)
    stopf(" theory DFCIS: no occupied-virtual pair or no state (Na=%d, N=%d, states=%d)\n", n, N, asked);
  // The states solved: those asked, widened so that the unit start vectors
  // never split a degenerate set of differences (the partner of a pair is of
  // another symmetry, which the iteration could never reach, and the state
  // between them would turn without converging).
  // Where orbitals are degenerate the joint iterations rank at least
  // kJointLeast states whatever the count asked: the Newton starts are
  // drawn from them, so a state's start set, and the minimum it ends in,
  // do not change with the count.
  int c = static_cast<int>(std::min<int64_t>(asked, L));
  std::vector<OrbitalPair> pairs_of_orbitals;  // master
  if (master) {
    std::vector<double> e(N), d;
    disk_read(ea, 0, e.data(), 8 * int64_t{N});
    for (int i = 0; i < n; ++i)
      for (int a = n; a < N; ++a) d.push_back(e[a] - e[i]);
    std::sort(d.begin(), d.end());
    pairs_of_orbitals = orbital_pairs(e.data(), n, N);
    if (!pairs_of_orbitals.empty()) c = static_cast<int>(std::min<int64_t>(std::max(asked, kJointLeast), L));
    c = guard_widen(d.data(), static_cast<int>(L), c);
  }
  // With the count whether orbitals are degenerate: only then are the states
  // polished by Newton steps, the joint iterations stopping at kJointThreshold.
  int32_t known[2] = {c, pairs_of_orbitals.empty() ? 0 : 1};
  mpi_message(known, 2, kMsgInt32, 0, 'b');
  c = known[0];
  const bool polish = known[1] != 0;
  const int ranked_asked = polish ? std::max(asked, kJointLeast) : asked;  // the states the joint iterations rank
  if (polish) {
    std::vector<int> orbitals;  // master
    for (const OrbitalPair& o : pairs_of_orbitals)
      for (const int x : {o.first, o.second}) orbitals.push_back(o.virt ? n + x : x);
    // From here on the orbitals with the pairs aligned, the occupied ones
    // then turned by kOccupiedTurn, and the energies of each aligned pair
    // equal: the start vectors, their order and so the whole search are the
    // same whatever angle the SCF left a pair at (P2 cc-pVDZ on one and two
    // processes used to reach different states).
    if (master) {
      disk_alloc(cis::kCa, 8 * int64_t{N} * N);
      disk_alloc(cis::kEa, 8 * int64_t{N});
    }
    const std::vector<int> mu = pair_momenta(r.molecule, r.basis, Ca, orbitals, N, thr_ints, cis::kCa);
    for (size_t k = 0; k < pairs_of_orbitals.size(); ++k) pairs_of_orbitals[k].mu = mu[k];
    if (master) {
      std::vector<double> e(N), C(int64_t{N} * N);
      disk_read(ea, 0, e.data(), 8 * int64_t{N});
      disk_read(cis::kCa, 0, C.data(), 8 * int64_t{N} * N);
      for (const OrbitalPair& o : pairs_of_orbitals) {
        if (o.mu == 0) continue;
        const int a = (o.virt ? n : 0) + o.first, b = (o.virt ? n : 0) + o.second;
        e[a] = e[b] = 0.5 * (e[a] + e[b]);
        if (o.virt) continue;
        const double cs = std::cos(kOccupiedTurn), sn = std::sin(kOccupiedTurn);
        for (int k = 0; k < N; ++k) {
          double& x = C[int64_t{a} * N + k];
          double& y = C[int64_t{b} * N + k];
          const double x0 = x, y0 = y;
          x = cs * x0 + sn * y0;
          y = cs * y0 - sn * x0;
        }
      }
      disk_write(cis::kEa, 0, e.data(), 8 * int64_t{N});
      disk_write(cis::kCa, 0, C.data(), 8 * int64_t{N} * N);
    }
    Ca = cis::kCa;
    ea = cis::kEa;
    if (master) {
      std::printf(" degenerate orbital pairs, momentum about the axis (0: unknown):");
      for (const OrbitalPair& o : pairs_of_orbitals)
        std::printf(" %d,%d:%+d", (o.virt ? n : 0) + o.first + 1, (o.virt ? n : 0) + o.second + 1, o.mu);
      std::printf("\n");
    }
  }
  const double thr_joint = polish ? std::max(thr, kJointThreshold) : thr;
  int nb = 0, m = 0;
  timer(kTime, '0');
  timer(kTime, '-');
  std::vector<double> p, q, Eh, EJ, Ex, Ec, g, Es;
  // The density combinations and weights of c states, and their records (master).
  auto layout = [&] {
    nb = 2 * c + 1;
    m = 2 * c;
    p.assign(int64_t{nb} * 2 * m, 0.0);
    q.assign(int64_t{m} * c, 0.0);
    for (auto* x : {&Eh, &EJ, &Ex, &Ec}) x->assign(m, 0.0);
    g.assign(c, 0.0);
    Es.assign(c, 0.0);
    for (int k = 0; k < c; ++k) {
      const int mixed = 2 * k, triplet = 2 * k + 1, hole = 2 * k + 1, particle = 2 * k + 2;
      auto P = [&](int d, int col) -> double& { return p[int64_t{col} * nb + d]; };
      P(0, 2 * mixed) = P(hole, 2 * mixed) = P(particle, 2 * mixed) = 1.0;
      P(0, 2 * mixed + 1) = 1.0;
      P(0, 2 * triplet) = P(particle, 2 * triplet) = 1.0;
      P(0, 2 * triplet + 1) = P(hole, 2 * triplet + 1) = 1.0;
      q[int64_t{k} * m + mixed] = 2.0;
      q[int64_t{k} * m + triplet] = -1.0;
    }
    if (!master) return;
    disk_alloc(cis::kT, 8 * c * L);
    disk_alloc(cis::kG, 8 * c * L);
    disk_alloc(cis::kD, 8 * nb * t);
    disk_alloc(cis::kF, 8 * nb * t);
    disk_alloc(cis::kTK, 8 * kHistory * c * L);
    disk_alloc(cis::kGK, 8 * kHistory * c * L);
  };
  if (master) {
    std::printf("\n\n CIS-DFT Model for Excited States\n\n");
    disk_alloc(cis::kA, 8 * L);
  }
  layout();
  if (master) {
    std::printf(" p:\n");
    prmat(p.data(), nb, 2 * m, 0);
    std::printf(" q:\n");
    prmat(q.data(), m, c, 0);
    T0CISu(cis::kT, cis::kA, ea, ea, 0, n, n, v, v, 1, c, 1);
  }
  int slot = 0, count = 0;
  int32_t converged = 0;
  // order: the states by energy; need: the asked ones in it, widened to a whole degenerate set.
  std::vector<int> order(c);
  std::vector<double> sorted(c);
  int need = std::min(ranked_asked, c), need_asked = std::min(asked, c);
  auto rank = [&] {
    order.resize(c);
    sorted = Es;
    guard_order(sorted.data(), order.data(), c);
    // Within a degenerate set the lower index first, so that near ties do not turn the order each step.
    for (int a = 0, b = 1; a < c; a = b++) {
      while (b < c && sorted[b] - sorted[b - 1] < kGuardDegenerate) ++b;
      std::sort(order.begin() + a, order.begin() + b);
    }
    need = guard_widen(sorted.data(), c, std::min(ranked_asked, c));
    need_asked = guard_widen(sorted.data(), c, std::min(asked, c));
  };
  // The states ranked beyond the asked ones only give Newton starts: they
  // count as converged at kJointLoose (CH3F STO-3G: the sixth of eight turns
  // at gradients of 2e-2 without settling, where the lower ones converge).
  auto within_rank = [&](int r, double within) {
    return polish && r >= need_asked ? std::max(within, kJointLoose) : within;
  };
  auto asked_converged = [&](double within) {
    for (int r = 0; r < need; ++r)
      if (!(g[order[r]] <= within_rank(r, within))) return false;
    return true;
  };
  // The shift of the missed-root check: how far a start configuration's own
  // excitation lay below its difference (root_guard.hpp).
  double shift = 0.0;
  // The guard phase: the states of the configurations the check added are
  // solved alone, orthogonal to the fixed ones (the states solved before, the
  // asked the lowest needfix of them, energies Efix ascending); if one ends
  // below the highest asked, all are solved again together.
  int32_t guarding = 0, unchecked = 0, done = 0;
  // Master: the missed-root check ran on this iteration's states and found
  // nothing; at the limit the asked states stand only then (the turn check
  // could take the last iteration, the check never run on them).
  bool clear = false;
  // The turn check, on the start vectors and once the asked states converge:
  // each degenerate pair of them is turned by +-45 degrees within itself (the
  // probes evaluated as states for one iteration), and a turn lower than both
  // takes their place. A state's energy depends only on its own densities, so
  // a pair of one orbital-energy difference (N2's pi->pi* ones) can converge
  // on a saddle of that turn, which the gradient never leaves.
  int32_t turning = 0;
  bool checked = false, at_start = false;
  std::vector<int> pairs, held_rank;
  std::vector<double> held, held_E;
  std::vector<double> fixed, Efix;
  std::vector<int> fix_order;  // the fixed states by energy
  int nf = 0, needfix = 0, solved = c;
  double dmin = 0.0;  // the smallest denominator of the step
  if (master) {
    std::vector<double> d(L);
    disk_read(cis::kA, 0, d.data(), 8 * L);
    dmin = std::max(kLeastDenominator, *std::min_element(d.begin(), d.end()));
  }
  // Master: c states of T replace the active ones, their records sized anew.
  auto rebuild = [&](const std::vector<double>& T, int count_new) {
    for (const char* name : {cis::kGK, cis::kTK, cis::kF, cis::kD, cis::kG, cis::kT}) disk_free(name);
    c = count_new;
    layout();
    disk_write(cis::kT, 0, T.data(), 8 * c * L);
  };
  // Master: unit vectors at the missed configurations, orthogonal to base and to one another.
  auto guard_vectors = [&](const std::vector<int64_t>& missed, const std::vector<double>& base) {
    const int nb0 = static_cast<int>(base.size() / L), a = static_cast<int>(missed.size());
    std::vector<double> all(base), out(int64_t{a} * L, 0.0);
    all.resize(int64_t{nb0 + a} * L, 0.0);
    for (int k = 0; k < a; ++k) {
      double* x = all.data() + int64_t{nb0 + k} * L;
      x[missed[k]] = 1.0;
      project_out(x, all.data(), nb0 + k, L);
      scale(x, L, 1.0 / std::sqrt(dot(x, x, L)));
      copy(out.data() + k * L, x, L);
    }
    std::printf(" guard: %d configurations below the %d-th state that the states do not hold: solved as states\n",
                a, guarding != 0 ? needfix : need);
    return out;
  };
  // limit: the iteration the current solve ends before; solves: the check's solves begun.
  int32_t limit = iterations, solves = 0;
  for (int it = 0; it < limit; ++it) {
    dfcisDnn(cis::kD, Ca, cis::kT, N, n, c);
    FroDFa(r, cis::kF, cis::kD, Es.data(), p.data(), q.data(), &Enuc, Eh.data(), EJ.data(), Ex.data(), Ec.data(),
           functional, nb, m, c, thr_ints, 0, 0.0);
    if (master) rank();
    dfcisFnn(cis::kF, Ca, cis::kT, cis::kG, g.data(), N, n, c, order.data());
    const double seconds = timer(kTime, 't');
    int32_t action = 0;  // 1: the active states replaced, 2: the asked ones known
    clear = false;
    bool begun = false;  // master: the check begins a solve
    if (master) {
      if (nf > 0) dfcis_orthogonal(cis::kG, fixed.data(), nf, nullptr, g.data(), c, L);
      const char* label = turning != 0 ? " turn" : guarding != 0 ? " guard" : "";
      std::printf(" Iteration %2d: time = %7.1lf\n%s E =", it, seconds, label);
      for (double e : Es) std::printf(" %15.8lf", e);
      std::printf("\n%s g =", label);
      for (double x : g) std::printf(" %15.8lf", x);
      std::printf("\n");
      std::fflush(stdout);
      converged = 1;
      for (int r2 = 0; r2 < c; ++r2)
        if (!(g[order[r2]] <= within_rank(r2, thr_joint))) converged = 0;
      if (it == 0) shift = dfcis_shift(cis::kT, cis::kA, Es.data(), Escf, c, L);
      std::vector<double> T(c * L);
      disk_read(cis::kT, 0, T.data(), 8 * c * L);
      if (turning != 0) {
        // Es: the probes' energies. A pair turned lower takes the turn; the
        // other pairs and states go back to where they converged.
        bool turned = false;
        std::vector<double> back(held);
        for (size_t x = 0; x < pairs.size(); x += 2) {
          const int a = pairs[x], b = pairs[x + 1];
          const double plus = Es[x], minus = Es[x + 1];
          const double best = std::min(held_E[a], held_E[b]);
          if (std::min(plus, minus) >= best - kTurnGain) continue;
          const double sign = plus <= minus ? 1.0 : -1.0;
          std::printf(" turn: states %d and %d turned by 45 degrees: %.8f below %.8f\n", held_rank[a] + 1,
                      held_rank[b] + 1, std::min(plus, minus), best);
          turn_pair(back.data() + a * L, back.data() + b * L, sign, L);
          turned = true;
        }
        turning = 0;
        // The start's check leaves the converged states one of their own.
        checked = !turned && !at_start;
        rebuild(back, static_cast<int>(back.size() / L));
        action = 1;
      } else if (guarding == 0 && !checked && (it == 0 || asked_converged(thr_joint))) {
        pairs = dfcis_pairs(sorted.data(), order.data(), need);
        at_start = it == 0;
        checked = pairs.empty() && !at_start;
        if (!pairs.empty()) {
          held = T;
          held_E = Es;
          held_rank.assign(c, 0);
          for (int r2 = 0; r2 < c; ++r2) held_rank[order[r2]] = r2;
          std::vector<double> probes(pairs.size() * L), partner(L);
          for (size_t x = 0; x < pairs.size(); x += 2)
            for (const double sign : {1.0, -1.0}) {
              double* probe = probes.data() + (x + (sign > 0 ? 0 : 1)) * L;
              copy(probe, T.data() + pairs[x] * L, L);
              copy(partner.data(), T.data() + pairs[x + 1] * L, L);
              turn_pair(probe, partner.data(), sign, L);
            }
          turning = 1;
          rebuild(probes, static_cast<int>(pairs.size()));
          action = 1;
        }
      } else if (guarding == 0 && asked_converged(thr_joint)) {
        const std::vector<int64_t> missed = dfcis_missed(T.data(), c, cis::kA, L, sorted[need - 1] - Escf + shift);
        if (!missed.empty()) {
          fixed = T;
          fix_order = order;
          nf = solved = c;
          Efix = sorted;
          needfix = need;
          guarding = 1;
          rebuild(guard_vectors(missed, fixed), static_cast<int>(missed.size()));
          action = 1;
          begun = true;
        } else {
          clear = true;
          if (converged != 0) action = 2;
        }
      } else if (guarding != 0) {
        // Settled: converged, or so far above the highest asked that the
        // step's own estimate of what is left, g^2 / min(d + s), many times
        // over cannot bring it down to it.
        bool settled = true;
        for (int k = 0; k < c; ++k)
          settled = settled && (g[k] <= thr_joint || Es[k] - Efix[needfix - 1] >= kGuardSettle * g[k] * g[k] / dmin);
        if (sorted[0] < Efix[needfix - 1] + kGuardDegenerate) {
          std::printf(" guard: a state below the %d-th: all %d states solved again\n", needfix, nf + c);
          fixed.insert(fixed.end(), T.begin(), T.end());
          guarding = 0;
          const int all = nf + c;
          nf = 0;
          rebuild(fixed, all);
          solved = c;
          fixed.clear();
          action = 1;
          begun = true;
        } else if (settled) {
          std::vector<double> held(fixed);
          held.insert(held.end(), T.begin(), T.end());
          const std::vector<int64_t> missed =
              dfcis_missed(held.data(), nf + c, cis::kA, L, Efix[needfix - 1] - Escf + shift);
          if (!missed.empty()) {
            fixed = held;
            nf += c;
            rebuild(guard_vectors(missed, fixed), static_cast<int>(missed.size()));
            action = 1;
            begun = true;
          } else {
            action = 2;
          }
        }
      }
    }
    mpi_message(&action, 1, kMsgInt32, 0, 'b');
    mpi_message(&guarding, 1, kMsgInt32, 0, 'b');
    mpi_message(&turning, 1, kMsgInt32, 0, 'b');
    if (action == 1) {
      if (master && begun && solves < kGuardSolves) {
        limit = it + 1 + iterations;
        ++solves;
      }
      int32_t count_new[2] = {c, limit};
      mpi_message(count_new, 2, kMsgInt32, 0, 'b');
      if (!master) {
        c = count_new[0];
        limit = count_new[1];
        layout();
      }
      converged = 0;
      slot = count = 0;
      if (it + 1 < limit) continue;
      unchecked = 1;
      break;
    }
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    if (action == 2) {
      done = 1;
      break;
    }
    if (it + 1 == limit) break;
    if (master) {
      dfcisTK(cis::kT, cis::kG, cis::kTK, cis::kGK, &slot, &count, c, L);
      // Where orbitals are degenerate the joint steps only rank the states for
      // the Newton solves, whose ends (CH3F's and P2's lower minima) depend on
      // where the ranking leaves them: those keep the unshifted step.
      std::vector<double> w(c);
      for (int k = 0; k < c; ++k) w[k] = Es[k] - Escf;
      dfcisTvo(cis::kT, cis::kG, cis::kA, order.data(), n, v, c, polish ? nullptr : w.data());
      if (nf > 0) dfcis_orthogonal(cis::kT, fixed.data(), nf, order.data(), nullptr, c, L);
    }
  }
  // At the limit the asked states stand when they converged and the check
  // found nothing missed in them: each is the lowest orthogonal to those
  // below it, whatever the states above do.
  int32_t stands =
      master && (done != 0 || (guarding == 0 && unchecked == 0 && clear && asked_converged(thr_joint))) ? 1 : 0;
  mpi_message(&stands, 1, kMsgInt32, 0, 'b');
  // The plain route: how many of the asked states (by rank) have their
  // curvature probed: all where they stand, else those converged below the
  // first that is not (a state crawling at the limit above a saddle:
  // distorted ketene's fourth above its third).
  int32_t probed_plain = 0;
  bool crawls = false;  // master: the last probed is the first not converged
  if (master && !polish && stands != 0) {
    probed_plain = guarding != 0 ? needfix : need_asked;
  } else if (master && !polish && guarding == 0 && turning == 0 && unchecked == 0) {
    while (probed_plain < need_asked && g[order[probed_plain]] <= thr_joint) ++probed_plain;
    // And the first not converged: crawling above a saddle it has a negative
    // curvature as well, and the Newton route takes it down (stretched
    // hydrazine 6-31G's third state: on two processes the joint steps end on
    // the saddle at -111.35164, on one they crawl near it past the limit).
    // Without one it stays at the limit: the check has not run on it.
    crawls = probed_plain < need_asked;
    if (crawls) ++probed_plain;
  }
  mpi_message(&probed_plain, 1, kMsgInt32, 0, 'b');
  std::vector<double> Epolished;  // master: the polished asked states' energies, ascending
  const int c_joint = c;
  // The joint states' energies and gradients, which the evaluations overwrite, for the report at the limit.
  const std::vector<double> Es_joint = Es, g_joint = g;
  if ((stands != 0 && polish) || probed_plain > 0) {
    // The evaluation of k states, all processes (the master's in record T).
    auto evaluate_all = [&](int32_t k) {
      if (!master) {
        c = k;
        layout();
      }
      dfcisDnn(cis::kD, Ca, cis::kT, N, n, c);
      FroDFa(r, cis::kF, cis::kD, Es.data(), p.data(), q.data(), &Enuc, Eh.data(), EJ.data(), Ex.data(), Ec.data(),
             functional, nb, m, c, thr_ints, 0, 0.0);
      dfcisFnn(cis::kF, Ca, cis::kT, cis::kG, g.data(), N, n, c, nullptr, false);
      return timer(kTime, 't');
    };
    int32_t newton = polish ? 1 : 0;  // master: the Newton route ran
    if (master) {
      const int64_t nr = guarding != 0 ? static_cast<int64_t>(fix_order.size()) : c;
      // The asked ones of the ranked states, a degenerate set of them whole.
      int upto = guard_widen(guarding != 0 ? Efix.data() : sorted.data(), static_cast<int>(nr),
                             std::min(asked, static_cast<int>(nr)));
      std::vector<double> ranked(nr * L), guard;
      int64_t ng = 0;
      {
        std::vector<double> T(c * L);
        disk_read(cis::kT, 0, T.data(), 8 * c * L);
        const std::vector<double>& from = guarding != 0 ? fixed : T;
        const std::vector<int>& by = guarding != 0 ? fix_order : order;
        for (int64_t x = 0; x < nr; ++x) copy(ranked.data() + x * L, from.data() + by[x] * L, L);
        // The guard's states: those its earlier rounds fixed, then the active ones.
        if (guarding != 0) {
          guard.assign(fixed.begin() + nr * L, fixed.end());
          guard.insert(guard.end(), T.begin(), T.end());
          ng = static_cast<int64_t>(guard.size()) / L;
        }
      }
      const std::vector<double> D = step_denominators(cis::kA, L);
      const Evaluate evaluate = [&](const std::vector<double>& S, std::vector<double>* E, std::vector<double>* G) {
        int32_t k = static_cast<int32_t>(S.size() / L);
        mpi_message(&k, 1, kMsgInt32, 0, 'b');
        rebuild(S, k);
        const double seconds = evaluate_all(k);
        *E = Es;
        G->resize(c * L);
        disk_read(cis::kG, 0, G->data(), 8 * c * L);
        return seconds;
      };
      std::vector<double> Z, E, G;
      // The states the plain route left below its first saddle stand as they
      // are; from the saddle on the states are solved by the Newton route,
      // its start's descent a direction of its solve.
      int first_rank = 0, saddle_rank = -1;
      std::vector<double> descent;
      std::vector<double> Elead;
      if (!polish) {
        saddle_rank =
            plain_saddle(evaluate, ranked, probed_plain, static_cast<int>(nr), crawls, guard, D, n, v, &descent, &E);
        if (saddle_rank < 0) {
          first_rank = upto;
        } else {
          first_rank = saddle_rank;
          Z.assign(ranked.begin(), ranked.begin() + int64_t{saddle_rank} * L);
          Epolished.assign(E.begin(), E.begin() + saddle_rank);
          Elead = Epolished;
          stands = 1;
        }
      }
      if (first_rank < upto) newton = 1;
      if (first_rank < upto)
        std::printf(" newton: the %d lowest states one at a time, each orthogonal to those below it\n", upto);
      // The last state's candidates with their energies and gradients.
      std::vector<double> seen_S, seen_E, seen_G;
      // States solved below one solved before them, candidates of that rank on.
      std::vector<double> missed;
      // Elead: the energies of the starts the states of Epolished were solved from (the guard's retry bound).
      int restarts = 0;
      const int upto_asked = upto;
      bool by_energy = false;  // the state past the asked ones looked for by energy (partnerless)
      // The largest set of degenerate orbitals: the largest a degenerate set of states may be.
      int largest_set = 1;
      {
        std::vector<int> partners_of(2 * N, 1);
        for (const OrbitalPair& o : pairs_of_orbitals)
          largest_set = std::max(largest_set, ++partners_of[(o.virt ? N : 0) + o.first]);
      }
      for (int rk = first_rank; rk < upto; ++rk) {
        // The candidates: every missed state (first, so that it is a start
        // as it was solved), every joint state (the next ones first) and
        // every state the guard added, orthogonal to the fixed ones and to
        // one another.
        std::vector<double> S;
        int ns = 0;
        const int64_t nm = static_cast<int64_t>(missed.size()) / L;
        for (int64_t j = 0; j < nm + nr + ng; ++j) {
          const double* from = j < nm        ? missed.data() + j * L
                               : j < nm + nr ? ranked.data() + ((rk + j - nm) % nr) * L
                                             : guard.data() + (j - nm - nr) * L;
          std::vector<double> y(from, from + L);
          tangent(y.data(), Z, rk, nullptr, L);
          extend(&S, &ns, y, L, kCandidateLeft);
        }
        // Then the images of the state below under the axial turn by 90
        // degrees, its partner where it has one (the joint states, made
        // orthogonal to the turned state below, may have lost the partner's
        // orientation): each pair's orbitals carry their own handedness, so
        // the images are the sign combinations of the pairs' turns.
        int nt = 0;
        if (rk > 0) {
          std::vector<double> images = partner_images(Z.data() + (rk - 1) * L, pairs_of_orbitals, n, v, &nt);
          nt = keep_tangent(&images, nt, Z, rk, L);
          S.insert(S.end(), images.begin(), images.end());
        }
        if (ns + nt == 0 && rk >= upto_asked) {  // a partner looked for past the asked ones: none
          upto = rk;
          break;
        }
        if (ns + nt == 0) stopf(" theory DFCIS: no start for state %d outside the %d below it\n", rk + 1, rk);
        {
          // A candidate the last state's solve left unchanged (the new fixed state
          // orthogonal to it, as one of another symmetry is) keeps its energy and
          // gradient; only the others are evaluated.
          const int nc = ns + nt, nseen = static_cast<int>(seen_E.size());
          std::vector<int> same(nc, -1);
          std::vector<double> fresh;
          for (int j = 0; j < nc; ++j) {
            for (int i = 0; i < nseen && same[j] < 0; ++i) {
              double d = 0.0;
              for (int64_t q = 0; q < L; ++q) {
                const double e = S[j * L + q] - seen_S[i * L + q];
                d += e * e;
              }
              if (d <= kSameCandidate * kSameCandidate) same[j] = i;
            }
            if (same[j] < 0) fresh.insert(fresh.end(), S.begin() + j * L, S.begin() + (j + 1) * L);
          }
          std::vector<double> Ef, Gf;
          if (!fresh.empty()) evaluate(fresh, &Ef, &Gf);
          E.assign(nc, 0.0);
          G.assign(nc * L, 0.0);
          for (int j = 0, f = 0; j < nc; ++j) {
            const bool old = same[j] >= 0;
            const int i = old ? same[j] : f++;
            E[j] = old ? seen_E[i] : Ef[i];
            copy(G.data() + j * L, (old ? seen_G.data() : Gf.data()) + i * L, L);
            if (old) copy(S.data() + j * L, seen_S.data() + i * L, L);
          }
          std::printf(" newton: state %2d: %d candidates, %d of them unchanged from the last state's\n", rk + 1, nc,
                      nc - static_cast<int>(fresh.size() / L));
          seen_S = S;
          seen_E = E;
          seen_G = G;
        }
        // Every candidate within kStartWindow of the lowest, ascending, each
        // with the other candidates within kPartnerWindow of it as partners.
        // Then, ascending, those whose reach lies below the lowest (kReach).
        std::vector<int> starts;
        for (int j = 0; j < ns + nt; ++j) starts.push_back(j);
        std::stable_sort(starts.begin(), starts.end(), [&](int a, int b) { return E[a] < E[b]; });
        std::vector<double> reach(ns + nt), saddle;  // saddle: the soft curvature that set the reach, else 0
        for (int j = 0; j < ns + nt; ++j)
          reach[j] = E[j] - kReach * divided_fall(G.data() + j * L, S.data() + j * L, Z, rk, D, L);
        // A partner looked for by energy (partnerless): its solves are left once
        // they cannot reach the energy of the state below (CH3F cc-pVDZ's first
        // state, an A state holding its E pairs, would solve a second one 1.1e-3
        // Eh above it for 12 s for nothing), and no far start is solved.
        const bool looked_for = by_energy && rk >= upto_asked;
        const double floor = looked_for ? Epolished.back() + kGuardDegenerate : HUGE_VAL;
        {
          // The stationary candidates above the start window but within the
          // guard's retry bound: their soft directions probed (kSteep).
          std::vector<int> probed;
          saddle.assign(ns + nt, 0.0);
          const double window = guard_retry_bound(Elead.data(), Epolished.data(), rk, E[starts[0]]) - E[starts[0]];
          for (const int j : starts) {
            const double above = E[j] - E[starts[0]];
            if (!polish || looked_for || above < kStartWindow || !(above < window) || reach[j] < E[starts[0]]) continue;
            std::vector<double> r(G.begin() + j * L, G.begin() + (j + 1) * L);
            tangent(r.data(), Z, rk, S.data() + j * L, L);
            if (dot(r.data(), r.data(), L) <= kJointThreshold * kJointThreshold) probed.push_back(j);
          }
          std::vector<double> falls;
          if (!probed.empty()) falls = soft_falls(evaluate, probed, S, E, G, ns, Z, rk, pairs_of_orbitals, n, v);
          for (size_t k = 0; k < probed.size(); ++k) {
            const int j = probed[k];
            const double curvature = -4.0 * falls[k];
            const double far = curvature < -kSteep ? E[j] - window : E[j] - kReach * falls[k];
            if (!(far < reach[j])) continue;
            reach[j] = far;
            saddle[j] = curvature;
          }
        }
        // On the plain route (no degenerate orbitals: the states from a saddle on)
        // no far start is solved nor probed: there the joint states and the
        // missed-root check's states are the whole search, as where no state is a
        // saddle, and the Newton steps take each state from its starts down to a
        // minimum. Formaldehyde cc-pVDZ's 12 states solved 16 far starts (the
        // guard's configurations, gradients 0.4 to 0.7), all left above or onto
        // the best end, in 23 of its 43 s; distorted ketene's too.
        std::vector<int> far;
        for (const int j : starts)
          if (polish && !looked_for && !(E[j] - E[starts[0]] < kStartWindow) && reach[j] < E[starts[0]])
            far.push_back(j);
        while (!starts.empty() && !(E[starts.back()] - E[starts[0]] < kStartWindow)) starts.pop_back();
        const size_t near = starts.size();
        starts.insert(starts.end(), far.begin(), far.end());
        std::vector<double> partners;
        Polished st;
        int tried = 0, spent = 0;  // spent: the steps of the starts left or not converged
        std::vector<double> begun;  // the energies of the starts solved
        std::vector<Polished> ends;  // converged or paused, in the order of the starts
        int ib = -1;                 // the lowest of them so far
        auto finish = [&](Polished* e) {
          if (!e->paused) return;
          Polished done = newton_state(evaluate, e->x, e->E, e->h, Z, rk, e->with, D, pairs_of_orbitals, n, v,
                                       iterations, thr, rk, nullptr, false, e, false, floor);
          done.with = std::move(e->with);
          // Its saddle shown only now: the other side solved too, the lower end kept.
          if (!done.other_x.empty()) {
            std::printf(" newton: state %2d: the other side of the saddle's first step, %15.10lf, solved too\n",
                        rk + 1, done.other_E);
            Polished other = newton_state(evaluate, std::move(done.other_x), done.other_E, std::move(done.other_h),
                                          Z, rk, done.with, D, pairs_of_orbitals, n, v, iterations, thr, rk,
                                          nullptr, false, nullptr, false, floor);
            other.steps += done.steps;
            other.start = done.start;
            other.with = done.with;
            if (other.converged && (!done.converged || other.E < done.E - kRounding)) done = std::move(other);
            else done.steps = other.steps;
          }
          *e = std::move(done);
        };
        for (size_t k = 0; k < starts.size(); ++k) {
          const int at = starts[k];
          if (k >= near && ib >= 0 && !(reach[at] < ends[ib].E)) continue;
          // An end at the energy of the state below (its partner) is as low as
          // this state can lie: that one was the lowest of a space holding this one's.
          if (ib >= 0 && rk > 0 && ends[ib].E - ends[ib].margin < Epolished.back() + kRounding) {
            finish(&ends[ib]);
            if (ends[ib].converged && ends[ib].E < Epolished.back() + kRounding) break;
          }
          // A start of the energy of one solved (to rounding) is its image under
          // a symmetry of the molecule and its grid (a pi state's partner): it ends as that one.
          bool image = false;
          for (const double e : begun) image = image || std::fabs(E[at] - e) < kRounding;
          if (image) continue;
          begun.push_back(E[at]);
          if (k >= near && saddle[at] < 0.0)
            std::printf(" newton: state %2d: the start at %15.10lf solved too, its reach %15.10lf (a saddle of its"
                        " soft directions, curvature %10.3e)\n", rk + 1, E[at], reach[at], saddle[at]);
          else if (k >= near)
            std::printf(" newton: state %2d: the start at %15.10lf solved too, its reach %15.10lf\n", rk + 1, E[at],
                        reach[at]);
          std::vector<double> with = partner_states(S, E, ns, at, L);
          if (rk == saddle_rank) with.insert(with.end(), descent.begin(), descent.end());
          // A stationary start would be taken where it stands, in 0 steps: it
          // gets the plain route's probe first, along the other candidates
          // (SiF2 6-31G n = 4: state 3, entered after state 2's saddle, stood
          // at -488.49287, the saddle of curvature -6.0e-2 that n = 3 solves
          // on to -488.51215). From a saddle its descent joins the solve.
          // A start the solve leaves at once (onto or above the best end, as
          // newton_state's first point tests) is not probed: formaldehyde
          // cc-pVDZ's state 10 probed one 3e-3 Eh above its best end, a saddle,
          // and left it unsolved.
          const Polished* best = ib >= 0 ? &ends[ib] : nullptr;
          const bool descend = k >= near && saddle[at] < -kSteep;
          if (rk != saddle_rank) {
            std::vector<double> r(G.begin() + at * L, G.begin() + (at + 1) * L);
            tangent(r.data(), Z, rk, S.data() + at * L, L);
            const double gg = dot(r.data(), r.data(), L);
            bool left = false;
            if (best != nullptr) {
              const double o = dot(S.data() + at * L, best->x.data(), L);
              left = o * o > kSamePoint ||
                     (!descend && std::sqrt(gg) < kDropGradient && E[at] > best->E + kDropAbove);
            }
            if (gg <= thr * thr && !left) {
              std::vector<double> probe(Z.begin(), Z.begin() + int64_t{rk} * L);
              probe.insert(probe.end(), S.begin() + at * L, S.begin() + (at + 1) * L);
              for (int j = 0; j < ns + nt; ++j)
                if (j != at) probe.insert(probe.end(), S.begin() + j * L, S.begin() + (j + 1) * L);
              std::vector<double> down, Ep;
              if (plain_saddle(evaluate, probe, rk + 1, rk + ns + nt, false, {}, D, n, v, &down, &Ep, rk,
                               G.data() + at * L, E[at]) == rk)
                with.insert(with.end(), down.begin(), down.end());
            }
          }
          // A start on a saddle is solved down both sides of its first step,
          // the other after: which side the step takes hangs on the gradient's
          // small part along the negative curvature, which differs with the
          // joint states the count asked drew the start from (BF 6-31G's eighth
          // state, from one pi -> pi* start: one side ends at -123.90206650 Eh,
          // the other at -123.90040985, the two mixing the same pi -> pi*
          // configurations of two orbital pairs with opposite relative signs).
          std::vector<double> x0(S.begin() + at * L, S.begin() + (at + 1) * L),
              h0(G.begin() + at * L, G.begin() + (at + 1) * L);
          double E0 = E[at];
          for (int side = 0; side < 2; ++side) {
            Polished end = newton_state(evaluate, std::move(x0), E0, std::move(h0), Z, rk, with, D, pairs_of_orbitals,
                                        n, v, iterations, thr, rk, ib >= 0 ? &ends[ib] : nullptr, true, nullptr,
                                        descend, floor);
            if (side == 0 && k < near) ++tried;  // the far starts and other sides print their own lines
            const bool other = side == 0 && !end.other_x.empty();
            if (other) {
              std::printf(" newton: state %2d: the other side of the start's first step, %15.10lf, solved too\n",
                          rk + 1, end.other_E);
              x0 = std::move(end.other_x);
              h0 = std::move(end.other_h);
              E0 = end.other_E;
            }
            if (end.converged || end.paused) {
              end.with = with;
              const bool lower = ib < 0 || end.E < ends[ib].E - kRounding;
              ends.push_back(std::move(end));
              if (lower) ib = static_cast<int>(ends.size()) - 1;
            } else {
              spent += end.steps;
            }
            if (!other) break;
          }
        }
        // The paused ends that can still be the lowest are resumed, then the
        // lowest end taken as though every start had been solved to the end.
        double least = HUGE_VAL;
        for (const Polished& e : ends) least = std::min(least, e.E);
        for (Polished& e : ends)
          if (e.paused && e.E - e.margin <= least + kRounding) finish(&e);
        for (const Polished& e : ends) {
          spent += e.steps;
          if (e.converged && (!st.converged || e.E < st.E - kRounding)) {
            st = e;
            partners = e.with;
          }
        }
        st.steps = spent;
        if (near > 1)
          std::printf(" newton: state %2d: %d of the %d starts within %.0e Eh of the lowest solved, the lowest end"
                      " kept\n", rk + 1, tried, static_cast<int>(near), kStartWindow);
        if (!st.converged && looked_for) {
          std::printf(" newton: state %2d: no start reaches the energy of state %d: no partner\n", rk + 1, rk);
          upto = rk;
          break;
        }
        if (!st.converged) {
          for (int k = rk; k < upto; ++k) std::printf(" state %2d: no convergence!\n", k + 1);
          stands = 0;
          break;
        }
        // The scan: the minimum Newton found may be one of several along the
        // turns of the degenerate pairs; the lowest sample of those turns, where
        // lower by kScanGain, starts the solve again, kept if it ends lower.
        // A state equal to the one below (its partner) would only scan the image of that one's landscape.
        const bool partner_below = rk > 0 && std::fabs(st.E - Epolished.back()) < kRounding;
        for (int round = 0; round < kScanRounds && !partner_below; ++round) {
          int np = 0, common = 0;
          std::vector<double> P = scan_probes(st.x.data(), pairs_of_orbitals, n, v, &np, &common);
          // A probe turned mostly into the fixed states (a partner below) is dropped.
          std::vector<int> from;
          np = keep_tangent(&P, np, Z, rk, L, &from);
          if (np == 0) break;
          const std::vector<int> copy_of = scan_evaluate(evaluate, P, from, common, st.E, L, &E, &G);
          int low = -1;
          for (int j = 0; j < np; ++j)
            if (copy_of[j] < 0 && (low < 0 || E[j] < E[low])) low = j;
          std::vector<double> best(P.begin() + low * L, P.begin() + (low + 1) * L),
              best_G(G.begin() + low * L, G.begin() + (low + 1) * L);
          double best_E = E[low];
          if (common > 0) {
            // The common rotation's lowest sample (angle 0, the state, and pi taken
            // as one), refined at the vertex of the parabola through its neighbours.
            std::vector<double> Ec(common + 1, HUGE_VAL);
            Ec[0] = st.E;
            for (int j = 0; j < np; ++j)
              if (from[j] < common) Ec[from[j] + 1] = E[j];
            const int jm = static_cast<int>(std::min_element(Ec.begin(), Ec.end()) - Ec.begin());
            const double Em = Ec[jm == 0 ? common : jm - 1], Ep = Ec[jm == common ? 0 : jm + 1];
            const double bend = Em - 2.0 * Ec[jm] + Ep;
            if (jm != 0 && Em < HUGE_VAL && Ep < HUGE_VAL && bend > 0.0) {
              const double at = jm + 0.5 * (Em - Ep) / bend;
              std::vector<double> y(st.x);
              rotate_all(y.data(), pairs_of_orbitals, held_pairs(st.x.data(), pairs_of_orbitals, kScanHeld, n, v),
                         at * M_PI / (common + 1), n, v);
              std::vector<double> E1, G1;
              if (keep_tangent(&y, 1, Z, rk, L) == 1) {
                evaluate(y, &E1, &G1);
                if (E1[0] < best_E) {
                  best = y;
                  best_G = G1;
                  best_E = E1[0];
                }
              }
            }
          }
          std::printf(" scan: state %2d: %d probes, lowest %15.10lf against %15.10lf\n", rk + 1, np, best_E, st.E);
          if (!(best_E < st.E - kScanGain)) break;
          Polished again = newton_state(evaluate, best, best_E, best_G, Z,
                                        rk, partners, D, pairs_of_orbitals, n, v, iterations, thr, rk);
          if (!again.converged || !(again.E < st.E - kRounding)) break;
          again.steps += st.steps;
          again.start = st.start;
          st = again;
        }
        std::printf(" newton: state %2d: E = %15.8lf in %d steps\n", rk + 1, st.E, st.steps);
        // A state kOrderGain below one solved before it was missed by that
        // one's search (orthogonal to the states below that one, it lay in its
        // space): the states from that one on are solved again with it a candidate.
        int below = rk;
        while (below > 0 && st.E < Epolished[below - 1] - kOrderGain) --below;
        if (below < rk && restarts < kRestartsMost) {
          std::printf(" newton: state %2d lies below state %d (%15.8lf < %15.8lf): states %d to %d solved again with"
                      " it a start\n", rk + 1, below + 1, st.E, Epolished[below], below + 1, upto);
          missed.insert(missed.end(), st.x.begin(), st.x.end());
          Z.resize(int64_t{below} * L);
          Epolished.resize(below);
          Elead.resize(below);
          ++restarts;
          rk = below - 1;
          continue;
        }
        Z.insert(Z.end(), st.x.begin(), st.x.end());
        Epolished.push_back(st.E);
        Elead.push_back(st.start);
        // A degenerate set cut at the last state is solved whole, only the asked
        // ones printed (the shared guard's rule, guard_widen): the joint states,
        // ranked at kJointThreshold, need not show the set (HNC 6-31G: its Pi
        // pair, states 3 and 4, lies 7.7e-7 Eh apart once solved; n = 3 solved
        // state 3 alone). It may have a partner unless its set is full already
        // or the axial rotations map it onto itself (partnerless). Where the
        // momenta are unknown, energies decide (by_energy): the next state's
        // solves are left once they cannot reach the state's energy, and the set
        // goes on while the state solved is degenerate with the one below (CH4 STO-3G:
        // states 1 to 6 lie within 5e-7 Eh; n = 2 solved states 1 and 2 alone).
        if (rk + 1 == upto && upto < static_cast<int>(nr) &&
            !partnerless(st.x.data(), pairs_of_orbitals, n, v)) {
          by_energy = !momenta_known(pairs_of_orbitals, held_pairs(st.x.data(), pairs_of_orbitals, kPairHeld, n, v));
          int members = 1;
          while (members <= rk && Epolished[rk - members + 1] - Epolished[rk - members] < kGuardDegenerate) ++members;
          // Past the asked ones only while the set goes on; by energy it is not
          // bounded by the orbitals' sets (CH4 STO-3G at grid accuracy 1e-3: its
          // t2 orbitals split by 1.8e-5 Eh into a pair and one, its states 1 to 4
          // lie within 2e-6 Eh).
          if ((by_energy || members < largest_set) && (upto == upto_asked || members > 1)) {
            ++upto;
            std::printf(" newton: state %2d holds degenerate orbital pairs: state %d solved too (its partner, if"
                        " degenerate)\n", rk + 1, upto);
          }
        }
      }
      std::sort(Epolished.begin(), Epolished.end());
      int32_t end = 0;
      mpi_message(&end, 1, kMsgInt32, 0, 'b');
    } else {
      for (;;) {
        int32_t k = 0;
        mpi_message(&k, 1, kMsgInt32, 0, 'b');
        if (k == 0) break;
        evaluate_all(k);
      }
    }
    mpi_message(&stands, 1, kMsgInt32, 0, 'b');
    if (master && stands == 0 && (polish || newton != 0))
      stop_at_limit("DFCIS states", iterations, "Newton steps", "iterations", "scf");
    c = c_joint;
    Es = Es_joint;
    g = g_joint;
  }
  if (master && stands == 0) {
    if (turning != 0) std::printf(" turn: the turned pairs were not tried\n");
    else if (unchecked != 0 || guarding != 0) std::printf(" guard: the states it added were not solved\n");
    else if (asked_converged(thr_joint))
      std::printf(" guard: the missed-root check did not run on the states\n");
    for (int k = 0; k < need && unchecked == 0 && guarding == 0; ++k)
      if (!(g[order[k]] <= within_rank(k, thr_joint))) std::printf(" state %2d: no convergence!\n", k + 1);
    stop_at_limit("DFCIS states", iterations, "iterations", "iterations", "scf");
  }
  if (master) {
    if (guarding != 0) {
      std::printf(" guard: no state of the %d configurations it added lies below the %d-th\n", c, needfix);
      sorted = Efix;
      need = needfix;
    } else {
      solved = c;
      if (converged == 0 && c > need)
        std::printf(" %d states above the %d asked not converged: the asked ones do not depend on them\n",
                    c - need, need);
    }
    if (!Epolished.empty()) solved = static_cast<int>(Epolished.size());
    if (solved > asked)
      std::printf(" %d states solved for the %d asked: a degenerate set is kept whole\n", solved, asked);
    for (size_t k = 0; k < Epolished.size(); ++k) sorted[k] = Epolished[k];
    for (int k = 0; k < std::min(asked, solved); ++k) {
      std::printf(" state %2d: E = %15.8lf, DE = %11.8lf\n", k + 1, sorted[k], sorted[k] - Escf);
      E[k] = sorted[k];
    }
    std::fflush(stdout);
    for (const char* name : {cis::kGK, cis::kTK, cis::kF, cis::kD, cis::kG, cis::kT, cis::kA}) disk_free(name);
    if (polish)
      for (const char* name : {cis::kEa, cis::kCa}) disk_free(name);
  }
  timer(kTime, '+');
  timer(kTime, 'r');
}

}  // namespace qv
