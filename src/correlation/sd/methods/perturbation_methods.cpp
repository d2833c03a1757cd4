// MP3: T = -K / D, E(2) = <T, K>, the first-order doubles product
// G = P[sum_kl W_ijkl T_abkl + 2 sum_ck K_acik S(T)_cbkj - 2 sum_ck J_caik
// T_cbkj - 2 sum_ck J_cbik T_ackj + sum_cd V_abcd T_cdij], E(3) = <T, G>;
// then the second-order doubles Z = -G / D and the density pieces of the
// gradient (<X, Y> = sum X (2Y - Y~), S(T) = 2T - T~).
//
// Tests: the decks tests/decks/correlation/sd_water_mp3*.
#include "correlation/sd/methods/perturbation_methods.hpp"

#include <cstdio>
#include <vector>

#include "correlation/sd/ao/ao_ladder.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/methods/fourth_order_quadruples.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/diagonal_densities.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/residuals/excited_state_terms.hpp"
#include "correlation/sd/triples/triples.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using namespace sd_rec;

// Keys for timer(): both r_E_MP3 and mp4_series pass them with '0' on entry and with 'r' just
// before returning, so a new early return would have to close them too.
constexpr const char* kTimed[] = {"vvoooo terms", "vvvooo terms", "vvvvoo terms"};
constexpr char kTriplesTimer[] = "vvvvooo terms";

// The fourth-order work records.
constexpr char kT22[] = "ci.T22";  // second-order doubles
constexpr char kT23[] = "ci.T23";  // third-order doubles of the doubles and singles
constexpr char kX23[] = "ci.X23";  // third-order doubles of the quadruples
constexpr char kU23[] = "ci.U23";  // further quadruples terms of the gradient
// Read with two different contents: mp4_series first adds 2 S(Q23) to Pvvoo, then turns the record
// in place into 2 Q23 + <T|T> T for the combined doubles Z.
constexpr char kQ23[] = "ci.Q23";
constexpr char kY23[] = "ci.Y23";  // the triples' derivative over the first-order doubles

// What the fourth-order routines share: sizes and the integral names.
struct Fourth {
  // Borrowed record names, not owned. doubles_product takes its integrals from here but its output
  // and AO pair records as arguments, so one bundle serves both T and T22.
  const char *eo, *ev, *W, *K, *J, *V, *Tnn, *Znn, *Gnn, *Ynn, *src, *C;
  int N, Nc, No, Nv, direct;
};

// Clears G by scaling it with 0.0. The term count is 0, which is why the source and weight
// pointers can be null.
void zero(const char* G, int No, int Nv) { rsd_add_vvoo(G, nullptr, nullptr, 0, 0, 0, 0.0, No, Nv, 0); }

// G += the first-order doubles product of X (AO pairs A, B for the ladder).
void doubles_product(const Fourth& f, const char* G, const char* X, const char* A, const char* B) {
  rsd_XijklYabkl(G, f.W, X, f.No, f.Nv);
  rsd_XacikYcbkj(G, f.K, X, f.No, f.Nv, 1, 2.0, 1.0, 1, 2);
  rsd_XacikYcbkj(G, f.J, X, f.No, f.Nv, 1, -2.0, 1.0, -1, 1);
  rsd_XacikYcbkj(G, f.J, X, f.No, f.Nv, -1, -2.0, 1.0, -1, -1);
  // Two routes to the same particle ladder: the stored vvvv integrals, or the AO basis, where A
  // keeps the AO pairs of X and B their product. mp4_series reuses B later, so T and T22 need
  // separate pairs of records.
  if (f.direct == 0)
    rsd_XabcdYcdij(G, f.V, X, f.No, f.Nv);
  else
    r_H22Tnn(f.src, f.C, A, B, X, G, f.N, f.Nc, f.No, f.Nv);
  // Has to come last: each contraction above supplies one half of the (ai, bj) symmetric product,
  // and this step adds the other half for all of them together.
  rsd_Xbaji(G, f.No, f.Nv, 0);
}

}  // namespace

