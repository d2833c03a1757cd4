// The MCSCF driver (mcscf_driver.hpp). Each pass: core Fock matrix and
// active one-electron integrals, the active integrals (nn|nt) -> (tt|tt),
// the CI, the generalised Fock matrix from the averaged densities, the
// gradient, then a quasi-Newton step or, once converged (or at the last
// pass but one), natural orbitals and a final pass with a fresh CI start.
// Master records are made in the order of mcscf/records.hpp and freed in
// reverse; the sliced records live from the first pass to the end.
#include "correlation/mcscf/mcscf_driver.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "correlation/casscf/rotation_space.hpp"
#include "correlation/conventional/core_fock.hpp"
#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/range_transforms.hpp"
#include "correlation/conventional/records.hpp"
#include "correlation/conventional/second_quarter.hpp"
#include "correlation/determinant_ci/ci_drivers.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/kernels/separable_density.hpp"
#include "correlation/mcscf/mcscf_steps.hpp"
#include "correlation/mcscf/records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/step_kernels.hpp"

namespace qv {

namespace {

using namespace mcscf_rec;

constexpr char kTimerIT[] = "Integral Transformation";
constexpr char kTimerCI[] = "Configuration Interaction";
constexpr char kTimerMC[] = "MCSCF Calculation";
constexpr double kStepLimit = 0.25;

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

}  // namespace

void EMCSCFI(const char* S, const char* H, const char* ints, const char* C, const char* e, const char* Da, double tau,
             const char* Db, const char* D, const char* W, const char* Rnnno, const char* Rnnoo, const char* Rnono,
             const char* Rnooo, const char* Roooo, const char* Poooo, const double* enuc, double* energy,
             const double* weights, int Nc, int No, int na, int nb, int N, int K, int S_states, int Niter,
             int gradient) {
  using conv_rec::kMcDc;
  using conv_rec::kMcFc;
  const int Nv = N - Nc - No, Ns = S_states;
  const int64_t n = N, P = packed_size(n), I = packed_size(No), II = packed_size(I);
  const int64_t L = int64_t{Nc} * No + I + int64_t{Nc} * Nv + int64_t{No} * Nv;
  int64_t NT = 0;
  int32_t MT = 0;
  ciNT_size(na, nb, No, K, &NT, &MT);
  if (master) {
    std::printf("\n MCSCF Calculation:\n Nc = %3d, No = %2d, Na = %2d, Nb = %2d, Nv = %3d, NT=%lld\n", Nc, No, na, nb,
                Nv, static_cast<long long>(NT));
    std::fflush(stdout);
    const std::pair<const char*, int64_t> made[] = {
        {kCiT, Ns * NT}, {kCiE, Ns},    {kCiDw, I},   {kCiPw, II},    {kCiH, I},         {kCiR, II},
        {kCiDaw, I},     {kCiDbw, I},   {kMcFc, P},   {kMcFo, P},     {kMcDc, P},        {kMcDo, P},
        {kMcGno, n * n}, {kMcG, 3 * L}, {kMcX, L},    {kMcZ, 2 * L * std::max(Niter, 1)}};
    for (const auto& [name, count] : made) disk_alloc(name, 8 * std::max<int64_t>(count, 1));
  }
  for (const char* t : {kTimerIT, kTimerCI, kTimerMC}) timer(t, '0');
  timer(kTimerMC, '-');
  orthCnn(S, C, N);

  int counter = 0;
  bool final = false, converged = false;
  double g = 0.0, Eprev = 0.0;
  for (int i = 0; i < Niter;) {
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
    const double t = i == 0 ? 0.1 * tau : std::max(0.1 * tau, 0.01 * g);
    ECInI(kCiH, kCiR, kCiDaw, kCiDbw, kCiDw, kCiPw, t, kCiT, kCiE, &E0, weights, na, nb, No, K, Ns, -1, -1,
          i > 0 && !final ? 1 : 0, i == 0 || final ? 1 : 0);
    timer(kTimerCI, '+');
    timer(kTimerIT, '-');
    PooooI1(kCiPw, Poooo, 0, No);
    GnoooI(kMcGno, Rnooo, Poooo, N, Nc, No);
    FnnooI(kMcFo, Rnnoo, Rnono, kCiDw, N, No);
    timer(kTimerIT, '+');
    mcGnoI(kMcGno, kMcFc, kMcFo, C, kCiDw, N, Nc, No);
    mcGvoI(kMcG, kMcZ, kMcGno, kMcFo, C, e, &g, N, Nc, No, na, nb, i == 0 ? 1 : 0);
    const double time = timer(kTimerMC, 't');
    if (master) {
      disk_read(kCiE, 0, energy, 8 * int64_t{Ns});
      double E = 0.0;
      for (int k = 0; k < Ns; ++k) E += weights[k] * energy[k];
      std::printf("\n ITERATION %2d: E = %18.10lf (%13.10lf), g = %10.8lf, time = %6.1lf\n", i, E,
                  i == 0 ? 0.0 : E - Eprev, g, time);
      std::fflush(stdout);
      Eprev = E;
    }
    if (final) break;
    if (tau > g || i == Niter - 2) {
      converged = tau > g;
      mcCno(C, kCiDw, N, Nc, No, na, nb, K);
      final = true;
      ++i;
      continue;
    }
    double radius = kStepLimit;
    updatHX(kMcX, kMcG, kMcZ, &radius, &counter, L, i > 0 ? 1 : 0);
    rotation_step(Nc, No, Nv);
    mcXvo(kMcXr, C, N, Nc, No, 1);
    if (master) disk_free(kMcXr);
    ++i;
  }
  if (master && !converged) stop_at_limit("MCSCF", Niter, "iterations", "iterations", "mcscf");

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
  timer(kTimerMC, '+');
  for (const char* tm : {kTimerIT, kTimerCI, kTimerMC}) timer(tm, 'r');
  for (const char* r : {Poooo, Roooo, Rnooo, Rnnoo, Rnono, Rnnno}) disk_free(r);
  if (master)
    for (const char* r : {kMcZ, kMcX, kMcG, kMcGno, kMcDo, kMcDc, kMcFo, kMcFc, kCiDbw, kCiDaw, kCiR, kCiH, kCiPw,
                          kCiDw, kCiE, kCiT})
      disk_free(r);
}

}  // namespace qv
