// CIS(2) densities. A state is c |0> + X + T2(c, X) + (second order), T2
// the first-order doubles of r_HT_CIS2; the pair (s1, s2) gives the
// symmetrised transition blocks: the singles-singles hole and particle
// densities, the reference-singles Dvo, the singles-doubles couplings into
// Dvo, Pvvvo and Pvooo, the doubles-doubles blocks, and the second-order
// doubles W of the pair with the MP1 doubles Z = -K/D in Doo, Dvv and Pvvoo.
// The one-state density is the pair's with s1 = s2 (the same sums in a
// different order).
//
// Tests: tests/correlation/sd/cis_test.cpp (the pair's blocks unchanged
// when the states swap, the one-particle form equal to the pair's) and the
// CIS2 gradient deck against central differences of the energy.
#include "correlation/sd/densities/cis2_density.hpp"

#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// The first-order doubles T = -(c K + F X + M X - L X)/D, pair-symmetrised.
void first_order_doubles(const char* T, const char* Y2, const char* eo, const char* ev, const char* F,
                         const char* L, const char* K, const char* M, const char* X, const double* c, int No,
                         int Nv) {
  rsd_add_vvoo(Y2, K, c, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_XaiYbj(Y2, F, X, No, Nv, 1, 1.0, 1.0);
  rsd_XabcjYci(Y2, M, X, No, Nv, 2.0);
  rsd_XakijYbk(Y2, L, X, No, Nv, -2.0);
  rsd_Xbaji(Y2, No, Nv, 0);
  rsd_evvoo(T, Y2, eo, ev, No, Nv, 0.0, -1.0, -1);
}

// Y2 = 2 x G - 2 G Qvv - 2 G Qoo + 1/2 (X2 (G~ X1) + X1 (G~ X2)) with
// Qoo, Qvv the symmetrised singles products of the pair and x = tr Qoo:
// the second-order doubles of the pair over G (K or Z). With G = K the
// caller symmetrises and divides; the order of the singles in the outer
// products follows the two uses (K: X2 (K~ X1); Z: (Z~ X2) X1).
void pair_doubles(const char* Y2, const char* G, const char* Qoo, const char* Qvv, const char* Qvo, const char* X1,
                  const char* X2, int No, int Nv, bool over_k) {
  rsd_XaiYaj(Qoo, X2, X1, No, Nv, 1.0, 0.0);
  rsd_XaiYbi(Qvv, X2, X1, No, Nv, 1.0, 0.0);
  rsd_Xji(Qoo, No);
  rsd_Xji(Qvv, Nv);
  double x = 0.0;
  rsd_Xii(Qoo, &x, No);
  const double w = 2.0 * x;
  rsd_add_vvoo(Y2, G, &w, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_XcbijYca(Y2, G, Qvv, No, Nv, 1, -2.0, 1.0);
  rsd_XabkjYki(Y2, G, Qoo, No, Nv, 1, -2.0, 1.0);
  if (over_k) {
    rsd_XabijYbj(G, X1, Qvo, No, Nv, -2, 1.0, 0.0);
    rsd_XaiYbj(Y2, X2, Qvo, No, Nv, 1, 0.5, 1.0);
    rsd_XabijYbj(G, X2, Qvo, No, Nv, -2, 1.0, 0.0);
    rsd_XaiYbj(Y2, X1, Qvo, No, Nv, 1, 0.5, 1.0);
  } else {
    rsd_XabijYbj(G, X2, Qvo, No, Nv, -2, 1.0, 0.0);
    rsd_XaiYbj(Y2, Qvo, X1, No, Nv, 1, 0.5, 1.0);
    rsd_XabijYbj(G, X1, Qvo, No, Nv, -2, 1.0, 0.0);
    rsd_XaiYbj(Y2, Qvo, X2, No, Nv, 1, 0.5, 1.0);
  }
}

// Steps shared by the full and the one-particle forms; returns with T2a,
// T2b, W, Z built and Doo, Dvv, Dvo complete.
void one_particle(const char* Doo, const char* Dvv, const char* Dvo, const char* eo, const char* ev, const char* F,
                  const char* L, const char* K, const char* M, const char* Qoo, const char* Qvo, const char* Qvv,
                  const char* X1, const char* X2, const char* T2a, const char* T2b, const char* W, const char* Z,
                  const char* Y2, double c1, double c2, int No, int Nv) {
  first_order_doubles(T2a, Y2, eo, ev, F, L, K, M, X1, &c1, No, Nv);
  first_order_doubles(T2b, Y2, eo, ev, F, L, K, M, X2, &c2, No, Nv);
  pair_doubles(Y2, K, Qoo, Qvv, Qvo, X1, X2, No, Nv, true);
  rsd_Xbaji(Y2, No, Nv, 0);
  rsd_evvoo(W, Y2, eo, ev, No, Nv, 0.0, -1.0, -1);
  rsd_evvoo(Z, K, eo, ev, No, Nv, 0.0, -1.0, -1);
  const double w1 = 2.0 * c1, w2 = 2.0 * c2;
  rsd_add_vo(Dvo, X2, &w1, 0, 0, 1, 0.0, No, Nv);
  rsd_add_vo(Dvo, X1, &w2, 0, 0, 1, 1.0, No, Nv);
  rsd_XaiYaj(Doo, X2, X1, No, Nv, -2.0, 0.0);
  rsd_XaiYbi(Dvv, X2, X1, No, Nv, 2.0, 0.0);
  rsd_Xji(Doo, No);
  rsd_Xji(Dvv, Nv);
}

// The singles-doubles part of Dvo and the doubles-doubles parts of Doo, Dvv.
void doubles_one_particle(const char* Doo, const char* Dvv, const char* Dvo, const char* X1, const char* X2,
                          const char* T2a, const char* T2b, const char* W, const char* Z, int No, int Nv) {
  rsd_XabijYbj(T2a, X2, Dvo, No, Nv, -2, 2.0, 1.0);
  rsd_XabijYbj(T2b, X1, Dvo, No, Nv, -2, 2.0, 1.0);
  rsd_XabikYabjk(T2b, T2a, Doo, No, Nv, -2.0, 1.0);
  rsd_XacijYbcij(T2b, T2a, Dvv, No, Nv, 2.0, 1.0);
  rsd_XabikYabjk(W, Z, Doo, No, Nv, -2.0, 1.0);
  rsd_XacijYbcij(W, Z, Dvv, No, Nv, 2.0, 1.0);
  rsd_Xji(Doo, No);
  rsd_Xji(Dvv, Nv);
}

// The reference coefficients of the pair, broadcast, and their singles.
void state_pair(const char* U0, const char* U1, const char* X1, const char* X2, int s1, int s2, int No, int Nv,
                double* c1, double* c2) {
  double c[2] = {0.0, 0.0};
  if (master) {
    disk_read(U0, 8 * int64_t{s1}, c, 8);
    disk_read(U0, 8 * int64_t{s2}, c + 1, 8);
  }
  mpi_message(c, 2, kMsgDouble, 0, 'b');
  *c1 = c[0];
  *c2 = c[1];
  const double one = 1.0;
  rsd_add_vo(X1, U1, &one, 0, s1, 1, 0.0, No, Nv);
  rsd_add_vo(X2, U1, &one, 0, s2, 1, 0.0, No, Nv);
}

void alloc_q(const char* Qoo, const char* Qvv, const char* Qvo, int No, int Nv) {
  rsd_alloc(Qoo, No, No, 0, 0, 1);
  rsd_alloc(Qvv, Nv, Nv, 0, 0, 1);
  rsd_alloc(Qvo, Nv, No, 0, 0, 1);
}

void free_q(const char* Qoo, const char* Qvv, const char* Qvo) {
  disk_free(Qvo);
  disk_free(Qvv);
  disk_free(Qoo);
}

}  // namespace

void r_D2_CIS2(const char* Doo, const char* Dvv, const char* Dvo, const char* Pvooo, const char* Pvovo,
               const char* Pvvoo, const char* Pvvvo, const char* eo, const char* ev, const char* F, const char* L,
               const char* K, const char* M, const char* Qoo, const char* Qvo, const char* Qvv, const char* X1,
               const char* X2, const char* T2a, const char* T2b, const char* W, const char* Z, const char* Y2,
               const char* U0, const char* U1, int No, int Nv, int s1, int s2) {
  double c1 = 0.0, c2 = 0.0;
  state_pair(U0, U1, X1, X2, s1, s2, No, Nv, &c1, &c2);
  alloc_q(Qoo, Qvv, Qvo, No, Nv);
  one_particle(Doo, Dvv, Dvo, eo, ev, F, L, K, M, Qoo, Qvo, Qvv, X1, X2, T2a, T2b, W, Z, Y2, c1, c2, No, Nv);
  // Singles-singles two-particle blocks.
  rsd_XaiYbj(Pvvoo, X2, X1, No, Nv, 1, 1.0, 0.0);
  rsd_XaiYbj(Pvvoo, X1, X2, No, Nv, 1, 1.0, 1.0);
  rsd_XaiYbj(Pvovo, X2, X1, No, Nv, -1, -0.5, 0.0);
  rsd_XaiYbj(Pvovo, X1, X2, No, Nv, -1, -0.5, 1.0);
  // Reference-doubles and second-order doubles.
  const double one = 1.0;
  rsd_add_vvoo(Pvvoo, T2b, &c1, 0, 0, 1, 1.0, No, Nv, 1);
  rsd_add_vvoo(Pvvoo, T2a, &c2, 0, 0, 1, 1.0, No, Nv, 1);
  rsd_add_vvoo(Pvvoo, W, &one, 0, 0, 1, 1.0, No, Nv, 1);
  doubles_one_particle(Doo, Dvv, Dvo, X1, X2, T2a, T2b, W, Z, No, Nv);
  // Singles-doubles couplings.
  rsd_XabijYci(Pvvvo, T2a, X2, No, Nv, 2.0, 0.0);
  rsd_XabijYci(Pvvvo, T2b, X1, No, Nv, 2.0, 1.0);
  rsd_XabijYbk(Pvooo, T2a, X2, No, Nv, -2, -2.0, 0.0);
  rsd_XabijYbk(Pvooo, T2b, X1, No, Nv, -2, -2.0, 1.0);
  // The second-order doubles over the MP1 doubles, not pair-symmetrised.
  pair_doubles(Y2, Z, Qoo, Qvv, Qvo, X1, X2, No, Nv, false);
  rsd_add_vvoo(Pvvoo, Y2, &one, 0, 0, 1, 1.0, No, Nv, 1);
  free_q(Qoo, Qvv, Qvo);
}

void r_D_CIS2(const char* Doo, const char* Dvv, const char* Dvo, const char* Pvooo, const char* Pvovo,
              const char* Pvvoo, const char* Pvvvo, const char* eo, const char* ev, const char* F, const char* L,
              const char* K, const char* M, const char* Qoo, const char* Qvo, const char* Qvv, const char* X,
              const char* T2, const char* W, const char* Z, const char* Y2, const char* U0, const char* U1, int No,
              int Nv, int s) {
  // Both vectors of the pair in X and both doubles in T2 (the same state).
  r_D2_CIS2(Doo, Dvv, Dvo, Pvooo, Pvovo, Pvvoo, Pvvvo, eo, ev, F, L, K, M, Qoo, Qvo, Qvv, X, X, T2, T2, W, Z, Y2, U0,
            U1, No, Nv, s, s);
}

void r_D1_CIS2(const char* Doo, const char* Dvv, const char* Dvo, const char* eo, const char* ev, const char* F,
               const char* L, const char* K, const char* M, const char* Qoo, const char* Qvo, const char* Qvv,
               const char* X1, const char* X2, const char* T2a, const char* T2b, const char* W, const char* Z,
               const char* Y2, const char* U0, const char* U1, int No, int Nv, int s1, int s2) {
  double c1 = 0.0, c2 = 0.0;
  state_pair(U0, U1, X1, X2, s1, s2, No, Nv, &c1, &c2);
  alloc_q(Qoo, Qvv, Qvo, No, Nv);
  one_particle(Doo, Dvv, Dvo, eo, ev, F, L, K, M, Qoo, Qvo, Qvv, X1, X2, T2a, T2b, W, Z, Y2, c1, c2, No, Nv);
  doubles_one_particle(Doo, Dvv, Dvo, X1, X2, T2a, T2b, W, Z, No, Nv);
  free_q(Qoo, Qvv, Qvo);
}

}  // namespace qv
