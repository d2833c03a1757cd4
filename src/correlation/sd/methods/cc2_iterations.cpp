// CC2: the singles equation is that of CCSD; the doubles equation keeps only
// the T1-dressed integrals and the orbital-energy term,
//   G2_abij = <ab_ij| exp(-T1) H exp(T1) |0> + D_abij t_abij
//           = (a~ i~|b~ j~) + D_abij t_abij,
// the dressed integrals formed from the AO integrals (r_HK_CC2). The stored
// doubles are tau = t2 + t1 t1, as in CCSD; where the dressed integrals'
// work arrays do not fit, they are the CCSD doubles residual at t2 = 0
// (tau = t1 t1) with its four-virtual term, sum_cd (ac|bd) t_ci t_dj,
// through the AO ladder.
//
// Tests: tests/decks/correlation/cc2_water*.
#include "correlation/sd/methods/cc2_iterations.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/sd/ao/ao_ladder.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/methods/amplitude_iteration.hpp"
#include "correlation/sd/methods/cc2_dressed_integrals.hpp"
#include "correlation/sd/methods/diis_ring.hpp"
#include "correlation/sd/records/amplitude_print.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/singles_ops.hpp"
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

constexpr int kSlots = 5;
const double kOne[1] = {1.0};

// The singles residual of CCSD at (T1, tau), the terms of r_HT_CCSD that
// reach G1 in its order (the same numbers), without its doubles terms:
//   G1_ai = F_ai + d_ai T1_ai + sum_bj (2K_abij - J_baij) T1_bj
//         + sum_bj S(T2)_abij F_bj - sum_bjk Ro_bijk S(T2)_abjk
//         + sum_bcj Rv_bcaj S(T2)_bcij + the terms through A = T2 - 2/3 T1 T1.
void singles_residual(const char* eo, const char* ev, const char* F, const char* Ro, const char* K, const char* J,
                      const char* Rv, const char* T1, const char* T2, const char* G1, const char* Qo, const char* Qv,
                      const char* Qvo, const char* A, int No, int Nv) {
  rsd_add_vo(G1, F, kOne, 0, 0, 1, 0.0, No, Nv);
  rsd_evo(G1, T1, eo, ev, No, Nv, 1.0, 1.0, 1);
  rsd_XabijYbj(K, T1, G1, No, Nv, 1, 2.0, 1.0);
  rsd_XabijYbj(J, T1, G1, No, Nv, -1, -1.0, 1.0);
  rsd_XabijYbj(T2, F, G1, No, Nv, -2, 1.0, 1.0);
  rsd_XbijkYbajk(Ro, T2, G1, No, Nv, -1.0, 1.0);
  rsd_XbcajYbcij(Rv, T2, G1, No, Nv);
  rsd_add_vvoo(A, T2, kOne, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_XaiYbj(A, T1, T1, No, Nv, 1, -1.0 / 3.0, 1.0);
  rsd_XabikYabjk(K, A, Qo, No, Nv, 1.0, 0.0);
  rsd_XacijYbcij(K, A, Qv, No, Nv, 1.0, 0.0);
  rsd_XabijYbj(K, T1, Qvo, No, Nv, -2, 1.0, 0.0);
  double s = 0.0;
  rsd_Xii(Qo, &s, No);
  rsd_add_vo(G1, T1, &s, 0, 0, 1, 1.0, No, Nv);
  rsd_XbaYbi(G1, Qv, T1, No, Nv, 1, -1.0);
  rsd_XjiYaj(G1, Qo, T1, No, Nv, 1, -1.0, 1.0);
  rsd_XabijYbj(A, Qvo, G1, No, Nv, -2, 1.0, 1.0);
}

}  // namespace

void r_HT_CC2(const char* eo, const char* ev, const char* Fvo, const char* Roooo, const char* Rvooo, const char* Rvvoo,
              const char* Rvovo, const char* Rvvvo, const char* T1, const char* T2, const char* G1, const char* G2,
              const char* A, const char* Qoo, const char* Qvv, const char* Qvo, const char* Z1, const char* Z2,
              const char* Tnnoo, const char* Gnnoo, const char* V, const char* C, double* Ec, int N, int Nc, int No,
              int Nv) {
  // The singles residual is unlinked, H exp(T) projected: the linked form
  // subtracts the projected energy of the amplitudes times t1.
  double tf = 0.0, tk = 0.0, zk = 0.0;
  rsd_dot_vo(T1, Fvo, &tf, 0, 0, 1, No, Nv);
  rsd_dot_vvoo(T2, Rvvoo, &tk, 0, 0, 1, No, Nv);
  if (master) *Ec = tf + tk;
  // The singles residual at (T1, tau); CCSD's doubles terms are not formed.
  singles_residual(eo, ev, Fvo, Rvooo, Rvvoo, Rvovo, Rvvvo, T1, T2, G1, Qoo, Qvv, Qvo, A, No, Nv);
  double w1 = -(tf + tk);
  if (r_HK_CC2(V, C, T1, G2, N, Nc, No, Nv)) {
    rsd_add_vo(G1, T1, &w1, 0, 0, 1, 1.0, No, Nv);
    // D t2 = D (tau - t1 t1).
    rsd_XaiYbj(Z2, T1, T1, No, Nv, 1, 0.5, 0.0);
    rsd_evvoo(G2, T2, eo, ev, No, Nv, 1.0, 1.0, 1);
    rsd_evvoo(G2, Z2, eo, ev, No, Nv, 1.0, -1.0, 1);
    return;
  }
  // The CCSD route, its doubles residual unlinked like the singles: linked,
  // it subtracts the projected energy of t1 t1 times t1 t1 and t1 times the
  // singles residual at t2 = 0.
  // The dressed integrals: the doubles residual at tau = t1 t1.
  rsd_XaiYbj(Z2, T1, T1, No, Nv, 1, 0.5, 0.0);
  rsd_dot_vvoo(Z2, Rvvoo, &zk, 0, 0, 1, No, Nv);
  r_HT_CCSD(eo, ev, Fvo, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, nullptr, T1, Z2, Z1, G2, Qoo, Qvv, Qvo, kQoooo, kQvooo,
            kQvvoo, A, No, Nv);
  r_H22Tnn(V, C, Tnnoo, Gnnoo, Z2, G2, N, Nc, No, Nv);
  double w2 = -(tf + zk);
  rsd_add_vo(G1, T1, &w1, 0, 0, 1, 1.0, No, Nv);
  rsd_add_vvoo(G2, Z2, &w2, 0, 0, 1, 1.0, No, Nv, 0);
  // The unlinked doubles also hold t1 times the singles residual at t2 = 0.
  rsd_add_vo(Z1, T1, &w2, 0, 0, 1, 1.0, No, Nv);
  rsd_XaiYbj(G2, T1, Z1, No, Nv, 1, -1.0, 1.0);
  // D t2 = D (tau - t1 t1).
  rsd_evvoo(G2, T2, eo, ev, No, Nv, 1.0, 1.0, 1);
  rsd_evvoo(G2, Z2, eo, ev, No, Nv, 1.0, -1.0, 1);
}

