// The MCSCF driver (mcscf_driver.hpp). Each pass: core Fock matrix and
// active one-electron integrals, the active integrals (nn|nt) -> (tt|tt),
// the CI, the generalised Fock matrix from the averaged densities, the
// gradient, then a quasi-Newton step (one that raised the energy taken
// again half as long from the orbitals before it) or, once converged (or at
// the last pass but one), natural orbitals and a final pass with a fresh CI
// start.
// The first time the steps stall with the gradient below kSaddleGate (again
// after each turn, and at convergence from more start vectors; where none
// is found, once more from a spread start alone), Davidson's method
// on Hessian products by differences of the gradient finds the lowest
// curvature; when it and the energies either side say negative, the
// orbitals turn along it and the steps start afresh. One state converged
// with whole active occupations takes the pair natural orbitals of its
// occupied ones for its empty active ones, turns them into the external
// ones and converges again, quiet, the lower solution standing.
// One state converged to an Ms = 0 triplet where na = nb runs again from
// the start orbitals with the CI kept to the even spin-flip parity, and the
// lower of the two ends the run; so does a second start's (the SCF orbitals
// after the guess, in CASSCF's space of whole levels where the guess's run
// turned off a saddle).
// One excited state alone starts from the average of the states up to it
// and is then followed by its CI vector, its converged point checked for a
// saddle of its own energy; a step that crosses a lower root is taken
// again shorter, and a crossing that stays ends the run in one line. With na =
// nb the states of an average (or that excited state) are the CI's even
// roots, the CI solving for twice the roots where it holds too few.
// Master records are made in the order of mcscf/records.hpp and freed in
// reverse; the sliced records live from the first pass to the end.
#include "correlation/mcscf/mcscf_driver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "correlation/casscf/ci_step.hpp"
#include "correlation/casscf/pair_orbitals.hpp"
#include "correlation/casscf/rotation_space.hpp"
#include "correlation/casscf/start_levels.hpp"
#include "correlation/casscf/state_following.hpp"
#include "correlation/casscf/state_spin.hpp"
#include "correlation/casscf/symmetry_report.hpp"
#include "correlation/conventional/core_fock.hpp"
#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/range_transforms.hpp"
#include "correlation/conventional/records.hpp"
#include "correlation/conventional/second_quarter.hpp"
#include "correlation/conventional/slices.hpp"
#include "correlation/determinant_ci/ci_drivers.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/kernels/separable_density.hpp"
#include "correlation/mcscf/mcscf_steps.hpp"
#include "correlation/mcscf/records.hpp"
#include "numlib/numerics/lowest_eigen.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/record_arithmetic.hpp"
#include "scf/kernels/step_kernels.hpp"