// Creates T and Z itself and leaves them for the caller; the product G is scratch and is freed
// here. V is read and Pvvvv written with direct == 0, while Tnn, Gnn, src and C serve the AO
// ladder otherwise. *Eref is read and *E written on the master alone.
void r_E_MP3(const char* eo, const char* ev, const char* W, const char* K, const char* J, const char* V, const char* T,
             const char* Z, const char* Doo, const char* Dvv, const char* Poooo, const char* Pvvoo, const char* Pvovo,
             const char* Pvvvv, const char* Tnn, const char* Gnn, const char* src, const char* C, const double* Eref,
             double* E, int N, int Nc, int No, int Nv, int direct) {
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

  // The same steps as doubles_product, written out. A change to the factors or index patterns
  // there has to be repeated here, or E(3) of MP3 and of the MP4 routines will differ.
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
  // Needs the symmetrised G; taken before the previous step, it would miss the exchanged half of
  // each term.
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
  // Pvvoo = 2 S(T) + 2 S(Z) with Z still the bare second-order doubles. The factor 0.0 discards
  // old contents and the next call keeps them with 1.0. Once T / 2 is mixed into Z below, the same
  // sum would give 3 S(T) instead of 2 S(T).
  rsd_add_vvoo(Pvvoo, T, two, 0, 0, 1, 0.0, No, Nv, 1);
  rsd_add_vvoo(Pvvoo, Z, two, 0, 0, 1, 1.0, No, Nv, 1);
  // T / 2 lets one contraction give both orders: 4 (Z + T / 2) T = 2 T T + 4 Z T, the first term
  // from E(2), the second from the cross terms of first- and second-order doubles.
  rsd_add_vvoo(Z, T, half, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_XabikYabjk(Z, T, Doo, No, Nv, -4.0, 0.0);
  rsd_XacijYbcij(Z, T, Dvv, No, Nv, 4.0, 0.0);
  // Z T is not symmetric in its two free indices once Z differs from T, so both blocks are
  // symmetrised after the contraction.
  rsd_Xji(Doo, No);
  rsd_Xji(Dvv, Nv);
  rsd_XabklYabij(Poooo, T, T, No, Nv, -2, 1.0, 0.0);
  // With the AO ladder no vvvv density is formed; Z is overwritten with T instead. This must
  // follow Doo and Dvv, which need the mixed Z. With stored integrals Z leaves the routine as the
  // second-order doubles plus T / 2.
  if (direct != 0)
    rsd_add_vvoo(Z, T, one, 0, 0, 1, 0.0, No, Nv, 0);
  else
    rsd_XabijYcdij(Pvvvv, T, T, No, Nv, 1.0, 0.0);
  // The factor 0.0 starts Pvovo afresh and the second call adds to it. The third call goes into
  // Pvvoo with 1.0, because that record already holds the amplitude part set above.
  rsd_XacikYcbkj(Pvovo, T, T, No, Nv, -1, -2.0, 0.0, 1, 2);
  rsd_XacikYcbkj(Pvovo, T, T, No, Nv, -1, -2.0, 1.0, -1, -2);
  rsd_XacikYcbkj(Pvvoo, T, T, No, Nv, 1, 2.0, 1.0, 2, 2);
  disk_free(G);
  for (const char* t : kTimed) timer(t, 'r');
}

namespace {

enum class Mp4Member { kD, kDQ, kSDQ, kSDTQ };

// G is one scratch record used in turn for the product of T, the quadratic terms, the third-order
// source and the work of sd_quadruples_doubles. Each content must be divided by D or dotted with T
// before the next step overwrites it. Records listed in made are freed at the end; T, T1, Z and
// the densities stay for the caller.
void mp4_series(Mp4Member member, const char* eo, const char* ev, const char* W, const char* L, const char* K,
             const char* J, const char* M, const char* V, const char* T1, const char* T, const char* Z,
             const char* Qoooo, const char* Qvvoo, const char* Qoo, const char* Qvv, const char* Doo, const char* Dvv,
             const char* Poooo, const char* Pvooo, const char* Pvvoo, const char* Pvovo, const char* Pvvvo,
             const char* Pvvvv, const char* Tnn, const char* Znn, const char* Gnn, const char* Ynn, const char* src,
             const char* C, const double* Eref, double* E, int N, int Nc, int No, int Nv, int direct) {
  // Triples imply both singles and quadruples. The code relies on this: the triples step sits
  // inside the quadruples block, and the one-particle branch for triples reads T1 without testing
  // singles.
  const bool quadruples = member != Mp4Member::kD, triples = member == Mp4Member::kSDTQ,
             singles = member == Mp4Member::kSDQ || triples;
  // The cast comes first so that the whole product is 64-bit: No = 50 and Nv = 1000 give
  // 2,500,000,000, beyond a 32-bit int.
  const long long nvvoo = static_cast<long long>(No) * No * Nv * Nv;
  if (master) {
    if (member == Mp4Member::kD) std::printf("\n\n MP4D:\n No=%2d, Nv=%3d, Nvvoo=%9lld\n", No, Nv, nvvoo);
    if (member == Mp4Member::kDQ) std::printf("\n\n MP4DQ:\n No=%2d, Nv=%3d, Nvvoo=%9lld\n", No, Nv, nvvoo);
    if (member == Mp4Member::kSDQ)
      std::printf("\n\n MP4SDQ:\n No=%2d, Nv=%3d, Nvo=%5d, Nvvoo=%9lld\n", No, Nv, No * Nv, nvvoo);
    if (triples)
      std::printf("\n\n MP4SDTQ:\n No=%2d, Nv=%3d, Nvo=%5d, Nvvoo=%9lld, Nvvvooo=%17lld\n", No, Nv, No * Nv, nvvoo,
                  nvvoo * No * Nv);
    std::fflush(stdout);
  }
  for (const char* t : kTimed) timer(t, '0');
  if (triples) timer(kTriplesTimer, '0');
  const Fourth f{eo, ev, W, K, J, V, Tnn, Znn, Gnn, Ynn, src, C, N, Nc, No, Nv, direct};
  const char* G = kGvvoo;
  std::vector<const char*> made;
  auto vvoo = [&](const char* x) {
    rsd_alloc(x, Nv, Nv, No, No, 1);
    made.push_back(x);
  };
  if (quadruples) {
    rsd_alloc(Qoo, No, No, 0, 0, 1);
    rsd_alloc(Qvv, Nv, Nv, 0, 0, 1);
    rsd_alloc(Qoooo, No, No, No, No, 1);
    vvoo(Qvvoo);
    // vvoo() has already listed Qvvoo, so these three go in front of it. The list then follows the
    // order of allocation, and the reverse loop at the end frees the newest record first.
    made.insert(made.begin(), {Qoo, Qvv, Qoooo});
  }
  if (singles) {
    rsd_alloc(kGvo, Nv, No, 0, 0, 1);
    made.push_back(kGvo);
  }
  vvoo(G);
  vvoo(kT22);
  vvoo(kT23);
  if (quadruples) {
    vvoo(kX23);
    vvoo(kU23);
    vvoo(kQ23);
  }
  if (triples) vvoo(kY23);

  // Second and third order.
  rsd_evvoo(T, K, eo, ev, No, Nv, 0.0, -1.0, -1);
  // Contributions a member does not compute stay 0.0, so the fourth-order sum below needs no case
  // for absent singles or triples.
  double e2 = 0.0, e3 = 0.0, e41 = 0.0, e42 = 0.0, I = 0.0, nrm = 0.0;
  rsd_dot_vvoo(T, K, &e2, 0, 0, 1, No, Nv);
  if (master) std::printf(" E(2)  = %15.10lf\n", e2);
  zero(G, No, Nv);
  // In the direct case Gnn now keeps the AO ladder product of T; it must survive until the end,
  // where it is combined with that of T22.
  doubles_product(f, G, T, Tnn, Gnn);
  rsd_dot_vvoo(T, G, &e3, 0, 0, 1, No, Nv);
  if (master) std::printf(" E(3)  = %15.10lf\n", e3);
  // Fourth-order singles: S = -sum Ro S(T) + sum Rv S(T), T1 = -S / d.
  if (singles) {
    rsd_add_vo(kGvo, nullptr, nullptr, 0, 0, 0, 0.0, No, Nv);
    rsd_XbijkYbajk(L, T, kGvo, No, Nv, -1.0, 1.0);
    rsd_XbcajYbcij(M, T, kGvo, No, Nv);
    rsd_evo(T1, kGvo, eo, ev, No, Nv, 0.0, -1.0, -1);
    rsd_dot_vo(T1, kGvo, &e41, 0, 0, 1, No, Nv);
    if (master) std::printf(" E(4)1 = %15.10lf\n", e41);
  }
  // Second-order doubles T22 = -G / D, and E(4)2 is their pairing with the same G. Both are taken
  // now because G is cleared next.
  rsd_evvoo(kT22, G, eo, ev, No, Nv, 0.0, -1.0, -1);
  rsd_dot_vvoo(kT22, G, &e42, 0, 0, 1, No, Nv);
  if (master) std::printf(" E(4)2 = %15.10lf\n", e42);
  if (!quadruples && master) {
    *E = *Eref + e2 + e3 + e42;
    std::printf(" E(c)  = %15.10lf\n E     = %15.10lf\n", e2 + e3 + e42, *E);
  }
  if (quadruples) {
    zero(G, No, Nv);
    // Quadratic terms with T in both places and K as the integrals. Their pairing with T gives I,
    // the unnormalised part of E(4)4; <T|T> is kept in nrm for the renormalisation and again for
    // the density.
    sd::cc_quadratic_terms(G, T, K, T, 1.0, Qoooo, Qvvoo, Qoo, Qvv, No, Nv);
    rsd_Xbaji(G, No, Nv, 0);
    rsd_dot_vvoo(T, G, &I, 0, 0, 1, No, Nv);
    rsd_dot_vvoo(T, T, &nrm, 0, 0, 1, No, Nv);
    rsd_evvoo(kX23, G, eo, ev, No, Nv, 0.0, -1.0, -1);
    // Triples over the first-order doubles: the orbital-energy derivatives
    // into Doo, Dvv (the diagonals), the integral derivatives into Pvvvo,
    // Pvooo, and through T = -K / D the vvoo density S(Y23) and the
    // diagonals of Y23 with T, Y23 = -G / D from the amplitude derivative G.
    double e43 = 0.0;
    if (triples) {
      if (master) std::printf(" E(4)4 = %15.10lf\n", I - e2 * nrm);
      rsd_E32(M, L, T, eo, ev, Pvvvo, Pvooo, kY23, Doo, Dvv, &e43, No, Nv);
      // The amplitude derivative is symmetrised and then divided in place: source and target are
      // the same record, which the factor 0.0 on the old target allows.
      rsd_Xbaji(kY23, No, Nv, 0);
      rsd_evvoo(kY23, kY23, eo, ev, No, Nv, 0.0, -1.0, -1);
    }
    if (master) {
      double e4 = e41 + e42;
      e4 += I;
      // Renormalisation part of the quadruples. With e2 = -0.2 and nrm = 0.05 it is +0.01, so it
      // raises the energy when e2 is negative.
      e4 += -e2 * nrm;
      e4 += e43;
      *E = *Eref + e2 + e3 + e4;
      if (triples)
        std::printf(" E(4)3 = %15.10lf\n E(4)  = %15.10lf\n E(c)  = %15.10lf\n E     = %15.10lf\n", e43, e4,
                    e2 + e3 + e4, *E);
      else
        std::printf(" E(4)4 = %15.10lf\n E(4)  = %15.10lf\n E(c)  = %15.10lf\n E     = %15.10lf\n", I - e2 * nrm, e4,
                    e2 + e3 + e4, *E);
    }
  }
  if (master) std::fflush(stdout);

  // Third-order doubles of the singles and of the second-order doubles.
  zero(G, No, Nv);
  // These go into G before doubles_product so that its closing symmetrisation covers them as well;
  // added afterwards, they would lack their exchanged half.
  if (singles) {
    rsd_XabcjYci(G, M, T1, No, Nv, 2.0);
    rsd_XakijYbk(G, L, T1, No, Nv, -2.0);
  }
  // Uses Znn and Ynn rather than Tnn and Gnn, so that in the direct case the ladder product of T
  // is not overwritten.
  doubles_product(f, G, kT22, Znn, Ynn);
  rsd_evvoo(kT23, G, eo, ev, No, Nv, 0.0, -1.0, -1);
  const double one[1] = {1.0}, two[1] = {2.0};
  if (quadruples) {
    // T23 has to be formed before this call, which takes G over. The Pvvoo sum below then reads G
    // as this call leaves it, next to X23 and U23.
    sd_quadruples_doubles(kU23, kQ23, G, T, K, eo, ev, Qoooo, Qvvoo, Qoo, Qvv, e2, nrm, No, Nv);
  }
  // The two-particle vvoo density and the combined doubles Z.
  rsd_add_vvoo(Pvvoo, T, two, 0, 0, 1, 0.0, No, Nv, 1);
  for (const char* x : {kT22, kT23}) rsd_add_vvoo(Pvvoo, x, two, 0, 0, 1, 1.0, No, Nv, 1);
  if (triples) rsd_add_vvoo(Pvvoo, kY23, one, 0, 0, 1, 1.0, No, Nv, 1);
  if (quadruples) {
    // Must precede the rescaling of Q23 further down, which doubles it and mixes in T.
    rsd_add_vvoo(Pvvoo, kQ23, two, 0, 0, 1, 1.0, No, Nv, 1);
    for (const char* x : {kX23, kU23, G}) rsd_add_vvoo(Pvvoo, x, one, 0, 0, 1, 1.0, No, Nv, 1);
  }
  // Z gathers the partners of T in the density. Expanding (T + T22 + T23)(T + T22 + T23) through
  // fourth order gives T T + 2 T22 T + 2 T23 T + T22 T22: the first three terms are Z T with these
  // weights, and T22 T22 is added separately below.
  rsd_add_vvoo(Z, T, one, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_add_vvoo(Z, kT22, two, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_add_vvoo(Z, kT23, two, 0, 0, 1, 1.0, No, Nv, 0);
  if (quadruples) {
    rsd_add_vvoo(kQ23, T, &nrm, 0, 0, 1, 2.0, No, Nv, 0);
    for (const char* x : {kX23, kU23, kQ23}) rsd_add_vvoo(Z, x, one, 0, 0, 1, 1.0, No, Nv, 0);
  }
  // The one-particle blocks: full, or with the triples their diagonals
  // (added to those of the triples; the driver completes the blocks).
  if (triples) {
    // The final 1.0 in these calls keeps what rsd_E32 put into Doo and Dvv. The other branch
    // starts with 0.0 instead, since nothing has been written there yet.
    rsd_dvvoo(Z, T, Doo, Dvv, No, Nv, 2.0, 1.0);
    rsd_dvo(T1, T1, Doo, Dvv, No, Nv, 2.0, 1.0);
    rsd_dvvoo(kT22, kT22, Doo, Dvv, No, Nv, 2.0, 1.0);
    rsd_dvvoo(kY23, T, Doo, Dvv, No, Nv, 2.0, 1.0);
  } else {
    rsd_XabikYabjk(Z, T, Doo, No, Nv, -2.0, 0.0);
    rsd_XacijYbcij(Z, T, Dvv, No, Nv, 2.0, 0.0);
    if (singles) {
      rsd_XaiYaj(Doo, T1, T1, No, Nv, -2.0, 1.0);
      rsd_XaiYbi(Dvv, T1, T1, No, Nv, 2.0, 1.0);
    }
    rsd_XabikYabjk(kT22, kT22, Doo, No, Nv, -2.0, 1.0);
    rsd_XacijYbcij(kT22, kT22, Dvv, No, Nv, 2.0, 1.0);
    // Symmetrised once, after all contributions are in, because Z T alone is not symmetric.
    rsd_Xji(Doo, No);
    rsd_Xji(Dvv, Nv);
  }
  // Z is rebuilt as T + 2 T22, dropping the third-order parts: these blocks belong to integrals
  // that already count one order, so first- and second-order doubles suffice for fourth order. The
  // one-particle blocks above need the full Z and must be finished first. Z keeps this content on
  // return.
  rsd_add_vvoo(Z, T, one, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_add_vvoo(Z, kT22, two, 0, 0, 1, 1.0, No, Nv, 0);
  // The other two-particle blocks.
  rsd_XabklYabij(Poooo, Z, T, No, Nv, -2, 1.0, 0.0);
  rsd_XacikYcbkj(Pvovo, Z, T, No, Nv, -1, -2.0, 0.0, 1, 2);
  rsd_XacikYcbkj(Pvovo, Z, T, No, Nv, -1, -2.0, 1.0, -1, -2);
  rsd_XacikYcbkj(Pvvoo, Z, T, No, Nv, 1, 2.0, 1.0, 2, 2);
  if (singles) {
    // With triples, rsd_E32 has already filled Pvvvo and Pvooo, so the factor 1.0 adds the singles
    // part to it; for MP4SDQ the factor 0.0 overwrites old contents.
    rsd_XabijYci(Pvvvo, T, T1, No, Nv, 4.0, triples ? 1.0 : 0.0);
    rsd_XabijYbk(Pvooo, T, T1, No, Nv, -2, -4.0, triples ? 1.0 : 0.0);
  }
  if (direct != 0) {
    // Znn is replaced by the AO pairs of Z. The matching product needs no new ladder: it is linear
    // in the amplitudes, so Ynn = 2 Ynn + Gnn turns the products of T22 and T into that of T + 2
    // T22.
    rsd_CnaCnbXabij(Z, Znn, C, N, Nc, No, Nv);
    rsd_add_vvoo(Ynn, Gnn, one, 0, 0, 1, 2.0, No, N, 0);
  } else {
    rsd_XabijYcdij(Pvvvv, Z, T, No, Nv, 1.0, 0.0);
  }
  for (auto x = made.rbegin(); x != made.rend(); ++x) disk_free(*x);
  for (const char* t : kTimed) timer(t, 'r');
  if (triples) timer(kTriplesTimer, 'r');
}

}  // namespace

// Runs without singles, triples and quadruples: L, M, T1, Pvooo, Pvvvo and the Q records are
// passed on but not touched.
void r_E_MP4D(const char* eo, const char* ev, const char* W, const char* L, const char* K, const char* J, const char* M,
              const char* V, const char* T1, const char* T, const char* Z, const char* Qoooo, const char* Qvvoo,
              const char* Qoo, const char* Qvv, const char* Doo, const char* Dvv, const char* Poooo, const char* Pvooo,
              const char* Pvvoo, const char* Pvovo, const char* Pvvvo, const char* Pvvvv, const char* Tnn,
              const char* Znn, const char* Gnn, const char* Ynn, const char* src, const char* C, const double* Eref,
              double* E, int N, int Nc, int No, int Nv, int direct) {
  mp4_series(Mp4Member::kD, eo, ev, W, L, K, J, M, V, T1, T, Z, Qoooo, Qvvoo, Qoo, Qvv, Doo, Dvv, Poooo, Pvooo, Pvvoo,
             Pvovo, Pvvvo, Pvvvv, Tnn, Znn, Gnn, Ynn, src, C, Eref, E, N, Nc, No, Nv, direct);
}

// Adds the quadruples, so the Q records are created and freed within the call; L, M, T1, Pvooo and
// Pvvvo remain untouched.
void r_E_MP4DQ(const char* eo, const char* ev, const char* W, const char* L, const char* K, const char* J,
               const char* M, const char* V, const char* T1, const char* T, const char* Z, const char* Qoooo,
               const char* Qvvoo, const char* Qoo, const char* Qvv, const char* Doo, const char* Dvv, const char* Poooo,
               const char* Pvooo, const char* Pvvoo, const char* Pvovo, const char* Pvvvo, const char* Pvvvv,
               const char* Tnn, const char* Znn, const char* Gnn, const char* Ynn, const char* src, const char* C,
               const double* Eref, double* E, int N, int Nc, int No, int Nv, int direct) {
  mp4_series(Mp4Member::kDQ, eo, ev, W, L, K, J, M, V, T1, T, Z, Qoooo, Qvvoo, Qoo, Qvv, Doo, Dvv, Poooo, Pvooo, Pvvoo,
             Pvovo, Pvvvo, Pvvvv, Tnn, Znn, Gnn, Ynn, src, C, Eref, E, N, Nc, No, Nv, direct);
}

// Doo and Dvv come back as full symmetrised blocks, and Pvvvo and Pvooo hold the singles
// contribution alone.
void r_E_MP4SDQ(const char* eo, const char* ev, const char* W, const char* L, const char* K, const char* J,
                const char* M, const char* V, const char* T1, const char* T, const char* Z, const char* Qoooo,
                const char* Qvvoo, const char* Qoo, const char* Qvv, const char* Doo, const char* Dvv,
                const char* Poooo, const char* Pvooo, const char* Pvvoo, const char* Pvovo, const char* Pvvvo,
                const char* Pvvvv, const char* Tnn, const char* Znn, const char* Gnn, const char* Ynn, const char* src,
                const char* C, const double* Eref, double* E, int N, int Nc, int No, int Nv, int direct) {
  mp4_series(Mp4Member::kSDQ, eo, ev, W, L, K, J, M, V, T1, T, Z, Qoooo, Qvvoo, Qoo, Qvv, Doo, Dvv, Poooo, Pvooo, Pvvoo,
             Pvovo, Pvvvo, Pvvvv, Tnn, Znn, Gnn, Ynn, src, C, Eref, E, N, Nc, No, Nv, direct);
}

// Unlike the other three, this returns just the diagonals of Doo and Dvv; a caller must not read
// them as complete blocks.
void r_E_MP4SDTQ(const char* eo, const char* ev, const char* W, const char* L, const char* K, const char* J,
                 const char* M, const char* V, const char* T1, const char* T, const char* Z, const char* Qoooo,
                 const char* Qvvoo, const char* Qoo, const char* Qvv, const char* Doo, const char* Dvv,
                 const char* Poooo, const char* Pvooo, const char* Pvvoo, const char* Pvovo, const char* Pvvvo,
                 const char* Pvvvv, const char* Tnn, const char* Znn, const char* Gnn, const char* Ynn, const char* src,
                 const char* C, const double* Eref, double* E, int N, int Nc, int No, int Nv, int direct) {
  mp4_series(Mp4Member::kSDTQ, eo, ev, W, L, K, J, M, V, T1, T, Z, Qoooo, Qvvoo, Qoo, Qvv, Doo, Dvv, Poooo, Pvooo,
             Pvvoo, Pvovo, Pvvvo, Pvvvv, Tnn, Znn, Gnn, Ynn, src, C, Eref, E, N, Nc, No, Nv, direct);
}

}  // namespace qv