void r_E_CC2(const char* eo, const char* ev, const char* Fvo, const char* Roooo, const char* Rvooo, const char* Rvvoo,
             double thr, const char* Rvovo, const char* Rvvvo, const char* T1, const char* T2, const char* G1,
             const char* G2, const char* A, const char* Qoo, const char* Qvv, const char* Qvo, const char* Z1,
             const char* Z2, const char* Tnnoo, const char* Gnnoo, const char* V, const char* C, const double* Eref,
             double* E, int N, int Nc, int No, int Nv, int maxit) {
  if (master) {
    std::printf("\n\n CC2:\n No=%2d, Nv=%3d, Nvo=%5d, Nvvoo=%9lld\n", No, Nv, No * Nv,
                static_cast<long long>(No) * Nv * No * Nv);
    std::fflush(stdout);
  }
  constexpr const char* kGroups[] = {"vvoo   terms", "voooo  terms", "vvooo  terms", "vvvoo  terms"};
  for (const char* t : kGroups) timer(t, '0');
  const SdWork work{G1, G2, A, nullptr, Qoo, Qvv, Qvo, kQoooo, kQvooo, kQvvoo};
  sd_alloc_singles_doubles_work(work, No, Nv, kSlots);
  rsd_evo(T1, Fvo, eo, ev, No, Nv, 0.0, -1.0, -1);
  rsd_evvoo(T2, Rvvoo, eo, ev, No, Nv, 0.0, -1.0, -1);
  double tf = 0.0, tk = 0.0;
  rsd_dot_vo(T1, Fvo, &tf, 0, 0, 1, No, Nv);
  rsd_dot_vvoo(T2, Rvvoo, &tk, 0, 0, 1, No, Nv);
  if (master) {
    std::printf("     E(2)  = %14.10lf\n", tf + tk);
    std::fflush(stdout);
  }
  // The loop of the doubles methods on the pair (T1, T2), the residuals
  // linked: no energy term is subtracted; the line shows the energy of the
  // amplitudes the residuals were taken at.
  double B[kSlots * (kSlots + 1) / 2] = {}, r[kSlots] = {}, q[kSlots] = {};
  double Ec = 0.0, TT1 = 0.0, TT2 = 0.0;
  bool converged = false;
  for (int it = 0, s = 0, L = 0;; ++it) {
    double GG1 = 0.0, GG2 = 0.0;
    r_HT_CC2(eo, ev, Fvo, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, T1, T2, G1, G2, A, Qoo, Qvv, Qvo, Z1, Z2, Tnnoo, Gnnoo, V,
             C, &Ec, N, Nc, No, Nv);
    rsd_dot_vo(T1, T1, &TT1, 0, 0, 1, No, Nv);
    rsd_dot_vvoo(T2, T2, &TT2, 0, 0, 1, No, Nv);
    rsd_dot_vo(G1, G1, &GG1, 0, 0, 1, No, Nv);
    rsd_dot_vvoo(G2, G2, &GG2, 0, 0, 1, No, Nv);
    int32_t flag = 0;
    if (master) {
      *E = *Eref + Ec;
      const double g = std::sqrt(GG1 + GG2);
      std::printf(" it.%3d: E = %14.10lf, T = %10.8lf, G = %12.10lf\n", it, Ec, std::sqrt(TT1 + TT2), g);
      std::fflush(stdout);
      flag = thr >= g ? 1 : 0;  // a NaN norm is not converged
    }
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    converged = flag != 0;
    if (converged || it >= maxit - 1) break;
    sd_ring_step(T1, G1, kT1K, kG1K, T2, G2, kT2K, kG2K, eo, ev, B, q, r, kSlots, &s, &L, No, Nv);
  }
  if (!converged) stop_at_limit("CC2", maxit, "iterations", "iterations", "ci");
  if (master) {
    std::printf(" E(CC2) = %17.10lf, E(corr)=%13.10lf\n", *E, Ec);
    std::printf(" T1 = %10.7lf, T2 = %10.7lf\n", std::sqrt(TT1), std::sqrt(TT2));
    std::fflush(stdout);
  }
  rsd_print_vo(T1, 0, No, Nv, 16, 0.1);
  rsd_print_vvoo(T2, 0, No, Nv, 32, 0.1);
  sd_free_singles_doubles_work(work);
  for (const char* t : kGroups) timer(t, 'r');
}

}  // namespace qv
