// CCD and CID: first-order doubles T = -K / D, the MP2 energy <T|K>, then
// the shared iteration (amplitude_iteration.hpp) over the residual of the
// method. The fourth-order singles on converged doubles: G1 = -sum Ro S(T)
// + sum Rv S(T), t = -G1 / d, E4 = <t|G1>, and their feedback into the
// doubles Y = P[4 sum_c Rv_abcj t_ci - 4 sum_k Ro_akij t_bk]. The header's element count (No Nv)^2 is printed in 64 bits.
//
// Tests: the decks tests/decks/correlation/sd_water_ccd*, sd_water_cid*.
#include "correlation/sd/methods/doubles_methods.hpp"

#include <cstdint>
#include <cstdio>

#include "correlation/sd/ao/ao_ladder.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/methods/amplitude_iteration.hpp"
#include "correlation/sd/records/amplitude_print.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/residuals/residuals.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using namespace sd_rec;

// Each of the three drivers walks this list twice, with '0' before the iteration and 'r' after it,
// so a label added here is covered in all of them.
constexpr const char* kTimed[] = {"vvoooo terms", "vvvooo terms", "vvvvoo terms"};

// The cast applies to the first factor, so the whole product is formed in 64 bits: No = 50 and Nv
// = 1000 give 2500000000, past the 32-bit limit of 2147483647.
long long pairs(int No, int Nv) { return static_cast<long long>(No) * Nv * No * Nv; }

// First-order doubles and the second-order energy line.
void first_order(const char* T, const char* K, const char* eo, const char* ev, int No, int Nv, const char* format) {
  // The factor 0.0 drops whatever T held and -1.0 gives T = -K / D, so T needs to exist as a
  // record but not to be initialised.
  rsd_evvoo(T, K, eo, ev, No, Nv, 0.0, -1.0, -1);
  double e2 = 0.0;
  rsd_dot_vvoo(T, K, &e2, 0, 0, 1, No, Nv);
  if (master) {
    // The format comes from the caller and must hold exactly one floating-point conversion.
    std::printf(format, e2);
    std::fflush(stdout);
  }
}

// The initialiser is positional and most neighbouring fields are strings, so two swapped names
// would still compile. The slots argument must equal the slice count that kT2K and kG2K were
// allocated with.
AmplitudeIteration doubles_run(const char* eo, const char* ev, const char* K, const char* T, const char* G, int No,
                               int Nv, int maxit, int slots, double thr, const char* line) {
  return AmplitudeIteration{eo,      ev,      nullptr, K,      nullptr, T,     nullptr, G,   nullptr,
                            nullptr, kT2K,    kG2K,    No,     Nv,      maxit, slots,   thr, line};
}

constexpr char kLine[] = " it.%3d: E = %14.10lf, T = %10.8lf, G = %12.10lf\n";

}  // namespace

