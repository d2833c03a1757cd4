// CISD and CCSD: first-order singles -F/d and doubles -K/D, the second-order
// energy with its singles part, then the shared iteration over the pair
// (T1, T2) with one set of DIIS coefficients for both. The CCSD ladder runs
// on the pair combinations of the AO integrals where they fit.
//
// Tests: the decks tests/decks/correlation/ccsd_* and sd_water_cisd*.
#include "correlation/sd/methods/singles_doubles_methods.hpp"

#include <cmath>
#include <cstdio>

#include "correlation/sd/ao/ao_ladder.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/methods/amplitude_iteration.hpp"
#include "correlation/sd/methods/diis_ring.hpp"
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

// The iteration passes one int and three doubles to this format, so any change to its conversions
// has to keep their number, order and types.
constexpr char kLine[] = " it.%3d: E = %14.10lf, T = %10.8lf, G = %12.10lf\n";
// Sets both the depth of the four ring records allocated in r_E_CISD and the slot count given to
// the iteration; the two must agree, or slots beyond the records would be addressed.
constexpr int kCisdSlots = 5;

// The cast on the first factor keeps the whole left-to-right product in 64 bits: No = 50 and Nv =
// 1000 give 2500000000, already too large for a 32-bit int.
long long pairs(int No, int Nv) { return static_cast<long long>(No) * Nv * No * Nv; }

// Fills T1 and T2 with the starting amplitudes and prints the energy they give. Every process must
// call it, since the record operations stand outside the master branch.
void first_order(const char* T1, const char* T2, const char* F, const char* K, const char* eo, const char* ev, int No,
                 int Nv) {
  // The factor 0.0 discards whatever the records held before; the Jacobi steps elsewhere pass 1.0
  // there to add to the old amplitudes instead.
  rsd_evo(T1, F, eo, ev, No, Nv, 0.0, -1.0, -1);
  rsd_evvoo(T2, K, eo, ev, No, Nv, 0.0, -1.0, -1);
  double tf = 0.0, tk = 0.0;
  rsd_dot_vo(T1, F, &tf, 0, 0, 1, No, Nv);
  rsd_dot_vvoo(T2, K, &tk, 0, 0, 1, No, Nv);
  if (master) {
    std::printf("     E(2)  = %14.10lf\n", tf + tk);
    std::fflush(stdout);
  }
}

}  // namespace

void r_E_CISD(const char* eo, const char* ev, const char* Fvo, const char* Roooo, const char* Rvooo, const char* Rvvoo,
              double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* T1, const char* T2,
              const char* Z, const char* Tnnoo, const char* Znnoo, const char* Gnnoo, const char* V, const char* C,
              const double* Eref, double* E, int N, int Nc, int No, int Nv, int direct, int maxit) {
  if (master) {
    std::printf("\n\n CISD:\n No=%2d, Nv=%3d, Nvo=%5d, Nvvoo=%9lld\n", No, Nv, No * Nv, pairs(No, Nv));
    std::fflush(stdout);
  }
  constexpr const char* kReported[] = {"vvoooo terms", "vvvooo terms", "vvvvoo terms"};
  timer("vvoo   terms", '0');
  for (const char* t : kReported) timer(t, '0');
  rsd_alloc(kGvo, Nv, No, 0, 0, 1);
  rsd_alloc(kGvvoo, Nv, Nv, No, No, 1);
  rsd_alloc(kT1K, Nv, No, 0, 0, kCisdSlots);
  rsd_alloc(kG1K, Nv, No, 0, 0, kCisdSlots);
  rsd_alloc(kT2K, Nv, Nv, No, No, kCisdSlots);
  rsd_alloc(kG2K, Nv, Nv, No, No, kCisdSlots);
  first_order(T1, T2, Fvo, Rvvoo, eo, ev, No, Nv);
  // A null ladder record makes r_HT_CISD leave out the vvvv contraction, which r_H22Tnn then
  // supplies from the AO integrals. Exactly one of the two routes must be active, or the term is
  // lost or counted twice.
  const char* ladder = direct != 0 ? nullptr : Rvvvv;
  // The fields are filled by position and most are plain record names, so two swapped entries
  // would still compile.
  const AmplitudeIteration p{eo,   ev,   Fvo, Rvvoo, T1, T2,    kGvo,       kGvvoo, kT1K,
                             kG1K, kT2K, kG2K, No,   Nv, maxit, kCisdSlots, thr,    kLine};
  const IterationResult r = sd_iterate(
      p,
      [&] {
        // Builds the residuals of the current T1 and T2. The AO ladder goes into the same kGvvoo,
        // so it has to follow this call.
        r_HT_CISD(eo, ev, Fvo, Roooo, Rvooo, Rvvoo, 1.0, Rvovo, Rvvvo, ladder, T1, T2, kGvo, kGvvoo, No, Nv);
        if (direct != 0) r_H22Tnn(V, C, Tnnoo, Gnnoo, T2, kGvvoo, N, Nc, No, Nv);
      },
      Eref, E, "CISD");
  if (master) {
    std::printf(" E(CISD) = %17.10lf, E(corr)=%13.10lf\n", *E, r.Ec);
    std::printf(" T1 = %10.7lf, T2 = %10.7lf\n", std::sqrt(r.TT1), std::sqrt(r.TT2));
    std::fflush(stdout);
  }
  if (direct != 0) {
    // Scales by the squared norm of the full wave function, the reference counting as 1: TT1 =
    // 0.01 and TT2 = 0.24 give f = 1 / 1.25 = 0.8. T2 itself stays unscaled.
    const double f = 1.0 / (1.0 + r.TT1 + r.TT2);
    rsd_add_vvoo(Z, T2, &f, 0, 0, 1, 0.0, No, Nv, 0);
    // Reads the Z just written, so it cannot move ahead of the scaling.
    rsd_CnaCnbXabij(Z, Znnoo, C, N, Nc, No, Nv);
  }
  // Frees in the reverse order of allocation. T1, T2 and Z belong to the caller and stay.
  for (const char* x : {kG2K, kT2K, kG1K, kT1K, kGvvoo, kGvo}) disk_free(x);
  for (const char* t : kReported) timer(t, 'r');
}