namespace qv {

namespace {

using namespace mcscf_rec;

constexpr char kTimerIT[] = "Integral Transformation";
constexpr char kTimerCI[] = "Configuration Interaction";
constexpr char kTimerMC[] = "MCSCF Calculation";
constexpr double kStepLimit = 0.25;
// A quasi-Newton step that raised the energy by more than kRise is taken
// again from the orbitals before it, half as long, at most kBacktracks times
// (the last kept), and the steps after it are held to the length that
// lowered the energy, doubled again (to kStepLimit) after each step that
// lowers it. Kept through the rises, the pairs and the full length led the
// steps away: triplet SiF2 in 6-31G, CAS(4,6), from the ROHF orbitals
// reached -487.70024 and then rose by up to 0.28 Eh a step, until the CI
// failed at -487.36; twisted CF2=CH2 in cc-pVDZ, CAS(2,2), rose 189 times in
// 300 iterations and ended unconverged, where it now converges to the Ms = 0
// triplet -275.6557565372 of CASSCF in 242. Dropping the pairs at each rise
// instead failed six of the MCSCF decks (HOF's second root unconverged, HCl
// at a higher minimum).
constexpr double kRise = 1e-6;
constexpr int kBacktracks = 4;
// The saddle check: made once the gradient falls below kSaddleGate at a
// step that changed the energy by less than kStall (again after each turn,
// at most kTurns turns, and at the convergence of one state); a lowest
// curvature below kSaddle (gradient units per radian; at the converged
// point kSaddleConverged) is negative, zero modes and the
// differences' own error lying far above it. Hessian products by forward
// differences of the gradient over kDifference radians; Davidson's subspace
// (at most kDavidson vectors from kDavidsonStart unit rotations, ended at a
// residual norm of kDavidsonResidual); the angles tried along the rotation.
constexpr double kSaddleGate = 1e-3;
// Where a stalled check finds no saddle, its lowest curvature c along its
// vector v is put into the quasi-Newton steps as the BFGS pair of y = |c| v
// (seedHX), where their inverse Hessian makes the step along v more than
// kFlatFactor times too short, at most kSeeds times an optimisation; one of
// negative c counts as a turn off a saddle, said in a line. The preconditioner's curvature
// along a mode that breaks a symmetry is that of its orbital energies,
// thousands of times the measured one: triplet SiF2 in 6-31G, CAS(4,6),
// 1.13 along the F-F mode where the check of the stalled steps measured
// -2.7e-4 (and +1.7e-4 at the minimum), so that from the guess the steps
// crept at 1e-9 Eh an iteration and ended unconverged at 300; seeded, they
// converge there in 277 to CASSCF's -487.70086773. A curvature below
// kFlatLeast is within the differences' error of a zero mode (a turn of
// the frame: CO's -3.7e-6), and is not put in.
constexpr int kSeeds = 6;
constexpr double kFlatLeast = 3e-5;
constexpr double kFlatFactor = 10.0;
// A point judged before convergence is one where the steps stall: a
// negative curvature where the energy still falls is no saddle but a slope
// the steps are crossing. BF at 1.267 A, CAS(6,6) in cc-pVDZ from the RHF
// orbitals, judged at g = 6.1e-4 while the energy fell 3.6e-5 a step
// (-124.1542619, curvature -0.0309): turned, the steps ended at the
// minimum -124.1769689, 29.9 mEh above the one they reach untouched
// (-124.2069051, as the CASSCF from the same orbitals).
constexpr double kStall = 1e-6;
constexpr int kTurns = 4;
constexpr double kSaddle = -1e-3;
constexpr double kDifference = 1e-4;
constexpr double kProductCI = 1e-8;
constexpr double kConfirm = 1e-2;
constexpr int kDavidson = 24;
constexpr int kDavidsonStart = 4;
constexpr double kDavidsonResidual = 1e-4;
// A search that fills its kDavidson vectors unconverged with its Ritz
// value within its residual of the threshold (or below it) has decided
// neither the sign nor the way down: it goes on, to at most kDavidsonMost
// vectors, until it converges. ClF at 1.628 A, CAS(6,6) in cc-pVDZ from
// the RHF orbitals: its first check ended at -0.00116, residual 2.5e-3,
// where the lowest curvature was -0.00564, and turned along that vector
// to the minimum -558.9167671 (curvatures 0 and +0.00029); its third
// ended at -2.7e-5, residual 1.2e-3, where the lowest was -0.00113.
// Converged, the first turn leads to the minimum 28.4 mEh lower. Stopped
// once the residual merely kept the value above the threshold, the third
// ended at -4.3e-5 (residual 7.8e-4).
constexpr int kDavidsonMost = 96;
constexpr double kTurnAngles[] = {0.05, 0.1, 0.2, 0.4, 0.8};
constexpr double kTie = 1e-12;
// The converged point is checked once more from kFinalStart unit rotations:
// Davidson's corrections keep the symmetry of its start vectors, and the
// kDavidsonStart lowest missed the way down of NO2- CAS(2,2) in cc-pVDZ
// (a symmetry-breaking rotation, curvature -0.0058, 17 mEh above the
// solution beside it).
constexpr int kFinalStart = 8;
// There the gradient is converged and the energies either side give the
// curvature to rounding (some 1e-9 in kSaddle's units), so a weaker one
// counts: ClF at 1.628 A, CAS(2,2) in cc-pVDZ from the RHF orbitals,
// converged at a saddle of lowest curvature -0.00086 (printed -0.0034; its
// active pi* orbital 1.99 occupied), 27.9 mEh above the minimum that CASSCF
// reaches from the same orbitals.
constexpr double kSaddleConverged = -1e-5;
// The converged point's second search, from the spread start alone.
constexpr int kAgainVectors = 2 * kDavidson;
constexpr double kAgainResidual = 0.1 * kDavidsonResidual;
// A second start's solution stands where it lies this much lower: the same
// minimum reached from two starts differs by rounding only.
constexpr double kLowerBy = 1e-7;
// Active occupations this close to 0, 1 or 2 (and off-diagonal densities
// this close to 0) are whole.
constexpr double kWhole = 1e-6;
// The CI's residual against the gradient where occupation groups are kept:
// the rotations between groups map the CI vector partly into its own space,
// so that their gradient is off to first order in the residual (elsewhere,
// to second order), and the steps need it tighter.
constexpr double kGroupCI = 1e-3;
// Weights this close to 1 and 0 make one state alone.
constexpr double kWeightOne = 1e-10;
// The average that leads to one excited state is its start only, converged
// this far: held to 1e-9, HOF's (6-31G, CAS(4,4), a saddle of the average at
// its mirror-symmetric point) left it in the rounding after 150 iterations
// at 5 of 36 structures 1e-3 bohr off, for a lower average that broke the
// symmetry.
constexpr double kAverageGoal = 1e-5;
// Roots this close are one degenerate level.
constexpr double kDegenerate = 1e-6;

// The L-vector step without the diagonal active slots, as mcXvo reads it.
void rotation_step(int Nc, int No, int Nv) {
  if (!master) return;
  const int64_t ca = int64_t{Nc} * No, I = packed_size(No), rest = int64_t{Nc} * Nv + int64_t{No} * Nv;
  const int64_t L = ca + I + rest, Lr = L - No;
  std::vector<double> x(std::max<int64_t>(L, 1)), y(std::max<int64_t>(Lr, 1));
  disk_read(kMcX, 0, x.data(), 8 * L);
  std::copy(x.begin(), x.begin() + ca, y.begin());
  int64_t at = ca;
  for (int t = 1; t < No; ++t)
    for (int u = 0; u < t; ++u) y[at++] = x[ca + packed_size(t) + u];
  std::copy(x.begin() + ca + I, x.begin() + L, y.begin() + at);
  disk_alloc(kMcXr, 8 * std::max<int64_t>(Lr, 1));
  disk_write(kMcXr, 0, y.data(), 8 * Lr);
}

// The step of kMcX (L elements) half as long, as the next rotation
// (kMcXr of the orbitals C) takes it.
void half_step(const char* C, int N, int Nc, int No, int Nv, int64_t L) {
  if (master) {
    std::vector<double> x(std::max<int64_t>(L, 1));
    disk_read(kMcX, 0, x.data(), 8 * L);
    for (double& v : x) v *= 0.5;
    disk_write(kMcX, 0, x.data(), 8 * L);
  }
  rotation_step(Nc, No, Nv);
  mcXvo(kMcXr, C, N, Nc, No, 1);
  if (master) disk_free(kMcXr);
}

// The (mu u|la t) blocks of the sliced record Rnono (slice t, the active
// orbital t, at mu + N la + N N u) gathered into the master record kMcKt in
// the layout of pair_natural_start. Collective.
void gather_pair_integrals(int N, int No) {
  const int64_t nn = int64_t{N} * N, block = nn * No;
  std::vector<double> slice(block), out(master ? packed_size(No) * nn : 0);
  for (int t = 0; t < No; ++t) {
    const int owner = slice_owner(t, Nproc);
    if (Iproc == owner) disk_read(kRnono, 8 * slice_position(t, Nproc) * block, slice.data(), 8 * block);
    mpi_message(slice.data(), block, kMsgDouble, owner, 'b');
    if (!master) continue;
    for (int u = 0; u <= t; ++u)
      for (int m = 0; m < N; ++m)
        for (int l = 0; l < N; ++l)
          out[packed_index(t, u) * nn + int64_t{m} * N + l] = slice[m + int64_t{N} * l + nn * u];
  }
  if (!master) return;
  disk_alloc(kMcKt, 8 * std::max<int64_t>(out.size(), 1));
  disk_write(kMcKt, 0, out.data(), 8 * static_cast<int64_t>(out.size()));
}

// The rotation space of the orbitals in record C: Nc core, No active and
// Nv virtual orbitals of N, L rotations; Z the preconditioner of the
// saddle checks.
struct RotationSpace {
  const char* C;
  int N, Nc, No, Nv;
  int64_t L;
  const char* Z;
};

// The orbitals turned by the rotation y (L values, every process).
void turn_orbitals(const RotationSpace& s, const std::vector<double>& y) {
  if (master) disk_write(kMcX, 0, y.data(), 8 * s.L);
  rotation_step(s.Nc, s.No, s.Nv);
  mcXvo(kMcXr, s.C, s.N, s.Nc, s.No, 1);
  if (master) disk_free(kMcXr);
}

// The rotations that can change the energy: none within an occupation group.
std::vector<char> live_rotations(const RotationSpace& s, bool groups, int na, int nb) {
  std::vector<char> live(std::max<int64_t>(s.L, 1), 1);
  auto group = [&](int a) { return !groups ? 0 : a < nb ? 0 : a < na ? 1 : 2; };
  for (int a = 0; a < s.No; ++a)
    for (int b = 0; b <= a; ++b)
      if (group(a) == group(b)) live[int64_t{s.Nc} * s.No + packed_size(a) + b] = 0;
  return live;
}

// The flat search of davidson_curvature that, where kDavidson vectors
// leave the curvature within its residual of below, goes on to converge.
class DecidingSpace : public FlatCurvatureSpace {
 public:
  DecidingSpace(int64_t n, int first, double* B, double* AB, double* t, double* v, const double* d, const char* live,
                Product product, bool spread, double below)
      : FlatCurvatureSpace(n, first, B, AB, t, v, d, live, dotseq, std::move(product), spread), below_(below) {}
  void ritz(const double* c, int nb, double theta) override {
    FlatCurvatureSpace::ritz(c, nb, theta);
    nb_ = nb;
    theta_ = theta;
  }
  // Past kDavidson vectors, 0 (the search ends) unless the residual there
  // reached below the threshold: then the search goes on to converge.
  double residual_norm() override {
    const double r = FlatCurvatureSpace::residual_norm();
    if (nb_ == kDavidson) open_ = theta_ - r < below_;
    return nb_ < kDavidson || open_ ? r : 0.0;
  }

