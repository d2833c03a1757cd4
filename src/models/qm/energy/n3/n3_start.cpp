// Tests: tests/models/qm/energy/n3_start_mpi_test.cpp, n3_start_test.cpp.
#include "models/qm/energy/n3/n3_start.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

#include "models/qm/parameters/parameter_records.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Occupied orbital i = n - 1 - di against virtual a = n + da.
void check_pair(int di, int da, int n, int N) {
  // di counts down from the highest occupied orbital and da up from the lowest virtual one: with n
  // = 5, di = 1 and da = 0 pair orbitals 3 and 5, while di = 0 and da = -1 name orbital 4 twice
  // and are refused.
  const int i = n - 1 - di, a = n + da;
  if (i < 0 || i >= N || a < 0 || a >= N || i == a)
    stop_together("scf ijmix %d %d: mixes orbitals %d and %d, outside 0..%d or the same\n", di, da, i, a, N - 1);
}

void mix(double* C, int di, int da, int n, int N, double amix) {
  // amix is a fraction of a half turn: 0.25 turns the pair by 45 degrees.
  const double t = amix * std::numbers::pi;
  rot2x2(C + int64_t{n - 1 - di} * N, C + int64_t{n + da} * N, N, std::sin(t), std::cos(t));
}

double lowest_sum(const double* e, int n) {
  double s = 0.0;
  for (int k = 0; k < n; ++k) s += e[k];
  return s;
}

}  // namespace

void qm_n3_mixing(const qm_rec::QmControl& ctrl, int N, int Na, int Nb, int restricted, int given) {
  if (given) return;
  if (ctrl.amix[0] != 0.0) check_pair(ctrl.ijmix[0], ctrl.ijmix[1], Na, N);
  if (!restricted && ctrl.amix[1] != 0.0) check_pair(ctrl.ijmix[2], ctrl.ijmix[3], Nb, N);
}

void qm_n3_start(double* C, double* e, double* A, const qm_rec::QmControl& ctrl, int N, int Na, int Nb, int restricted,
                 int given) {
  const int64_t NN = int64_t{N} * N;
  if (given) {
    orthogonalize(C, C, N, N);
    if (!restricted) orthogonalize(C + NN, C + NN, N, N);
    return;
  }
  // The keys are checked while all processes are still together; past the diagonalisation only the
  // master goes on.
  qm_n3_mixing(ctrl, N, Na, Nb, restricted, given);
  diagonalize(A, C, e, N);
  if (!master) return;
  if ((ctrl.print & 8) != 0 && N > 0) {
    std::printf(" E0a = %16.10lf\n", lowest_sum(e, Na));
    std::printf(" E0b = %16.10lf\n", lowest_sum(e, Nb));
    // The clamps keep the indices inside 0..N-1 when a spin has no electrons or fills all N
    // orbitals.
    std::printf(" ea: %8.5lf %8.5lf\n", e[std::max(Na - 1, 0)], e[std::min(Na, N - 1)]);
    std::printf(" eb: %8.5lf %8.5lf\n", e[std::max(Nb - 1, 0)], e[std::min(Nb, N - 1)]);
    std::fflush(stdout);
  }
  if (!restricted) {
    // The beta set is copied before either mixing, so both sets start from the same eigenvectors
    // and each is turned by its own angle only.
    copy(C + NN, C, NN);
    copy(e + N, e, N);
  }
  if (ctrl.amix[0] != 0.0) mix(C, ctrl.ijmix[0], ctrl.ijmix[1], Na, N, ctrl.amix[0]);
  if (!restricted && ctrl.amix[1] != 0.0) mix(C + NN, ctrl.ijmix[2], ctrl.ijmix[3], Nb, N, ctrl.amix[1]);
}

}  // namespace qv
