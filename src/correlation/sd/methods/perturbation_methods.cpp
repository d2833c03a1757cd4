// MP3: T = -K / D, E(2) = <T, K>, the first-order doubles product
// G = P[sum_kl W_ijkl T_abkl + 2 sum_ck K_acik S(T)_cbkj - 2 sum_ck J_caik
// T_cbkj - 2 sum_ck J_cbik T_ackj + sum_cd V_abcd T_cdij], E(3) = <T, G>;
// then the second-order doubles Z = -G / D and the density pieces of the
// gradient (<X, Y> = sum X (2Y - Y~), S(T) = 2T - T~).
//
// Tests: the decks tests/decks/correlation/sd_water_mp3*.
#include "correlation/sd/methods/perturbation_methods.hpp"

#include <cstdio>

#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/timer.hpp"
#include "correlation/sd/ao/ao_ladder.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/records.hpp"

namespace qv {

namespace {

using namespace sd_rec;

constexpr const char* kTimed[] = {"vvoooo terms", "vvvooo terms", "vvvvoo terms"};

}  // namespace

void r_E_MP3(const char* eo, const char* ev, const char* W, const char* K, const char* J, const char* V,
             const char* T, const char* Z, const char* Doo, const char* Dvv, const char* Poooo, const char* Pvvoo,
             const char* Pvovo, const char* Pvvvv, const char* Tnn, const char* Gnn, const char* src, const char* C,
             const double* Eref, double* E, int N, int Nc, int No, int Nv, int direct) {
  if (master) {
    std::printf("\n\n MP3:\n No=%d, Nv=%d, Nvvoo=%lld\n", No, Nv, static_cast<long long>(No) * No * Nv * Nv);
    std::fflush(stdout);
  }
  for (const char* t : kTimed) timer(t, '0');
  const char* G = kGvvoo;
  rsd_alloc(T, Nv, Nv, No, No, 1);
  rsd_alloc(G, Nv, Nv, No, No, 1);
  rsd_alloc(Z, Nv, Nv, No, No, 1);
  rsd_evvoo(T, K, eo, ev, No, Nv, 0.0, -1.0, -1);
  double e2 = 0.0, e3 = 0.0;
  rsd_dot_vvoo(T, K, &e2, 0, 0, 1, No, Nv);
  if (master) std::printf(" E(2) = %15.10lf\n", e2);

  rsd_add_vvoo(G, nullptr, nullptr, 0, 0, 0, 0.0, No, Nv, 0);
  rsd_XijklYabkl(G, W, T, No, Nv);
  rsd_XacikYcbkj(G, K, T, No, Nv, 1, 2.0, 1.0, 1, 2);
  rsd_XacikYcbkj(G, J, T, No, Nv, 1, -2.0, 1.0, -1, 1);
  rsd_XacikYcbkj(G, J, T, No, Nv, -1, -2.0, 1.0, -1, -1);
  if (direct == 0)
    rsd_XabcdYcdij(G, V, T, No, Nv);
  else
    r_H22Tnn(src, C, Tnn, Gnn, T, G, N, Nc, No, Nv);
  rsd_Xbaji(G, No, Nv, 0);
  rsd_dot_vvoo(T, G, &e3, 0, 0, 1, No, Nv);
  if (master) {
    *E = *Eref + e2;
    *E += e3;
    std::printf(" E(3) = %15.10lf\n E(c) = %15.10lf\n E    = %15.10lf\n", e3, e2 + e3, *E);
    std::fflush(stdout);
  }

  // The pieces of the gradient.
  const double two[1] = {2.0}, half[1] = {0.5}, one[1] = {1.0};
  rsd_evvoo(Z, G, eo, ev, No, Nv, 0.0, -1.0, -1);
  rsd_add_vvoo(Pvvoo, T, two, 0, 0, 1, 0.0, No, Nv, 1);
  rsd_add_vvoo(Pvvoo, Z, two, 0, 0, 1, 1.0, No, Nv, 1);
  rsd_add_vvoo(Z, T, half, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_XabikYabjk(Z, T, Doo, No, Nv, -4.0, 0.0);
  rsd_XacijYbcij(Z, T, Dvv, No, Nv, 4.0, 0.0);
  rsd_Xji(Doo, No);
  rsd_Xji(Dvv, Nv);
  rsd_XabklYabij(Poooo, T, T, No, Nv, -2, 1.0, 0.0);
  if (direct != 0)
    rsd_add_vvoo(Z, T, one, 0, 0, 1, 0.0, No, Nv, 0);
  else
    rsd_XabijYcdij(Pvvvv, T, T, No, Nv, 1.0, 0.0);
  rsd_XacikYcbkj(Pvovo, T, T, No, Nv, -1, -2.0, 0.0, 1, 2);
  rsd_XacikYcbkj(Pvovo, T, T, No, Nv, -1, -2.0, 1.0, -1, -2);
  rsd_XacikYcbkj(Pvvoo, T, T, No, Nv, 1, 2.0, 1.0, 2, 2);
  disk_free(G);
  for (const char* t : kTimed) timer(t, 'r');
}

}  // namespace qv