 private:
  double below_;
  int nb_ = 0;
  double theta_ = 0.0;
  bool open_ = false;
};

// davidson_curvature's search (the same arithmetic to kDavidson vectors),
// extended to converge where its residual there reached below.
double decided_curvature(int64_t n, const double* d, const char* live, const FlatCurvatureSpace::Product& product,
                         int starts, double below, double* v) {
  int64_t nlive = 0;
  for (int64_t k = 0; k < n; ++k) nlive += live[k];
  const int most = static_cast<int>(std::min<int64_t>(nlive, kDavidsonMost));
  if (most < 1) return 0.0;
  const int first = std::min(most, starts);
  const bool spread = first < most;
  std::vector<double> B(most * n), AB(most * n), t(n);
  DecidingSpace space(n, first, B.data(), AB.data(), t.data(), v, d, live, product, spread, below);
  const double theta = lowest_curvature(space, {.most = most,
                                                .first = spread ? first + 1 : first,
                                                .residual = kDavidsonResidual,
                                                .solver = SubspaceSolver::kHouseholder});
  largest_positive(v, n);
  return theta;
}

// Near a stationary point (g below kSaddleGate): where the lowest
// curvature, confirmed by the energies either side, is negative the point
// nears a saddle, which symmetric orbitals reach with no gradient along
// the way off it, so that only rounding noise would carry the steps away.
// Then the orbitals turn to the lowest energy of a few angles along that
// rotation (true); else the point's state is made again (false). pass is
// the driver's pass at the present orbitals (first, CI tolerance, restart,
// print), tprod the CI tolerance of the products; print is the print level
// of the CI of the check's own passes (-1: quiet); line whether a turn is
// said in its line; below the value under which both curvatures (the
// differences' and the energies') must lie for a saddle; again whether a
// search that finds none goes once more from the spread start alone; kept
// the CI doubles (record ci, the roots held) that second search, where it finds none
// too, puts back as the first left them (0: none), so that the steps go on
// as from the first search alone. keep_way (where given) takes the search's
// vector where its curvature is negative but no saddle's; try_way (where
// given and not empty) is such a vector of an earlier check, tried by the
// energies either side where this check's searches find no saddle.
template <class Pass>
bool leave_saddle(Pass& pass, const RotationSpace& s, const std::vector<char>& live, double tprod, double E, double t,
                  int starts, int print, bool line, double below, bool again, const char* ci, int64_t kept,
                  std::vector<double>* keep_way = nullptr, const std::vector<double>* try_way = nullptr,
                  std::vector<double>* flat = nullptr, double* flat_curvature = nullptr) {
  const int64_t L = s.L, nn = int64_t{s.N} * s.N;
  std::vector<double> keepC(master ? nn : 1), keepX(std::max<int64_t>(L, 1)), g0(std::max<int64_t>(L, 1));
  std::vector<double> diag(std::max<int64_t>(L, 1)), v(std::max<int64_t>(L, 1)), x(std::max<int64_t>(L, 1));
  auto restore = [&]() {
    if (master) disk_write(s.C, 0, keepC.data(), 8 * nn);
  };
  // The energy (every process) at the kept orbitals turned by y, which stay kept.
  auto energy_at = [&](const std::vector<double>& y) {
    turn_orbitals(s, y);
    double Et = pass(0, tprod, 1, print);
    restore();
    mpi_message(&Et, 1, kMsgDouble, 0, 'b');
    return Et;
  };
  // The gradient of the rotations between groups is off to first order in
  // the CI's residual, so the point's own gradient is formed again at the
  // products' tolerance before the differences are taken.
  pass(0, tprod, 1, print);
  if (master) {
    disk_read(s.C, 0, keepC.data(), 8 * nn);
    disk_read(kMcX, 0, keepX.data(), 8 * L);
    disk_read(kMcG, 0, g0.data(), 8 * L);
    disk_read(s.Z, 0, diag.data(), 8 * L);
  }
  mpi_message(g0.data(), L, kMsgDouble, 0, 'b');
  mpi_message(diag.data(), L, kMsgDouble, 0, 'b');
  mpi_message(&E, 1, kMsgDouble, 0, 'b');
  for (int64_t k = 0; k < L; ++k) diag[k] = 1.0 / diag[k];
  auto product = [&](const double* u, double* Hu) {
    for (int64_t k = 0; k < L; ++k) x[k] = kDifference * u[k];
    turn_orbitals(s, x);
    pass(0, tprod, 1, print);
    restore();
    if (master) disk_read(kMcG, 0, Hu, 8 * L);
    mpi_message(Hu, L, kMsgDouble, 0, 'b');
    for (int64_t k = 0; k < L; ++k) Hu[k] = (Hu[k] - g0[k]) / kDifference;
  };
  // Davidson's method corrected by the preconditioner's differences, from
  // the unit rotations and a spread start (which reaches the symmetry blocks
  // the unit ones may all miss at a symmetric point); every process runs the
  // same arithmetic on the same broadcast products.
  double lowest = decided_curvature(L, diag.data(), live.data(), product, starts, below, v.data());
  if (again && !(lowest < below)) {
    // The unit rotations of a point whose degenerate levels the active space
    // cuts lie in symmetry blocks, and the search from them may end on the
    // zero curvature of a turn of the whole frame about the axis: the spread
    // start alone searches once more, with more room and a tighter residual.
    // CS2 at 1.553 A, CAS(2,2) in cc-pVDZ from the RHF orbitals: converged
    // at -832.9380231496, where the first search ended at 0 (residual within
    // 1e-4) and this one finds the way down of the CASSCF's line.
    std::vector<double> u(std::max<int64_t>(L, 1)), keepT(master ? kept : 0);
    if (master && kept > 0) disk_read(ci, 0, keepT.data(), 8 * kept);
    const double second = davidson_curvature(L, diag.data(), live.data(), product,
                                             {.most = kAgainVectors,
                                              .first = 0,
                                              .residual = kAgainResidual,
                                              .solver = SubspaceSolver::kHouseholder,
                                              .spread_start = true},
                                             u.data());
    if (second < below) lowest = second, v = u;
    else if (master && kept > 0)
      disk_write(ci, 0, keepT.data(), 8 * kept);
  }
  // A search from symmetric start vectors keeps their symmetry, and at a
  // point whose way down breaks it may miss that way where an earlier search
  // found it: triplet SiF2 in 6-31G, CAS(4,6), converged from the ROHF
  // orbitals at the symmetric saddle -487.7004161605, where the check of the
  // stalled steps found -2.69e-4 along it and the converged check, from
  // eight start vectors and the spread start, +1.47e-4; the minimum of
  // broken symmetry, CASSCF's -487.70086773, lies 0.45 mEh lower.
  if (!(lowest < below) && flat != nullptr) *flat = v, *flat_curvature = lowest;
  if (!(lowest < below) && keep_way != nullptr && lowest < 0.0) *keep_way = v;
  const bool tried = !(lowest < below) && try_way != nullptr && !try_way->empty();
  if (tried) v = *try_way;
  // The energies either side confirm the curvature the gradient's
  // differences give.
  double along = 0.0;
  if (lowest < below || tried) {
    double side[2];
    for (int k = 0; k < 2; ++k) {
      for (int64_t q = 0; q < L; ++q) x[q] = (k == 0 ? kConfirm : -kConfirm) * v[q];
      side[k] = energy_at(x);
    }
    along = (side[0] + side[1] - 2.0 * E) / (4.0 * kConfirm * kConfirm);
  }
  if (tried && along < below) lowest = along;
  if (!(lowest < below && along < below)) {
    pass(0, t, 1, print);
    if (master) disk_write(kMcX, 0, keepX.data(), 8 * L);
    return false;
  }
  // A mirror image of a symmetric saddle's way down ties with it: the
  // earlier angle (the positive turn) stands unless clearly lower.
  double Ebest = 0.0, best = 0.0;
  bool any = false;
  for (const double angle : kTurnAngles)
    for (const double sign : {1.0, -1.0}) {
      for (int64_t k = 0; k < L; ++k) x[k] = sign * angle * v[k];
      const double Et = energy_at(x);
      if (!any || Et < Ebest - kTie * (1.0 + std::abs(Ebest))) Ebest = Et, best = sign * angle, any = true;
    }
  for (int64_t k = 0; k < L; ++k) x[k] = best * v[k];
  turn_orbitals(s, x);
  if (master && line) {
    std::printf(
        " MCSCF: near a saddle point, E=%.10f with orbital-rotation curvature %.6f; turned along that"
        " rotation to E=%.10f\n",
        E, 4.0 * lowest, Ebest);
    std::fflush(stdout);
  }
  return true;
}

// The name of the spin of the one state in the CI record, null where it has none or is not known. Collective.
const char* state_spin(int64_t NT, int na, int nb, int No, int K, double* S2) {
  if (!ci_spin_squared(kCiT, 0, NT, na, nb, No, K, true, S2)) return nullptr;
  return spin_name(*S2);
}

}  // namespace

int excited_state_alone(const double* weights, int S) {
  int one = -1;
  bool alone = S > 1;
  for (int k = 0; k < S; ++k) {
    if (std::abs(weights[k] - 1.0) < kWeightOne) {
      alone = alone && one < 0;
      one = k;
    } else if (std::abs(weights[k]) > kWeightOne) {
      alone = false;
    }
  }
  return alone && one > 0 ? one : 0;
}

int64_t even_root_count(int na, int nb, int No, int K) {
  CiFlipMap flip;
  if (!ci_flip_map(na, nb, No, K, true, &flip)) return -1;
  // One of each pair of flip partners, and each determinant that is its own
  // partner (its sign +1: even).
  int64_t count = 0;
  for (int64_t q = 0; q < static_cast<int64_t>(flip.partner.size()); ++q) count += flip.partner[q] >= q ? 1 : 0;
  return count;
}

void EMCSCFI(const char* S, const char* H, const char* ints, const char* C, const char* e, const char* Da, double tau,
             const char* Db, const char* D, const char* W, const char* Rnnno, const char* Rnnoo, const char* Rnono,
             const char* Rnooo, const char* Roooo, const char* Poooo, const double* enuc, double* energy,
             const double* weights, int Nc, int No, int na, int nb, int N, int K, int S_states, int Niter,
             int gradient, const char* C2, const char* from) {
  using conv_rec::kMcDc;
  using conv_rec::kMcFc;
  const int Nv = N - Nc - No, Ns = S_states;
  const int64_t n = N, P = packed_size(n), I = packed_size(No), II = packed_size(I);
  const int64_t L = int64_t{Nc} * No + I + int64_t{Nc} * Nv + int64_t{No} * Nv;
  int64_t NT = 0;
  int32_t MT = 0;
  ciNT_size(na, nb, No, K, &NT, &MT);
  // One excited state alone (weight 1 on state sk > 0, none on the others):
  // minimised from the guess as one more weighted average, HOF's state 1
  // (6-31G, CAS(4,4)) fell onto its crossing with the ground state and
  // stayed there, g = 1.5e-3, for 300 iterations. It is reached as CASSCF
  // reaches it: from the SCF orbitals where they were made (the guess may
  // hold another active space: AlH cc-pVDZ, CAS(2,2), whose guess holds a pi
  // orbital, gave a Pi state at -242.40844488 in place of the sigma-sigma*
  // one at -242.34622542), the equal-weight average of states 0 to sk first,
  // then state sk alone from its orbitals, followed by its CI vector among
  // the roots up to the one above it; with neither the second start nor the
  // saddle checks on the way (an excited state's energy may fall along a
  // rotation towards a lower state's solution, and HOF's average, turned off
  // a saddle, broke the mirror plane and led state 1 to -174.55132016, off
  // the symmetric point -174.55087945 that CASSCF and a peer reach), but with
  // the converged point's check on the state's own energy, as one state has.
  int32_t sk = master ? excited_state_alone(weights, Ns) : 0;
  if (Ns > 1) mpi_message(&sk, 1, kMsgInt32, 0, 'b');
  const bool excited = sk > 0 && Niter > 1;
  // Its states of as many alpha as beta electrons are those of the even
  // spin-flip parity (singlets, quintets), as the CASSCF's default route
  // counts singlets: of either parity, HOF's state 1 is the Ms = 0 triplet
  // (-174.59619002, the string route's), and AlH's average of its ground
  // state and the triplet went on beside a pi orbital. The CI solves for
  // twice the states and one more, of either parity, and the states are its
  // even roots in order (even_states). So are an average's, its CI solving
  // for the states alone at first: SiO 6-31G, CAS(4,4), states 0 and 1 used
  // to average the singlet ground state with an Ms = 0 triplet. Where the CI
  // holds too few even roots it solves for twice as many, up to the whole
  // space (HCP 6-31G, CAS(4,4): four triplets below the second singlet).
  CiFlipMap states_flip;
  const bool parity = (excited || Ns > 1) && ci_flip_map(na, nb, No, K, true, &states_flip);
  int Nr = !excited ? Ns : static_cast<int>(std::min<int64_t>(NT, parity ? 2 * Ns + 1 : Ns + 1));
  // The weights of the states in force (master), the CI root of each state
  // and the state of each root (-1: odd), on every process, and the weights
  // of the roots the CI's densities take (master).
  std::vector<double> ws(master ? Ns : 0), w(master ? Nr : 0, 0.0);
  if (master) std::copy(weights, weights + Ns, ws.begin());
  std::vector<int32_t> pick(Ns), rank(Nr);
  for (int k = 0; k < Ns; ++k) pick[k] = k;
  for (int r = 0; r < Nr; ++r) rank[r] = r;
  auto spread = [&] {
    if (!master) return;
    std::fill(w.begin(), w.end(), 0.0);
    for (int k = 0; k < Ns; ++k) w[pick[k]] += ws[k];
  };
  spread();
  const double* wf = master ? w.data() : nullptr;
  // The records of the CI's roots: kCiT and kCiE while they hold them (cap
  // roots), the grown pair past that.
  const char* ciT = kCiT;
  const char* ciE = kCiE;
  int cap = Nr;
  // The CI's root count set to count (the weights spread again; master).
  auto hold_roots = [&](int count) {
    Nr = count;
    rank.resize(Nr);
    if (master) w.resize(Nr);
    wf = master ? w.data() : nullptr;
    spread();
  };
  if (master) {
    std::printf("\n MCSCF Calculation:\n Nc = %3d, No = %2d, Na = %2d, Nb = %2d, Nv = %3d, NT=%lld\n", Nc, No, na, nb,
                Nv, static_cast<long long>(NT));
    std::fflush(stdout);
    const std::pair<const char*, int64_t> made[] = {
        {kCiT, Nr * NT}, {kCiE, Nr},    {kCiDw, I},  {kCiPw, II},
        {kCiH, I},       {kCiR, II},    {kCiDaw, I}, {kCiDbw, I},
        {kMcFc, P},      {kMcFo, P},    {kMcDc, P},  {kMcDo, P},
        {kMcGno, n * n}, {kMcG, 3 * L}, {kMcX, L},   {kMcZ, L * (2 * (std::max(Niter, 1) + kSeeds) + 1)},
        {kMcZd, L}};
    for (const auto& [name, count] : made) disk_alloc(name, 8 * std::max<int64_t>(count, 1));
  }
  for (const char* t : {kTimerIT, kTimerCI, kTimerMC}) timer(t, '0');
  timer(kTimerMC, '-');
  if (excited && C2 != nullptr && master) {
    add_Xn(C, C2, C2, 0, 0, 0, 1.0, 0.0, int64_t{N} * N);
    add_Xn(e, C2, C2, 0, int64_t{N} * N, 0, 1.0, 0.0, N);
  }
  // The SCF's rotation within a degenerate level depends on the process
  // count; the start within it does not.
  definite_levels(C, 0, e, 0, N, Nc + na);
  orthCnn(S, C, N);
  // The start orbitals, for a run kept to the even spin-flip parity.
  const bool one_even = Ns == 1 && na == nb;
  std::vector<double> startC(master && one_even ? int64_t{N} * N : 0), starte(master && one_even ? N : 0);
  if (master && one_even) {
    disk_read(C, 0, startC.data(), 8 * int64_t{N} * N);
    disk_read(e, 0, starte.data(), 8 * int64_t{N});
  }

  double g = 0.0;
  // The even spin-flip parity of the run after an Ms = 0 triplet (null:
  // either), and whether that run prints; the CI tolerance of the last pass.
  const CiFlip* even = nullptr;
  bool quiet = false;
  // The run from a second start says nothing of its saddle turns either:
  // only its result is said. Its first optimisation looks for no saddle
  // (the checks are most of a run's passes); a lower end it reaches is
  // optimised once more with them; where the run from the guess ended at its
  // limit, from a point that counts as stalled at once: converged there, it
  // would have the converged check alone, whose search from symmetric start
  // vectors may miss a way down that breaks the symmetry (triplet SiF2 in
  // 6-31G, CAS(4,6), from the ROHF orbitals on two processes: the symmetric
  // saddle -487.7004161591 was taken).
  bool unsaid = false, checks = true, settled = false;
  // Whether the steps follow state sk by its CI vector.
  bool following = false;
  double tlast = 0.0;
  // The states of the CI just made, its even roots in order (parity): where
  // they are other roots than the densities took, the densities are made
  // again from them, as the CI makes them. Collective; the even roots the CI
  // holds where fewer than the states (nothing made), else Ns.
  auto even_states = [&]() -> int {
    int32_t head[2] = {0, 0};  // even roots, whether the states moved
    if (master) {
      const CiFlip f = states_flip.view();
      std::vector<double> v(NT);
      std::fill(rank.begin(), rank.end(), -1);
      for (int r = 0; r < Nr; ++r) {
        disk_read(ciT, 8 * int64_t{r} * NT, v.data(), 8 * NT);
        double p = 0.0;
        for (int64_t q = 0; q < NT; ++q) p += f.sign[q] * v[q] * v[f.partner[q]];
        if (p > 0.0) rank[r] = head[0]++;
      }
      for (int r = 0; r < Nr; ++r)
        if (rank[r] >= 0 && rank[r] < Ns && pick[rank[r]] != r) {
          pick[rank[r]] = r;
          head[1] = 1;
        }
    }
    mpi_message(head, 2, kMsgInt32, 0, 'b');
    if (head[0] < Ns && Nr == NT)
      stop_together(" MCSCF: the CI's space of %lld determinants holds %d roots of the even spin-flip parity, fewer"
                    " than the %d states\n", static_cast<long long>(NT), head[0], Ns);
    if (head[0] < Ns) return head[0];
    mpi_message(pick.data(), Ns, kMsgInt32, 0, 'b');
    mpi_message(rank.data(), Nr, kMsgInt32, 0, 'b');
    if (!head[1]) return Ns;
    spread();
    double factor = 0.0;
    for (int r = 0; r < Nr; ++r) {
      double wr = master ? w[r] : 0.0;
      mpi_message(&wr, 1, kMsgDouble, 0, 'b');
      DCInI(ciT, kCiDaw, kCiDbw, kCiDw, kCiPw, 0, wr, factor, r, r, na, nb, No, K);
      if (wr != 0) factor = 1;
    }
    return Ns;
  };
  // The CI of twice the roots (at most the whole space) where found holds
  // fewer even roots than the states: the records grow where they hold too
  // few, at the top of the store, the pass's sliced density record made
  // first (the first pass makes it after the CI), so that the pair lies
  // above every record the run keeps. Collective.
  auto more_roots = [&](int found) {
    const int count = static_cast<int>(std::min<int64_t>(NT, 2 * int64_t{Nr}));
    if (master && !quiet) {
      std::printf(" MCSCF: %d of the %d lowest roots of the CI are of the even spin-flip parity, fewer than the %d"
                  " states: the CI solves for %d roots\n", found, Nr, Ns, count);
      std::fflush(stdout);
    }
    if (count > cap) {
      if (!disk_inquire(Poooo)) PooooI1(kCiPw, Poooo, 0, No);
      if (master) {
        if (ciT == kCiTg) disk_free(kCiEg);
        disk_alloc(kCiTg, 8 * count * NT);
        disk_alloc(kCiEg, 8 * int64_t{count});
      }
      ciT = kCiTg;
      ciE = kCiEg;
      cap = count;
    }
    hold_roots(count);
  };
  // The CI printout numbers its roots of either parity: which of them are
  // the states the run counts is said below it (master).
  auto skipped_roots_line = [&] {
    if (!master) return;
    const int odd = static_cast<int>(std::count(rank.begin(), rank.end(), -1));
    // An average whose states are the CI's lowest roots says nothing.
    if (odd == 0 && !excited) return;
    std::printf(" MCSCF: the states are the CI's roots of the even spin-flip parity:");
    for (int k = 0; k < Ns; ++k) std::printf("%s state %d = CI State %d", k > 0 ? "," : "", k, pick[k]);
    if (odd > 0) {
      std::printf("; CI State%s", odd > 1 ? "s" : "");
      for (int r = 0, said = 0; r < Nr; ++r)
        if (rank[r] < 0) std::printf("%s %d", said++ > 0 ? "," : "", r);
      std::printf(" (odd parity, Ms = 0 triplets) not counted");
    }
    std::printf("\n");
    std::fflush(stdout);
  };
  // One pass at the present orbitals: integrals, CI, generalised Fock
  // matrix and gradient (G, *g); the weighted energy on the master.
  auto pass = [&](int first, double t, int restart, int print) {
    double E0 = master ? *enuc : 0.0;
    timer(kTimerIT, '-');
    mcHooI(kCiH, kMcFc, kMcDc, C, H, ints, &E0, N, Nc, No);
    RnnnoI(Rnnno, ints, C, N, Nc, No);
    RnnooI(Rnono, Rnnoo, Rnnno, C, N, Nc, No);
    RnoooI(Rnooo, Rnnoo, C, N, Nc, No);
    RooooI(Roooo, Rnooo, C, N, Nc, No);
    RooooI1(kCiR, Roooo, No);
    timer(kTimerIT, '+');
    timer(kTimerCI, '-');
    ECInI(kCiH, kCiR, kCiDaw, kCiDbw, kCiDw, kCiPw, t, ciT, ciE, &E0, wf, na, nb, No, K, Nr, -1, -1, restart,
          quiet ? -1 : print, even);
    // Too few even roots: the CI of more from its own start vectors.
    for (int found = parity ? even_states() : Ns; found < Ns; found = even_states()) {
      more_roots(found);
      ECInI(kCiH, kCiR, kCiDaw, kCiDbw, kCiDw, kCiPw, t, ciT, ciE, &E0, wf, na, nb, No, K, Nr, -1, -1, 0,
            quiet ? -1 : print, even);
    }
    if (parity && !quiet && print > 0) skipped_roots_line();
    timer(kTimerCI, '+');
    timer(kTimerIT, '-');
    PooooI1(kCiPw, Poooo, 0, No);
    GnoooI(kMcGno, Rnooo, Poooo, N, Nc, No);
    FnnooI(kMcFo, Rnnoo, Rnono, kCiDw, N, No);
    timer(kTimerIT, '+');
    mcGnoI(kMcGno, kMcFc, kMcFo, C, kCiDw, N, Nc, No);
    // The preconditioner is weighted by the active occupations.
    std::vector<double> occ(master && first ? No : 0);
    if (!occ.empty()) {
      std::vector<double> gamma(I);
      disk_read(kCiDw, 0, gamma.data(), 8 * I);
      for (int t = 0; t < No; ++t) occ[t] = gamma[packed_size(t) + t];
    }
    mcGvoI(kMcG, kMcZ, kMcZd, kMcGno, kMcFo, C, e, &g, N, Nc, No, na, nb, first, occ.empty() ? nullptr : occ.data());
    double E = 0.0;
    if (master) {
      std::vector<double> roots(Nr);
      disk_read(ciE, 0, roots.data(), 8 * int64_t{Nr});
      for (int k = 0; k < Ns; ++k) energy[k] = roots[pick[k]];
      for (int k = 0; k < Ns; ++k) E += ws[k] * energy[k];
    }
    return E;
  };
  // Rotations within an occupation group (all active pairs at the full
  // level, where mcCno keeps one group) leave the energy as it is.
  const bool groups = K < std::min(nb, No - nb) + std::min(na, No - na);
  // The steps' preconditioner has the differences weighted by the active
  // occupations: the curvature of a rotation into an active orbital of
  // occupation n_t carries 1 - n_t/2, which the plain differences leave
  // out. AlF at 1.654 A, CAS(6,6) in cc-pVDZ from the RHF orbitals (n_t
  // 1.98, 1.98, 1.93): 330 iterations with the plain ones, 90 of them to
  // converge at the symmetric saddle, the gradient hanging near 1e-5 for
  // 50; with these 33 to the saddle and 100 in all. The saddle checks'
  // searches start from the plain differences (one excited state's from the
  // weighted ones, as before): from the weighted, the converged check of
  // that saddle ended at a positive curvature.
  const RotationSpace space{C, N, Nc, No, Nv, L, excited ? kMcZ : kMcZd};
  const std::vector<char> live = live_rotations(space, groups, na, nb);
  const double tprod = std::min(0.1 * tau, kProductCI);
  // The largest gradient element at which the steps stop.
  double goal = tau;
  // The saddle turns of every optimisation so far.
  int turned = 0;
  // The orbital optimisation from the present orbitals: whether it
  // converged, and the passes it took in *used.
  auto optimise = [&](int* used) {
    int counter = 0, turns = 0, seeds = 0;
    // The vector of a negative curvature that a stalled check found and took
    // for no saddle, for the converged check of the same steps.
    std::vector<double> way;
    bool final = false, converged = false, armed = checks, fresh = false, checked = !checks;
    double Eprev = 0.0, Elast = 0.0;
    // Whether the orbitals are those of the last quasi-Newton step (every
    // process), the times it was shortened, and what it started from
    // (master): the orbitals, the CI's roots and their states.
    bool stepped = false;
    int shortened = 0, shortened_run = 0;
    struct {
      std::vector<double> c, v, e, old;
      std::vector<int32_t> pick, rank;
      int roots = 0;
    } kept;
    // Whether the orbitals are those of a quasi-Newton step (every process),
    // the energy it started from and the orbitals (master), the length the
    // steps are held to, the largest element of the last, and the times it
    // was taken again shorter.
    bool step_taken = false;
    double Ebefore = 0.0, hold = kStepLimit, length = kStepLimit;
    std::vector<double> before(master ? int64_t{N} * N : 0);
    int halved = 0;
    int i = 0;
    for (; i < Niter;) {
      const bool after_step = step_taken;
      step_taken = false;
      const double t = i == 0 ? 0.1 * tau : std::max(0.1 * tau, (groups ? kGroupCI : 0.01) * g);
      tlast = t;
      // The natural orbitals of the final pass turn the active space: its
      // CI vectors are not compared with those before it (its roots are the
      // same states, the energy being invariant under those turns).
      const bool compare = following && !final;
      std::vector<double> old(compare && master ? NT : 0);
      if (compare && master) {
        if (shortened > 0) old = kept.old;
        else disk_read(ciT, 8 * int64_t{pick[sk]} * NT, old.data(), 8 * NT);
      }
      const double E = pass(i == 0 || fresh ? 1 : 0, t, i > 0 && !final ? 1 : 0, i == 0 || final ? 1 : 0);
      if (compare) {
        double overlap = 0.0;
        const int32_t j = followed_root(ciT, old, NT, Nr, &overlap);
        double Er = 0.0, Es = 0.0;
        if (j >= 0 && j != pick[sk] && another_level(ciE, j, pick[sk], &Er, &Es)) {
          if (rank[j] > sk || !stepped || Nr != kept.roots || shortened >= kShorterSteps ||
              shortened_run >= kShorterRun || i + 2 >= Niter)
            crossed_root_stop("MCSCF", sk, rank[j], i, overlap, Er, Es);
          // Across the seam of the two roots: the step half as long from the
          // orbitals and CI vectors before it, the quasi-Newton pair of the
          // step taken made from it as it now is.
          ++shortened;
          ++shortened_run;
          if (master && !quiet) shorter_step_line("MCSCF", sk, rank[j], i, overlap, Er, Es, shortened);
          pick = kept.pick;
          rank = kept.rank;
          spread();
          if (master) {
            kept.old = old;
            disk_write(C, 0, kept.c.data(), 8 * int64_t{N} * N);
            disk_write(ciT, 0, kept.v.data(), 8 * Nr * NT);
            disk_write(ciE, 0, kept.e.data(), 8 * int64_t{Nr});
          }
          half_step(C, N, Nc, No, Nv, L);
          step_taken = true;
          ++i;
          continue;
        }
        shortened = 0;
      }
      // A step that raised the energy, taken again half as long (a state
      // followed by its CI vector has the crossing's shorter steps above).
      if (after_step && !following) {
        int32_t rose = master && E > Ebefore + kRise ? 1 : 0;
        mpi_message(&rose, 1, kMsgInt32, 0, 'b');
        if (rose && halved < kBacktracks) {
          ++halved;
          if (master) disk_write(C, 0, before.data(), 8 * int64_t{N} * N);
          half_step(C, N, Nc, No, Nv, L);
          step_taken = true;
          ++i;
          continue;
        }
        if (!rose) hold = halved > 0 ? std::ldexp(length, -halved) : std::min(kStepLimit, 2.0 * hold);
        halved = 0;
      }
      stepped = false;
      const double time = timer(kTimerMC, 't');
      if (master && !quiet) {
        std::printf("\n ITERATION %2d: E = %18.10lf (%13.10lf), g = %10.8lf, time = %6.1lf\n", i, E,
                    i == 0 ? 0.0 : E - Eprev, g, time);
        std::fflush(stdout);
        Eprev = E;
      }
      // Whether the last step left the energy as it was (every process).
      int32_t still = master && (i > 0 ? std::abs(E - Elast) < kStall : settled) ? 1 : 0;
      mpi_message(&still, 1, kMsgInt32, 0, 'b');
      Elast = E;
      if (final) {
        // The natural orbitals and a fresh CI start leave a converged energy
        // as it was; where they do not (the fresh CI found another state, or
        // the gradient rose above the threshold) the point was no solution
        // and its energy is no result: the steps go on from here.
        if (!converged || goal > g) break;
        if (i >= Niter - 1) {
          converged = false;
          break;
        }
        if (master && !quiet) {
          std::printf(" MCSCF: the natural-orbital pass moved to E=%.10lf with g = %.8lf above the threshold %.1e;"
                      " the steps go on from there\n",
                      E, g, goal);
          std::fflush(stdout);
        }
        final = converged = checked = false;
        fresh = armed = true;
        counter = 0;
        ++i;
        continue;
      }
      if (armed && !excited && g < kSaddleGate && still) {
        // Searched once more from the spread start alone where the unit
        // rotations find no way down, as at convergence: ClF at 1.628 A,
        // CAS(4,4) in 6-31G from the default start, stalled at the axial
        // saddle -558.7780528 (g = 4e-5), where they ended at +0.00071 and
        // the lowest is -0.0077; unturned, the steps crept off it by rounding
        // only and took 139 iterations to the minimum -558.8387186, 95 turned.
        // Where that search finds none either, the CI vectors are put back, so
        // that the steps go on as before.
        armed = false;
        // A start counted as stalled has its first search alone: the
        // converged check after it searches from the spread start.
        std::vector<double> flat;
        double curvature = 0.0;
        if (leave_saddle(pass, space, live, tprod, E, t, kDavidsonStart, 0, !unsaid, kSaddle, i > 0, ciT, Nr * NT,
                         &way, nullptr, &flat, &curvature)) {
          way.clear();
          // A point the turns do not leave is no minimum: no result (from a
          // second start, no solution of its own).
          if (turns == kTurns && unsaid) {
            *used = Niter;
            return false;
          }
          if (turns == kTurns)
            stop_together(" MCSCF still at a saddle point after %d turns: no energy is given as a result\n", kTurns);
          // A fresh quasi-Newton start from the turned orbitals, with their own
          // canonical orbitals and preconditioner; checked again.
          ++turns;
          ++turned;
          armed = true;
          fresh = true;
          counter = 0;
          ++i;
          continue;
        }
        if (!flat.empty() && seeds < kSeeds && std::abs(curvature) > kFlatLeast) {
          const double c = std::abs(curvature);
          const bool took = seedHX(kMcG, kMcZ, &counter, flat.data(), c, kFlatFactor, L);
          seeds += took ? 1 : 0;
          int32_t left = took && curvature < 0.0 ? 1 : 0;
          mpi_message(&left, 1, kMsgInt32, 0, 'b');
          turned += left;
          if (master && left && !unsaid) {
            std::printf(" MCSCF: near a saddle point, E=%.10f with orbital-rotation curvature %.6f; the quasi-Newton"
                        " steps take that curvature along it\n",
                        E, 4.0 * curvature);
            std::fflush(stdout);
          }
        }
      }
      if (goal > g && !checked && (Ns == 1 || following)) {
        // The converged point of one state once more, from more start
        // vectors; where it is no saddle its density is put back, so that the
        // natural orbitals and the final pass are those of the point as
        // converged. (An average is checked as before only.) Its CI runs
        // quiet: the check shows in its own line only. One excited state
        // alone has the same check on its own energy: the point Psi4 reaches
        // for NH2's second doublet (6-31G, CAS(3,3)) is a saddle of that root
        // (lowest relaxed curvature -0.0232), not a minimum. Turned, its
        // following goes on from the CI vectors of the saddle, so that the
        // vector it compares is the state's there.
        checked = true;
        std::vector<double> density(master ? I : 0), vectors(master && following ? Nr * NT : 0);
        if (master) disk_read(kCiDw, 0, density.data(), 8 * I);
        if (master && following) disk_read(ciT, 0, vectors.data(), 8 * Nr * NT);
        // The saddle's roots and their states, which its passes may grow and
        // reorder (NO+ 6-31G, CAS(4,4), state 1: its followed vector read
        // from another root's slot, a triplet, after the turn).
        const int held = Nr;
        const std::vector<int32_t> held_pick = pick, held_rank = rank;
        if (leave_saddle(pass, space, live, tprod, E, t, kFinalStart, -1, !unsaid, kSaddleConverged, true, nullptr, 0,
                         nullptr, &way)) {
          way.clear();
          if (following) {
            pick = held_pick;
            hold_roots(held);
            rank = held_rank;
          }
          if (master && following) disk_write(ciT, 0, vectors.data(), 8 * Nr * NT);
          if (turns == kTurns && unsaid) {
            *used = Niter;
            return false;
          }
          if (turns == kTurns)
            stop_together(" MCSCF still at a saddle point after %d turns: no energy is given as a result\n", kTurns);
          ++turns;
          ++turned;
          armed = fresh = true;
          checked = false;
          counter = 0;
          ++i;
          continue;
        }
        if (master) disk_write(kCiDw, 0, density.data(), 8 * I);
      }
      if (goal > g || i == Niter - 2) {
        converged = goal > g;
        mcCno(C, kCiDw, N, Nc, No, na, nb, K, !quiet);
        final = true;
        ++i;
        continue;
      }
      double radius = hold;
      updatHX(kMcX, kMcG, kMcZ, &radius, &counter, L, i > 0 && !fresh ? 1 : 0);
      fresh = false;
      length = radius;
      step_taken = true;
      Ebefore = E;
      if (master) disk_read(C, 0, before.data(), 8 * int64_t{N} * N);
      stepped = following;
      if (stepped && master) {
        kept.c.resize(int64_t{N} * N);
        kept.v.resize(Nr * NT);
        kept.e.resize(Nr);
        disk_read(C, 0, kept.c.data(), 8 * int64_t{N} * N);
        disk_read(ciT, 0, kept.v.data(), 8 * Nr * NT);
        disk_read(ciE, 0, kept.e.data(), 8 * int64_t{Nr});
      }
      if (stepped) {
        kept.pick = pick;
        kept.rank = rank;
        kept.roots = Nr;
      }
      rotation_step(Nc, No, Nv);
      mcXvo(kMcXr, C, N, Nc, No, 1);
      if (master) disk_free(kMcXr);
      ++i;
    }
    *used = std::min(i + 1, Niter);
    return converged;
  };
  // The weighted energy of the states of the last CI (master).
  auto weighted = [&] {
    double E = 0.0;
    if (master)
      for (int k = 0; k < Ns; ++k) E += ws[k] * energy[k];
    return E;
  };
  int used = 0;
  if (excited) {
    if (master) {
      std::printf(" MCSCF: state %d alone, from the orbitals of the average of states 0 to %d (equal weights)%s%s%s\n",
                  sk, sk, C2 != nullptr ? ", which starts from the " : "", C2 != nullptr ? from : "",
                  C2 != nullptr ? " orbitals" : "");
      std::fflush(stdout);
      for (int k = 0; k < Ns; ++k) ws[k] = k <= sk ? 1.0 / (sk + 1) : 0.0;
      spread();
    }
    goal = std::max(tau, kAverageGoal);
    if (!optimise(&used) && master) stop_at_limit("MCSCF", Niter, "iterations", "iterations", "mcscf");
    goal = tau;
    if (master) {
      std::printf(" MCSCF: state %d alone from here\n", sk);
      std::fflush(stdout);
      std::copy(weights, weights + Ns, ws.begin());
      spread();
    }
    following = true;
  }
  // A run from the guess that ends at its limit is no solution, but the
  // second start from the SCF orbitals may converge: CH3NO STO-3G, CAS(4,4),
  // took 33 iterations from the guess to an Ms = 0 triplet 62 mEh above the
  // singlet. Its converged solution then stands; where it does not converge
  // either, the run ends at the limit.
  const bool limited = !optimise(&used);
  if (limited && (C2 == nullptr || excited) && master)
    stop_at_limit("MCSCF", Niter, "iterations", "iterations", "mcscf");
  following = false;
  const bool guess_turned = turned > 0;
  if (!limited && !excited && Ns == 1 && Niter > 1 && Nv > 0) {
    // A converged state whose active occupations are all whole (0, 1 or 2)
    // holds no correlation in its active space: each rotation of an empty
    // active orbital into an external one leaves the energy and the CI as
    // they are to second order, so that no curvature check sees a way down
    // where it lies along a pair of such turns only (S2 triplet in 6-31G at
    // 1.89 A, CAS(2,4): converged at the ROHF determinant -794.9323654562,
    // lowest curvature 2e-9, the correlating pi_u pair outside; the minimum
    // -794.9328058601 lies beside it). As in CASSCF's rerun, the empty
    // active orbitals become the pair natural orbitals of the occupied ones
    // (pair_orbitals.cpp) and turn into the external ones along a fixed
    // pseudo-random rotation (empty_active_turn), which keeps the determinant
    // and so lowers or keeps the energy, and the steps go once more, quiet,
    // from there: the lower converged solution stands, the first kept as its
    // records hold it otherwise.
    // The whole point's empty active orbitals (every process); none where
    // any occupation or coupling is fractional.
    std::vector<int32_t> empty(No + 1, 0);
    if (master) {
      std::vector<double> gamma(I);
      disk_read(kCiDw, 0, gamma.data(), 8 * I);
      bool whole = true;
      for (int t = 0; t < No; ++t)
        for (int u = 0; u <= t; ++u) {
          const double d = gamma[packed_size(t) + u];
          if (u < t)
            whole = whole && std::abs(d) < kWhole;
          else
            whole = whole && std::min({std::abs(d), std::abs(d - 1.0), std::abs(d - 2.0)}) < kWhole;
          if (u == t && std::abs(d) < kWhole) empty[t] = empty[No] = 1;
        }
      if (!whole) empty[No] = 0;
    }
    mpi_message(empty.data(), No + 1, kMsgInt32, 0, 'b');
    const bool flat = empty[No] != 0;
    if (flat) {
      const int64_t nn = int64_t{N} * N;
      const double E1 = weighted();
      const std::pair<const char*, int64_t> kept[] = {{C, nn},         {e, N},      {kCiDw, I},   {kCiDaw, I},
                                                      {kCiDbw, I},     {kCiPw, II}, {kMcGno, nn}, {kMcDc, P},
                                                      {kCiT, Nr * NT}, {kCiE, Nr}};
      std::vector<std::vector<double>> keep;
      std::vector<double> keepE(master ? Ns : 0);
      const double tt = tlast;
      if (master) {
        for (const auto& [name, count] : kept) {
          keep.emplace_back(count);
          disk_read(name, 0, keep.back().data(), 8 * count);
        }
        std::copy(energy, energy + Ns, keepE.begin());
      }
      // The empty active orbitals onto the pair natural orbitals of the
      // occupied ones, which follow them, as CASSCF's rerun takes them
      // (pair_orbitals.cpp), where the point is one determinant of na - nb
      // singly occupied orbitals; then the same turn on every process.
      gather_pair_integrals(N, No);
      int32_t paired = 0;
      if (master) {
        paired = pair_natural_start(C, kCiDw, kMcKt, kMcFo, N, Nc, No, na, nb) >= 0.0 ? 1 : 0;
        disk_free(kMcKt);
      }
      mpi_message(&paired, 1, kMsgInt32, 0, 'b');
      if (paired)
        for (int t = 0; t < No; ++t) empty[t] = t >= na ? 1 : 0;
      std::vector<double> x(std::max<int64_t>(L, 1), 0.0);
      empty_active_turn(x.data(), L, empty.data(), No, Nv);
      turn_orbitals(space, x);
      quiet = unsaid = true;
      int more = 0;
      bool done = optimise(&more);
      quiet = unsaid = false;
      const double E2 = weighted();
      int32_t take = master && done && E2 < E1 - kLowerBy ? 1 : 0;
      mpi_message(&take, 1, kMsgInt32, 0, 'b');
      if (take) {
        pass(0, tlast, 0, 1);
        if (master) {
          std::printf(" MCSCF: converged at E=%.10lf with whole active occupations (no correlation in the active"
                      " space); from its empty active orbitals turned into the external ones the steps end lower,"
                      " E=%.10lf (%d iterations): taken\n",
                      E1, weighted(), more);
          std::fflush(stdout);
        }
      } else {
        if (master && !done && E2 < E1 - kLowerBy) {
          std::printf(" MCSCF: converged at E=%.10lf with whole active occupations (no correlation in the active"
                      " space), a saddle point: from its empty active orbitals turned into the external ones the"
                      " steps reached E=%.10lf unconverged in %d iterations\n",
                      E1, E2, more);
          std::fflush(stdout);
        }
        if (master) {
          for (size_t k = 0; k < keep.size(); ++k) disk_write(kept[k].first, 0, keep[k].data(), 8 * kept[k].second);
          std::copy(keepE.begin(), keepE.end(), energy);
        }
        tlast = tt;
      }
    }
  }
  if (!excited && Ns > 1 && Niter > 1) {
    // A converged average whose last state and the root above it are one
    // degenerate level holds one of its states and not the other (as
    // CASSCF's line says): the CI of the final orbitals solves for the next
    // root too, from its own start vectors (of the states' parity).
    int32_t last = -1;
    if (master)
      for (int k = 0; k < Ns; ++k)
        if (ws[k] != 0.0) last = k;
    mpi_message(&last, 1, kMsgInt32, 0, 'b');
    if (last >= 0 && last + 1 < NT) {
      const CiFlip view = states_flip.view();
      const std::vector<double> roots =
          string_roots(kCiH, kCiR, tlast, na, nb, No, K, last + 2, parity ? &view : nullptr);
      if (master && static_cast<int>(roots.size()) == last + 2 && std::abs(roots[last + 1] - roots[last]) < kDegenerate) {
        std::printf(" MCSCF: the converged average of %d states cuts a degenerate level of its CI (roots %d and %d,"
                    " E=%.8lf): it holds one of the level's states and not the other, and its density does not keep"
                    " the symmetry\n", last + 1, last + 1, last + 2, energy[last]);
        std::fflush(stdout);
      }
    }
  }
  double S2 = 0.0;
  const char* name = one_even ? state_spin(NT, na, nb, No, K, &S2) : nullptr;
  CiFlipMap flip;
  if (!limited && name && S2 > 1.0 && S2 < 3.0 && Niter > 1 && ci_flip_map(na, nb, No, K, true, &flip)) {
    // The CI's one state is its lowest root of either spin-flip parity: an
    // Ms = 0 triplet may be the lowest root in its own orbitals only (N2 at
    // 2 A, CAS(6,6) in cc-pVDZ: 10.5 mEh above the singlet; F2 at 2 A,
    // CAS(2,2): 18.3 mEh; O2 CAS(2,2), whose triplet is the lowest). The
    // optimisation runs once more, quiet, with the CI kept to the even parity
    // from the closed shell, and the lower of the two solutions stands; the
    // triplet's own is made again by its last pass, as it was. It starts from
    // the start orbitals: from the triplet's, F2 ends at a singlet 3 mEh
    // above the triplet, its two active orbitals singly occupied.
    const int64_t nn = int64_t{N} * N;
    const double Et = master ? energy[0] : 0.0, tt = tlast;
    std::vector<double> keepC(master ? nn : 0), keepe(master ? N : 0);
    if (master) {
      disk_read(C, 0, keepC.data(), 8 * nn);
      disk_read(e, 0, keepe.data(), 8 * int64_t{N});
    }
    const CiFlip view = flip.view();
    if (master) {
      disk_write(C, 0, startC.data(), 8 * nn);
      disk_write(e, 0, starte.data(), 8 * int64_t{N});
    }
    even = &view;
    quiet = true;
    int more = 0;
    const bool done = optimise(&more);
    double Es = master ? energy[0] : 0.0, S2s = 0.0;
    const char* other = state_spin(NT, na, nb, No, K, &S2s);
    int32_t take = master && done && Es < Et ? 1 : 0;
    mpi_message(&take, 1, kMsgInt32, 0, 'b');
    if (take) {
      // The even solution's CI as the run would print it.
      quiet = false;
      pass(0, tlast, 0, 1);
    } else {
      even = nullptr;
      if (master) {
        disk_write(C, 0, keepC.data(), 8 * nn);
        disk_write(e, 0, keepe.data(), 8 * int64_t{N});
      }
      pass(0, tt, 0, -1);
    }
    quiet = false;
    even = nullptr;
    if (master) even_parity_line("MCSCF", name, Et, S2, more, other, Es, take, done);
  } else if (master && !limited && name && S2 > 1.0) {
    std::printf(" MCSCF: converged to an Ms = 0 %s, E=%.10lf (<S^2> = %.4lf): the lowest root of either spin-flip"
                " parity, not a singlet\n", name, energy[0], S2);
    std::fflush(stdout);
  }

  if (C2 != nullptr && !excited) {
    // The initial guess may lie beside a minimum far above the one the SCF
    // orbitals lead to (CO at 1.6 A, cc-pVDZ, CAS(2,2): -112.51353522, a
    // true minimum 46 mEh above -112.55967934). The optimisation runs once
    // more, quiet, from the SCF orbitals, and the lower converged solution
    // stands. The first's is kept as its records hold it: the orbitals,
    // state energies and what the densities and the gradient are made from.
    const int64_t nn = int64_t{N} * N;
    const double E1 = weighted();
    const std::pair<const char*, int64_t> kept[] = {{C, nn},     {e, N},       {kCiDw, I},   {kCiDaw, I},
                                                    {kCiDbw, I}, {kCiPw, II},  {kMcGno, nn}, {kMcDc, P}};
    std::vector<std::vector<double>> keep;
    std::vector<double> keepE(master ? Ns : 0);
    if (master) {
      for (const auto& [name, count] : kept) {
        keep.emplace_back(count);
        disk_read(name, 0, keep.back().data(), 8 * count);
      }
      std::copy(energy, energy + Ns, keepE.begin());
      add_Xn(C, C2, C2, 0, 0, 0, 1.0, 0.0, nn);
      add_Xn(e, C2, C2, 0, nn, 0, 1.0, 0.0, N);
    }
    definite_levels(C, 0, e, 0, N, Nc + na);
    orthCnn(S, C, N);
    quiet = unsaid = true;
    // Where the steps from the guess turned off a saddle, the SCF orbitals
    // start from CASSCF's space of whole levels (start_levels.cpp) where the
    // active space cuts a degenerate level: HCl cc-pVDZ, CAS(2,2), holds one
    // of the pi lone pair, turned off that saddle (-460.09699980, Psi4's
    // point) and ended at -460.09710928; from the sigma and sigma* levels
    // CASSCF ends at -460.10550391.
    if (guess_turned && Ns == 1 && !groups) {
      double cut_ci = 0.0, chosen_ci = 0.0;
      choose_start_space(C, e, N, Nc, No, Nc + na, [&] { return pass(0, 0.1 * tau, 0, -1); }, &cut_ci, &chosen_ci,
                         "MCSCF");
    }
    checks = false;
    int more = 0;
    bool done = optimise(&more);
    checks = true;
    int32_t lower = master && done && (limited || weighted() < E1 - kLowerBy) ? 1 : 0;
    mpi_message(&lower, 1, kMsgInt32, 0, 'b');
    if (lower) {
      int again = 0;
      settled = limited;
      done = optimise(&again);
      settled = false;
      more += again;
    }
    quiet = unsaid = false;
    const double E2 = weighted();
    int32_t take = master && lower && done && (limited || E2 < E1 - kLowerBy) ? 1 : 0;
    mpi_message(&take, 1, kMsgInt32, 0, 'b');
    if (limited && !take && master) stop_at_limit("MCSCF", Niter, "iterations", "iterations", "mcscf");
    if (take) {
      // The second solution's CI as the run would print it.
      pass(0, tlast, 0, 1);
      if (master && limited) {
        std::printf(" MCSCF: not converged in %d iterations from the initial guess (E=%.10lf); from the %s orbitals"
                    " the steps converge, E=%.10lf (%d iterations): taken\n",
                    Niter, E1, from, weighted(), more);
        std::fflush(stdout);
      } else if (master) {
        std::printf(" MCSCF: from the %s orbitals the steps end lower, E=%.10lf (%d iterations), than from the"
                    " initial guess, E=%.10lf: taken\n",
                    from, weighted(), more, E1);
        std::fflush(stdout);
      }
      double S2t = 0.0;
      const char* kind = one_even ? state_spin(NT, na, nb, No, K, &S2t) : nullptr;
      if (master && kind && S2t > 1.0) {
        std::printf(" MCSCF: converged to an Ms = 0 %s, E=%.10lf (<S^2> = %.4lf): the lowest root of either"
                    " spin-flip parity, not a singlet\n",
                    kind, energy[0], S2t);
        std::fflush(stdout);
      }
    } else if (master) {
      for (size_t k = 0; k < keep.size(); ++k) disk_write(kept[k].first, 0, keep[k].data(), 8 * kept[k].second);
      std::copy(keepE.begin(), keepE.end(), energy);
    }
  }

  timer(kTimerIT, '-');
  mcWnn(kMcDo, Da, Db, D, W, kCiDaw, kCiDbw, kCiDw, kMcGno, C, N, Nc, No);
  if (gradient != 0) {
    DJKrI(ints, kMcDc, kMcDo, N);
    PooooI1(kCiPw, Poooo, 0, No);
    PooooI(Poooo, Rnooo, C, N, Nc, No);
    PnoooI(Rnooo, Rnnoo, C, N, Nc, No);
    PnnooI(Rnnoo, Rnnno, C, N, Nc, No);
    PnnnoI(Rnnno, ints, C, N, Nc, No);
  }
  timer(kTimerIT, '+');
  if (parity && master) {
    // The states' vectors in their own slots, for the spin line.
    std::vector<double> v(Ns * NT);
    for (int k = 0; k < Ns; ++k) disk_read(ciT, 8 * int64_t{pick[k]} * NT, v.data() + k * NT, 8 * NT);
    disk_write(ciT, 0, v.data(), 8 * Ns * NT);
  }
  states_spin_line(ciT, NT, na, nb, No, K, true, Ns, weights);
  state_broken_symmetry("MCSCF", S, D, N);
  timer(kTimerMC, '+');
  for (const char* tm : {kTimerIT, kTimerCI, kTimerMC}) timer(tm, 'r');
  if (master && ciT == kCiTg)
    for (const char* r : {kCiEg, kCiTg}) disk_free(r);
  for (const char* r : {Poooo, Roooo, Rnooo, Rnnoo, Rnono, Rnnno}) disk_free(r);
  if (master)
    for (const char* r : {kMcZd, kMcZ, kMcX, kMcG, kMcGno, kMcDo, kMcDc, kMcFo, kMcFc, kCiDbw, kCiDaw, kCiR, kCiH,
                          kCiPw, kCiDw, kCiE, kCiT})
      disk_free(r);
}

}  // namespace qv
