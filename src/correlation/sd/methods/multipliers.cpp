// The CCD multipliers: Z = -X / D, then per iteration G = X + Z A(T)
// (r_TH_CCD, with the AO ladder when direct) - Ec Z, the norm |G| (the
// spin-adapted pairing) decides, the DIIS ring of (Z, G) extrapolates, and
// Z -= G / D. Ec = <T|K> is fixed: the energy does not move, so the line
// shows the residual norm alone. A run that reaches the limit says so in one
// line and keeps the last multipliers.
//
// Tests: tests/decks/sd_gradient_differences.py (the CCD gradient, which is
// right only with the multipliers, against central differences).
#include "correlation/sd/methods/multipliers.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/timer.hpp"
#include "correlation/sd/ao/ao_ladder.hpp"
#include "correlation/sd/records/records.hpp"
#include "correlation/sd/residuals/residuals.hpp"
#include "numlib/numerics/diis.hpp"

namespace qv {

namespace {

using namespace sd_rec;

constexpr int kMaxSlots = 8;
constexpr const char* kTimed[] = {"vvoooo terms", "vvvooo terms", "vvvvoo terms"};
const double kOne[1] = {1.0};

}  // namespace

void r_E1_CCD(const char* eo, const char* ev, const char* Roooo, const char* Rvvoo, const char* Rvovo,
              const char* Rvvvv, double thr, const char* T, const char* Z, const char* X, const char* G,
              const char* Qoooo, const char* Qvvoo, const char* Qoo, const char* Qvv, const char* Znnoo,
              const char* Ynnoo, const char* V, const char* C, int N, int Nc, int No, int Nv, int direct, int maxit,
              int K) {
  if (master) {
    std::printf("\n\n E1(CCD):\n No=%2d, Nv=%3d, Nvvoo=%9lld\n", No, Nv, static_cast<long long>(No) * Nv * No * Nv);
    std::fflush(stdout);
  }
  for (const char* t : kTimed) timer(t, '0');
  rsd_alloc(G, Nv, Nv, No, No, 1);
  rsd_alloc(Qoo, No, No, 0, 0, 1);
  rsd_alloc(Qvv, Nv, Nv, 0, 0, 1);
  rsd_alloc(Qoooo, No, No, No, No, 1);
  rsd_alloc(Qvvoo, Nv, Nv, No, No, 1);
  rsd_alloc(kT2K, Nv, Nv, No, No, K);
  rsd_alloc(kG2K, Nv, Nv, No, No, K);
  rsd_evvoo(Z, X, eo, ev, No, Nv, 0.0, -1.0, -1);
  double Ec = 0.0;
  rsd_dot_vvoo(T, Rvvoo, &Ec, 0, 0, 1, No, Nv);
  const char* ladder = direct != 0 ? nullptr : Rvvvv;
  double B[kMaxSlots * (kMaxSlots + 1) / 2] = {}, r[kMaxSlots] = {};
  int s = 0, L = 0;
  bool converged = false;
  for (int it = 0;; ++it) {
    rsd_add_vvoo(G, X, kOne, 0, 0, 1, 0.0, No, Nv, 0);
    r_TH_CCD(eo, ev, Roooo, Rvvoo, Rvovo, ladder, T, Z, G, Qoo, Qvv, Qoooo, Qvvoo, No, Nv, 0);
    if (direct != 0) r_H22Tnn(V, C, Znnoo, Ynnoo, Z, G, N, Nc, No, Nv);
    const double w = -Ec;
    rsd_add_vvoo(G, Z, &w, 0, 0, 1, 1.0, No, Nv, 0);
    double GG = 0.0;
    rsd_dot_vvoo(G, G, &GG, 0, 0, 1, No, Nv);
    int32_t flag = 0;
    if (master) {
      const double g = std::sqrt(GG);
      std::printf(" it.%3d: G = %12.10lf\n", it, g);
      std::fflush(stdout);
      flag = thr >= g ? 1 : 0;  // a NaN norm is not converged
    }
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    converged = flag != 0;
    if (converged || it >= maxit - 1) break;
    rsd_add_vvoo(kT2K, Z, kOne, s, 0, 1, 0.0, No, Nv, 0);
    rsd_add_vvoo(kG2K, G, kOne, s, 0, 1, 0.0, No, Nv, 0);
    L = L + 1 < K ? L + 1 : K;
    rsd_dot_vvoo(kG2K, kG2K, r, 0, s, L, No, Nv);
    if (master) {
      for (int k = 0; k < L; ++k) {
        const int hi = k > s ? k : s, lo = k < s ? k : s;
        B[hi * (hi + 1) / 2 + lo] = r[k];
      }
      diiseq(B, r, L);
      std::printf(" diis:");
      for (int k = s; k >= 0; --k) std::printf(" %9.5lf", r[k]);
      for (int k = L - 1; k > s; --k) std::printf(" %9.5lf", r[k]);
      std::printf("\n");
      std::fflush(stdout);
    }
    rsd_add_vvoo(Z, kT2K, r, 0, 0, L, 0.0, No, Nv, 0);
    rsd_add_vvoo(G, kG2K, r, 0, 0, L, 0.0, No, Nv, 0);
    s = s + 1 == K ? 0 : s + 1;
    rsd_evvoo(Z, G, eo, ev, No, Nv, 1.0, -1.0, -1);
  }
  if (master && !converged) {
    std::printf(" E1(CCD) did not converge in %d iterations; the last multipliers stand\n", maxit);
    std::fflush(stdout);
  }
  for (const char* t : kTimed) timer(t, 'r');
  for (const char* x : {kG2K, kT2K, Qvvoo, Qoooo, Qvv, Qoo, G}) disk_free(x);
}

}  // namespace qv
