// The CCD and CCSD multipliers. CCD: Z = -X / D, then per iteration G = X + Z A(T)
// (r_TH_CCD, with the AO ladder when direct) - Ec Z, the norm |G| (the
// spin-adapted pairing) decides, the DIIS ring of (Z, G) extrapolates, and
// Z -= G / D. Ec = <T|K> is fixed: the energy does not move, so the line
// shows the residual norm alone. A run that reaches the limit says so in one
// line and gives no result. CCSD alike over the pair (Z1, Z2)
// with r_TH_CCSD, E2 = <K|T2>, and the start Z = T / (1 + <T|T>), -X / D, or
// for the triples words T - (X - (F, K)) / D: the multipliers of CCSD are
// close to T, and the source's further terms enter at first order (one
// iteration fewer than -X / D on ethene and benzene).
//
// Tests: tests/decks/correlation/sd_gradient_differences.py (the CCD gradient, which is
// right only with the multipliers, against central differences).
#include "correlation/sd/methods/multipliers.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/sd/ao/ao_ladder.hpp"
#include "correlation/sd/methods/amplitude_iteration.hpp"
#include "correlation/sd/methods/diis_ring.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/residuals/residuals.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using namespace sd_rec;

constexpr int kMaxSlots = kRingWide;
constexpr const char* kTimed[] = {"vvoooo terms", "vvvooo terms", "vvvvoo terms"};
const double kOne[1] = {1.0};
constexpr char kTimerResponse[] = "CCSD Response";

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
  SdRing g{nullptr, nullptr, kT2K, kG2K, K, false, {}};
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
    sd_ring_widen(g, r, std::sqrt(GG), &s, L, No, Nv);
    sd_ring_step(Z, G, g.T2K, g.G2K, eo, ev, B, r, g.slots, &s, &L, No, Nv);
  }
  sd_ring_close(g);
  if (!converged) stop_at_limit("E1(CCD)", maxit, "iterations", "iterations", "ci");
  for (const char* t : kTimed) timer(t, 'r');
  for (const char* x : {kG2K, kT2K, Qvvoo, Qoooo, Qvv, Qoo, G}) disk_free(x);
}