// T is neither created nor freed here: the caller provides the record, first_order fills it with
// the starting doubles, and it holds the last amplitudes on return. The record calls stand outside
// the master tests because every process takes part in them; only the printing is the master's.
void r_E_CCD(const char* eo, const char* ev, const char* Roooo, const char* Rvvoo, const char* Rvovo,
             const char* Rvvvv, double thr, const char* T, const char* G, const char* Qoooo, const char* Qvvoo,
             const char* Qoo, const char* Qvv, const char* Tnnoo, const char* Gnnoo, const char* V, const char* C,
             const double* Eref, double* E, int N, int Nc, int No, int Nv, int direct, int maxit, int K) {
  if (master) {
    std::printf("\n\n CCD:\n No=%2d, Nv=%3d, Nvvoo=%9lld\n", No, Nv, pairs(No, Nv));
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
  first_order(T, Rvvoo, eo, ev, No, Nv, "     E(2)  = %14.10lf\n");
  // With direct set, a null name goes to r_HT_CCD even if Rvvvv was given, so the ladder enters G
  // once, through r_H22Tnn.
  const char* ladder = direct != 0 ? nullptr : Rvvvv;
  const IterationResult r = sd_iterate(
      doubles_run(eo, ev, Rvvoo, T, G, No, Nv, maxit, K, thr, kLine),
      [&] {
        r_HT_CCD(eo, ev, Roooo, Rvvoo, Rvovo, ladder, T, G, Qoo, Qvv, Qoooo, Qvvoo, No, Nv, 0);
        if (direct != 0) r_H22Tnn(V, C, Tnnoo, Gnnoo, T, G, N, Nc, No, Nv);
      },
      Eref, E, "CCD");
  if (master) std::printf(" E(CCD) = %17.10lf, E(corr)=%13.10lf\n", *E, r.Ec);
  rsd_print_vvoo(T, 0, No, Nv, 32, 0.1);
  for (const char* t : kTimed) timer(t, 'r');
  // The work records go in the reverse order of their allocation, G included although its name is
  // the caller's.
  for (const char* x : {kG2K, kT2K, Qvvoo, Qoooo, Qvv, Qoo, G}) disk_free(x);
}

void r_E_CID(const char* eo, const char* ev, const char* Roooo, const char* Rvvoo, const char* Rvovo,
             const char* Rvvvv, double thr, const char* T, const double* Eref, double* E, int No, int Nv, int maxit,
             int K) {
  if (master) {
    std::printf("\n\n CID:\n No=%2d, Nv=%3d, Nvvoo=%9lld\n", No, Nv, pairs(No, Nv));
    std::fflush(stdout);
  }
  for (const char* t : kTimed) timer(t, '0');
  // The residual lives under the fixed name kGvvoo, which is freed at the end, so a caller must
  // not keep a record of its own under that name across this call.
  rsd_alloc(kGvvoo, Nv, Nv, No, No, 1);
  rsd_alloc(kT2K, Nv, Nv, No, No, K);
  rsd_alloc(kG2K, Nv, Nv, No, No, K);
  first_order(T, Rvvoo, eo, ev, No, Nv, "     E(2)  = %14.10lf\n");
  // The result is dropped: the energy reaches the caller through E alone.
  sd_iterate(
      doubles_run(eo, ev, Rvvoo, T, kGvvoo, No, Nv, maxit, K, thr, kLine),
      [&] { r_HT_CID(eo, ev, Roooo, Rvvoo, Rvovo, Rvvvv, T, kGvvoo, No, Nv); }, Eref, E, "CID");
  for (const char* t : kTimed) timer(t, 'r');
  for (const char* x : {kG2K, kT2K, kGvvoo}) disk_free(x);
}

void r_E_CID_v3(const char* eo, const char* ev, const char* Roooo, const char* Rvvoo, const char* Rvovo, const char* T,
                double thr, const char* Z, const char* G, const char* Tnnoo, const char* Znnoo, const char* Gnnoo,
                const char* V, const char* C, const double* Eref, double* E, int N, int Nc, int No, int Nv, int maxit,
                int K) {
  if (master) {
    std::printf("\n\n CID:\n No=%d, Nv=%d, Nvvoo=%lld\n", No, Nv, pairs(No, Nv));
    std::fflush(stdout);
  }
  for (const char* t : kTimed) timer(t, '0');
  rsd_alloc(G, Nv, Nv, No, No, 1);
  rsd_alloc(kT2K, Nv, Nv, No, No, K);
  rsd_alloc(kG2K, Nv, Nv, No, No, K);
  first_order(T, Rvvoo, eo, ev, No, Nv, "     E(2)  =%14.10lf\n");
  const IterationResult r = sd_iterate(
      doubles_run(eo, ev, Rvvoo, T, G, No, Nv, maxit, K, thr, " it.%3d: E =%14.10lf, T =%12.8lf, G =%12.10lf\n"),
      [&] {
        r_HT_CID(eo, ev, Roooo, Rvvoo, Rvovo, nullptr, T, G, No, Nv);
        r_H22Tnn(V, C, Tnnoo, Gnnoo, T, G, N, Nc, No, Nv);
      },
      Eref, E, "CID");
  // The doubles of the CI vector 1 + T over its squared norm, for the density.
  const double f = 1.0 / (1.0 + r.TT2);
  // The factor 0.0 overwrites Z. For <T|T> = 0.25, f = 1 / 1.25 = 0.8 and Z = 0.8 T.
  rsd_add_vvoo(Z, T, &f, 0, 0, 1, 0.0, No, Nv, 0);
  // This must follow the scaling, so that Znnoo carries the same factor as Z.
  rsd_CnaCnbXabij(Z, Znnoo, C, N, Nc, No, Nv);
  for (const char* t : kTimed) timer(t, 'r');
  for (const char* x : {kG2K, kT2K, G}) disk_free(x);
}

void r_E_4S(const char* eo, const char* ev, const char* Rvooo, const char* Rvvvo, const char* T1, const char* T2,
            const char* Y, const char* G1, double* E4, int No, int Nv) {
  rsd_alloc(G1, Nv, No, 0, 0, 1);
  // The last argument 0.0 clears the new G1 while the first term is written; the next call adds to
  // it, so the two cannot change places.
  rsd_XbijkYbajk(Rvooo, T2, G1, No, Nv, -1.0, 0.0);
  rsd_XbcajYbcij(Rvvvo, T2, G1, No, Nv);
  // An element G1 = 0.2 over d = 2 gives T1 = -0.1 and a product of -0.02, so positive
  // denominators make the energy negative or zero.
  rsd_evo(T1, G1, eo, ev, No, Nv, 0.0, -1.0, -1);
  double e = 0.0;
  rsd_dot_vo(T1, G1, &e, 0, 0, 1, No, Nv);
  // Other processes leave *E4 untouched, so only the master may read it.
  if (master) *E4 = e;
  // Null input with factor 0.0 sets Y to zero, which the two accumulating products below rely on.
  rsd_add_vvoo(Y, nullptr, nullptr, 0, 0, 0, 0.0, No, Nv, 0);
  rsd_XabcjYci(Y, Rvvvo, T1, No, Nv, 4.0);
  rsd_XakijYbk(Y, Rvooo, T1, No, Nv, -4.0);
  // Symmetrising comes once, after both products; done between them, it would leave the second
  // term unsymmetrised.
  rsd_Xbaji(Y, No, Nv, 0);
  disk_free(G1);
}

}  // namespace qv