void r_E_CCSD(const char* eo, const char* ev, const char* Fvo, const char* Roooo, const char* Rvooo, const char* Rvvoo,
              double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* T1, const char* T2,
              const char* G1, const char* G2, const char* A, const char* B, const char* Qoooo, const char* Qvooo,
              const char* Qvvoo, const char* Qoo, const char* Qvo, const char* Qvv, const char* Tnnoo,
              const char* Gnnoo, const char* V, const char* C, const double* Eref, double* E, int N, int Nc, int No,
              int Nv, int direct, int maxit, int K) {
  if (master) {
    std::printf("\n\n CCSD:\n No=%2d, Nv=%3d, Nvo=%5d, Nvvoo=%9lld\n", No, Nv, No * Nv, pairs(No, Nv));
    std::fflush(stdout);
  }
  constexpr const char* kGroups[] = {"vvoo   terms", "voooo  terms", "vvooo  terms", "vvvoo  terms",
                                     "vvoooo terms", "vvvooo terms", "vvvvoo terms"};
  for (const char* t : kGroups) timer(t, '0');
  timer("CCSD Energy", '0');
  // Opens the timed span that '+' closes at the end, so allocation, printing and freeing are
  // counted too.
  timer("CCSD Energy", '-');
  // The order here differs from the parameter list: Qoo, Qvv and Qvo come before the larger Q
  // records, and Qvv before Qvo.
  const SdWork work{G1, G2, A, B, Qoo, Qvv, Qvo, Qoooo, Qvooo, Qvvoo};
  sd_alloc_singles_doubles_work(work, No, Nv, K);
  first_order(T1, T2, Fvo, Rvvoo, eo, ev, No, Nv);
  const char* ladder = direct != 0 ? nullptr : Rvvvv;
  PairCombinations W;
  // Built once, ahead of the iteration, because the AO integrals do not change between residuals;
  // without the direct ladder W stays empty.
  if (direct != 0) W = VnnPMI(V, N);
  const AmplitudeIteration p{eo, ev, Fvo, Rvvoo, T1, T2, G1, G2, kT1K, kG1K, kT2K, kG2K, No, Nv, maxit, K, thr, kLine};
  const IterationResult r = sd_iterate(
      p,
      [&] {
        r_HT_CCSD(eo, ev, Fvo, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, ladder, T1, T2, G1, G2, Qoo, Qvv, Qvo, Qoooo, Qvooo,
                  Qvvoo, A, No, Nv);
        if (direct != 0) r_H22Tnn(W, V, C, Tnnoo, Gnnoo, T2, G2, N, Nc, No, Nv);
      },
      Eref, E, "CCSD");
  // The residual callback holds W by reference, so it can be closed only after sd_iterate has
  // returned.
  pair_combinations_close(W);
  // The opposite-spin doubles energy: the plain product <T2, K>.
  double eab = 0.0;
  rsd_dot_vvoo(T2, Rvvoo, &eab, 0, 0, -1, No, Nv);
  if (master) {
    std::printf(" E(CCSD) = %17.10lf\n", *E);
    std::printf(" E(c)   = %14.10lf\n", r.Ec);
    std::printf(" E(c)a  = %14.10lf\n", 0.5 * r.TF);
    // TK holds two equal same-spin parts and one opposite-spin part. With TK = -0.30 and eab =
    // -0.22 each same-spin part is -0.04, and 2 * -0.04 - 0.22 restores -0.30.
    std::printf(" E(c)aa = %14.10lf\n", 0.5 * (r.TK - eab));
    std::printf(" E(c)ab = %14.10lf\n", eab);
    std::printf(" T1 = %12.10lf, T2 = %12.10lf\n", std::sqrt(r.TT1), std::sqrt(r.TT2));
    std::fflush(stdout);
  }
  rsd_print_vo(T1, 0, No, Nv, 16, 0.1);
  rsd_print_vvoo(T2, 0, No, Nv, 32, 0.1);
  sd_free_singles_doubles_work(work);
  for (const char* t : kGroups) timer(t, 'r');
  timer("CCSD Energy", '+');
  timer("CCSD Energy", 'r');
}

}  // namespace qv
