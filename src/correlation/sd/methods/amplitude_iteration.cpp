// One iteration: TT, TF, TK; the residual G = H T (no energy term); TG;
// Ec = (TF + TK + TG) / (1 + TT), the Rayleigh quotient of 1 + T for CI and
// at convergence the projected energy TF + TK for CC; G -= Ec T; the norm
// |G| decides. Then T and G enter slot s of the ring, one new row of the
// DIIS matrix (singles weighted 2, doubles spin-adapted), the extrapolated
// T and G, and T -= G / D. The matrix keeps the rows of earlier
// iterations: only slot s's residual changed. A ring that stalls (weights
// past kRingStall, or |G| crawling) widens once to kRingWide slots
// (sd_ring_widen).
//
// Tests: the decks tests/decks/correlation/ccsd_* and sd_* (energies
// against psi4; ccsd_cs_stretched_ring the widened ring).
#include "correlation/sd/methods/amplitude_iteration.hpp"

#include <cmath>
#include <cstdio>

#include "correlation/sd/methods/diis_ring.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int kMaxSlots = kRingWide;
const double kOne[1] = {1.0};

}  // namespace

IterationResult sd_iterate(const AmplitudeIteration& p, const std::function<void()>& residual, const double* Eref,
                           double* E, const char* method) {
  const int No = p.No, Nv = p.Nv;
  const bool singles = p.T1 != nullptr;
  double B[kMaxSlots * (kMaxSlots + 1) / 2] = {}, r[kMaxSlots] = {}, q[kMaxSlots] = {};
  IterationResult res;
  int s = 0, L = 0;
  SdRing g{p.T1K, p.G1K, p.T2K, p.G2K, p.slots, false, {}};
  for (int it = 0;; ++it) {
    if (singles) {
      rsd_dot_vo(p.T1, p.T1, &res.TT1, 0, 0, 1, No, Nv);
      rsd_dot_vo(p.T1, p.F, &res.TF, 0, 0, 1, No, Nv);
    }
    rsd_dot_vvoo(p.T2, p.T2, &res.TT2, 0, 0, 1, No, Nv);
    rsd_dot_vvoo(p.T2, p.K, &res.TK, 0, 0, 1, No, Nv);
    residual();
    double TG1 = 0.0, TG2 = 0.0, GG1 = 0.0, GG2 = 0.0;
    if (singles) rsd_dot_vo(p.T1, p.G1, &TG1, 0, 0, 1, No, Nv);
    rsd_dot_vvoo(p.T2, p.G2, &TG2, 0, 0, 1, No, Nv);
    double w = 0.0;
    if (master) {
      res.Ec = (res.TF + res.TK + TG1 + TG2) / (1.0 + res.TT1 + res.TT2);
      w = -res.Ec;
    }
    if (singles) rsd_add_vo(p.G1, p.T1, &w, 0, 0, 1, 1.0, No, Nv);
    rsd_add_vvoo(p.G2, p.T2, &w, 0, 0, 1, 1.0, No, Nv, 0);
    if (singles) rsd_dot_vo(p.G1, p.G1, &GG1, 0, 0, 1, No, Nv);
    rsd_dot_vvoo(p.G2, p.G2, &GG2, 0, 0, 1, No, Nv);
    int32_t flag = 0;
    if (master) {
      *E = res.Ec + *Eref;
      const double g = std::sqrt(GG1 + GG2);
      std::printf(p.line, it, res.Ec, std::sqrt(res.TT1 + res.TT2), g);
      std::fflush(stdout);
      flag = p.thr >= g ? 1 : 0;  // a NaN norm is not converged
    }
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    res.converged = flag != 0;
    if (res.converged || it >= p.maxit - 1) break;
    sd_ring_widen(g, r, std::sqrt(GG1 + GG2), &s, L, No, Nv);
    // The ring: slot s takes T and G, row s of the DIIS matrix is renewed.
    if (singles) {
      rsd_add_vo(g.T1K, p.T1, kOne, s, 0, 1, 0.0, No, Nv);
      rsd_add_vo(g.G1K, p.G1, kOne, s, 0, 1, 0.0, No, Nv);
    }
    rsd_add_vvoo(g.T2K, p.T2, kOne, s, 0, 1, 0.0, No, Nv, 0);
    rsd_add_vvoo(g.G2K, p.G2, kOne, s, 0, 1, 0.0, No, Nv, 0);
    L = L + 1 < g.slots ? L + 1 : g.slots;
    if (singles) rsd_dot_vo(g.G1K, g.G1K, q, 0, s, L, No, Nv);
    rsd_dot_vvoo(g.G2K, g.G2K, r, 0, s, L, No, Nv);
    if (master) {
      if (singles) add(r, q, L, 1.0);
      sd_diis_step(B, r, L, s);
    }
    if (singles) {
      rsd_add_vo(p.T1, g.T1K, r, 0, 0, L, 0.0, No, Nv);
      rsd_add_vo(p.G1, g.G1K, r, 0, 0, L, 0.0, No, Nv);
    }
    rsd_add_vvoo(p.T2, g.T2K, r, 0, 0, L, 0.0, No, Nv, 0);
    rsd_add_vvoo(p.G2, g.G2K, r, 0, 0, L, 0.0, No, Nv, 0);
    s = s + 1 == g.slots ? 0 : s + 1;
    if (singles) rsd_evo(p.T1, p.G1, p.eo, p.ev, No, Nv, 1.0, -1.0, -1);
    rsd_evvoo(p.T2, p.G2, p.eo, p.ev, No, Nv, 1.0, -1.0, -1);
  }
  sd_ring_close(g);
  if (!res.converged) stop_at_limit(method, p.maxit, "iterations", "iterations", "ci");
  return res;
}

void sd_diis_step(double* B, double* r, int L, int s) {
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

}  // namespace qv