void r_E1_CCSD(const char* eo, const char* ev, const char* Fvo, const char* Roooo, const char* Rvooo, const char* Rvvoo,
               double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* T1, const char* T2,
               const char* Z1, const char* Z2, const char* X1, const char* X2, const char* G1, const char* G2,
               const char* A, const char* B, const char* Qoooo, const char* Qvooo, const char* Qvvoo, const char* Qoo,
               const char* Qvo, const char* Qvv, const char* Znnoo, const char* Ynnoo, const char* V, const char* C,
               int N, int Nc, int No, int Nv, int guess, int direct, int maxit, int K) {
  if (master) {
    std::printf("\n\n E1(CCSD):\n No=%2d, Nv=%3d, Nvo=%5d, Nvvoo=%9lld\n", No, Nv, No * Nv,
                static_cast<long long>(No) * Nv * No * Nv);
    std::fflush(stdout);
  }
  for (const char* t : kTimed) timer(t, '0');
  timer(kTimerResponse, '0');
  timer(kTimerResponse, '-');
  const SdWork work{G1, G2, A, B, Qoo, Qvv, Qvo, Qoooo, Qvooo, Qvvoo};
  sd_alloc_singles_doubles_work(work, No, Nv, K);
  double E2 = 0.0;
  rsd_dot_vvoo(Rvvoo, T2, &E2, 0, 0, 1, No, Nv);
  if (guess != 0) {
    rsd_evo(Z1, X1, eo, ev, No, Nv, 0.0, -1.0, -1);
    rsd_evvoo(Z2, X2, eo, ev, No, Nv, 0.0, -1.0, -1);
    if (guess == 2) {
      rsd_evo(Z1, Fvo, eo, ev, No, Nv, 1.0, 1.0, -1);
      rsd_evvoo(Z2, Rvvoo, eo, ev, No, Nv, 1.0, 1.0, -1);
      rsd_add_vo(Z1, T1, kOne, 0, 0, 1, 1.0, No, Nv);
      rsd_add_vvoo(Z2, T2, kOne, 0, 0, 1, 1.0, No, Nv, 0);
    }
  } else {
    double t1 = 0.0, t2 = 0.0;
    rsd_dot_vo(T1, T1, &t1, 0, 0, 1, No, Nv);
    rsd_dot_vvoo(T2, T2, &t2, 0, 0, 1, No, Nv);
    const double f = 1.0 / (1.0 + t1 + t2);
    rsd_add_vo(Z1, T1, &f, 0, 0, 1, 0.0, No, Nv);
    rsd_add_vvoo(Z2, T2, &f, 0, 0, 1, 0.0, No, Nv, 0);
  }
  const char* ladder = direct != 0 ? nullptr : Rvvvv;
  PairCombinations W;
  if (direct != 0) W = VnnPMI(V, N);
  const CcsdLeftFixed fixed{kKT1vvoo, kKT2vvoo, kKToooo, kKToo, kKTvv, kKTvooo, kKT1vo, kKT2vo};
  rsd_alloc(fixed.P1, Nv, Nv, No, No, 1);
  rsd_alloc(fixed.P2, Nv, Nv, No, No, 1);
  rsd_alloc(fixed.P4, No, No, No, No, 1);
  rsd_alloc(fixed.Po, No, No, 0, 0, 1);
  rsd_alloc(fixed.Pv, Nv, Nv, 0, 0, 1);
  rsd_alloc(fixed.P3, Nv, No, No, No, 1);
  rsd_alloc(fixed.Pvo1, Nv, No, 0, 0, 1);
  rsd_alloc(fixed.Pvo2, Nv, No, 0, 0, 1);
  r_TH_CCSD_fixed(Rvvoo, Rvovo, Rvooo, Rvvvo, T1, T2, A, fixed, No, Nv);
  double Bm[kMaxSlots * (kMaxSlots + 1) / 2] = {}, r[kMaxSlots] = {}, q[kMaxSlots] = {};
  int s = 0, L = 0;
  SdRing g{kT1K, kG1K, kT2K, kG2K, K, false, {}};
  bool converged = false;
  for (int it = 0; it < maxit; ++it) {
    rsd_add_vo(G1, X1, kOne, 0, 0, 1, 0.0, No, Nv);
    rsd_add_vvoo(G2, X2, kOne, 0, 0, 1, 0.0, No, Nv, 0);
    r_TH_CCSD(eo, ev, Fvo, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, ladder, T1, T2, Z1, Z2, G1, G2, Qoo, Qvv, Qvo, Qoooo,
              Qvooo, Qvvoo, A, B, No, Nv, &fixed);
    if (direct != 0) r_H22Tnn(W, V, C, Znnoo, Ynnoo, Z2, G2, N, Nc, No, Nv);
    const double w = -E2;
    rsd_add_vo(G1, Z1, &w, 0, 0, 1, 1.0, No, Nv);
    rsd_add_vvoo(G2, Z2, &w, 0, 0, 1, 1.0, No, Nv, 0);
    double GG1 = 0.0, GG2 = 0.0;
    rsd_dot_vo(G1, G1, &GG1, 0, 0, 1, No, Nv);
    rsd_dot_vvoo(G2, G2, &GG2, 0, 0, 1, No, Nv);
    int32_t flag = 0;
    if (master) {
      const double g = std::sqrt(GG1 + GG2);
      std::printf(" it.%3d: G = %12.10lf\n", it, g);
      std::fflush(stdout);
      flag = thr >= g ? 1 : 0;
    }
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    converged = flag != 0;
    if (converged || it >= maxit - 1) break;
    sd_ring_widen(g, r, std::sqrt(GG1 + GG2), &s, L, No, Nv);
    sd_ring_step(Z1, G1, g.T1K, g.G1K, Z2, G2, g.T2K, g.G2K, eo, ev, Bm, q, r, g.slots, &s, &L, No, Nv);
  }
  sd_ring_close(g);
  for (const char* x : {fixed.Pvo2, fixed.Pvo1, fixed.P3, fixed.Pv, fixed.Po, fixed.P4, fixed.P2, fixed.P1})
    disk_free(x);
  pair_combinations_close(W);
  if (maxit > 0 && !converged) stop_at_limit("E1(CCSD)", maxit, "iterations", "iterations", "ci");
  sd_free_singles_doubles_work(work);
  for (const char* t : kTimed) timer(t, 'r');
  timer(kTimerResponse, '+');
  timer(kTimerResponse, 'r');
}

}  // namespace qv
