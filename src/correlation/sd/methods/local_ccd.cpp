// LCCD: CCD with the full Fock blocks in the residual (localised orbitals
// leave them non-diagonal), iterated by the shared DIIS loop from the
// first-order doubles of those blocks; then the multipliers Z of the same
// Jacobian, G = (1 - <Z|T>) K + Z A(T) - Ec Z, from Z = T / (1 + <T|T>),
// Jacobi with DIIS over the same ring. The energy is invariant under the
// localisation: it is the canonical CCD energy.
//
// Tests: the decks tests/decks/correlation/lccd_*.
#include "correlation/sd/methods/local_ccd.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "correlation/sd/ao/doubles_solver.hpp"
#include "correlation/sd/methods/amplitude_iteration.hpp"
#include "correlation/sd/methods/diis_ring.hpp"
#include "correlation/sd/records/amplitude_print.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/residuals/doubles_residuals.hpp"
#include "correlation/sd/residuals/two_space_residuals.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using namespace sd_rec;

constexpr const char* kTimed[] = {"vvoooo terms", "vvvooo terms", "vvvvoo terms"};
// Serves both as the slot count of the kT2K and kG2K records and as the ring depth given to the
// loops, so the two cannot drift apart.
constexpr int kSlots = 5;
const double kOne[1] = {1.0};
constexpr char kLine[] = " it.%3d: E =%14.10lf, T =%12.8lf, G =%12.10lf\n";

// The inner residual, the scratch and the ring records of one CCD run (the
// ring over the whole space NO, NV).
void work_records(const char* G, const char* Qoo, const char* Qvv, const char* Qoooo, const char* Qvvoo, int NO, int NV,
                  int No, int Nv) {
  rsd_alloc(G, Nv, Nv, No, No, 1);
  rsd_alloc(Qoo, No, No, 0, 0, 1);
  rsd_alloc(Qvv, Nv, Nv, 0, 0, 1);
  rsd_alloc(Qoooo, No, No, No, No, 1);
  rsd_alloc(Qvvoo, Nv, Nv, No, No, 1);
  // The ring records have fixed names, so two runs cannot hold them at once. r_E_LCCD passes its
  // single space twice, which makes both sets of dimensions equal.
  rsd_alloc(kT2K, NV, NV, NO, NO, kSlots);
  rsd_alloc(kG2K, NV, NV, NO, NO, kSlots);
}

// The first-order doubles of the Fock blocks and their energy line.
void first_order(const char* Foo, const char* Fvv, const char* eo, const char* ev, const char* K, const char* T,
                 double thr, int No, int Nv) {
  r_T2_it(Foo, Fvv, eo, ev, K, T, thr, No, Nv);
  double e2 = 0.0;
  // For amplitudes that solve K + A T = 0 the Hylleraas functional 2<T|K> + <T|A T> reduces to
  // <T|K>, so one dot product gives the second-order energy. Every process takes part in it; only
  // the master prints.
  rsd_dot_vvoo(T, K, &e2, 0, 0, 1, No, Nv);
  if (master) {
    std::printf("     E(2)  =%14.10lf\n", e2);
    std::fflush(stdout);
  }
}

// Z <- T / (1 + TT), the start of the multipliers.
void normalised(const char* Z, const char* T, double TT, int No, int Nv) {
  double f = 0.0;
  // With TT = 0.25, f = 0.8 and <Z|T> = 0.8 * 0.25 = 0.2, so the factor 1 - <Z|T> of K in the
  // multiplier residual starts at 0.8 too, equal to f.
  if (master) f = 1.0 / (1.0 + TT);
  rsd_add_vvoo(Z, T, &f, 0, 0, 1, 0.0, No, Nv, 0);
}

void multipliers(const std::function<void()>& residual, const char* Z, const char* G, const char* eo, const char* ev,
                 double thr, int No, int Nv, int maxit) {
  // Reuses the ring of the amplitude loop, which must therefore have finished. The energy
  // callback, Eref and E are null, so *E keeps the coupled-cluster energy and the progress line
  // shows the residual norm alone.
  sd_doubles_loop(residual, nullptr, Z, G, kT2K, kG2K, eo, ev, thr, kSlots, No, Nv, maxit, nullptr, nullptr,
                  " it.%3d: G =%12.10lf\n", "CCD multipliers");
}

}  // namespace

void r_E_LCCD(const char* Foo, const char* Fvv, const char* eo, const char* ev, const char* Roooo, const char* Rvvoo,
              double thr, const char* Rvovo, const char* Rvvvv, const char* T, const char* Z, const char* G,
              const char* Qoooo, const char* Qvvoo, const char* Qoo, const char* Qvv, const double* Eref, double* E,
              int No, int Nv, int maxit) {
  if (master) {
    // The cast comes first so that the whole product is formed in 64 bits: No = 100 and Nv = 1000
    // give 10^10, beyond a 32-bit int.
    std::printf("\n\n CCD:\n No=%2d, Nv=%3d, Nvvoo=%9lld\n", No, Nv, static_cast<long long>(No) * Nv * No * Nv);
    std::fflush(stdout);
  }
  for (const char* t : kTimed) timer(t, '0');
  work_records(G, Qoo, Qvv, Qoooo, Qvvoo, No, Nv, No, Nv);
  first_order(Foo, Fvv, eo, ev, Rvvoo, T, thr, No, Nv);
  const AmplitudeIteration run{
      eo,      ev,   nullptr, Rvvoo, nullptr, T,     nullptr, G,   nullptr,
      nullptr, kT2K, kG2K,    No,    Nv,      maxit, kSlots,  thr, " it.%3d: E =%14.10lf, T =%12.8lf, G =%12.10lf\n"};
  // Besides *E, the result carries TT2 and Ec of the amplitudes; the multiplier stage below needs
  // both.
  const IterationResult r = sd_iterate(
      run, [&] { r_HT_CCD(Foo, Fvv, Roooo, Rvvoo, Rvovo, Rvvvv, T, G, Qoo, Qvv, Qoooo, Qvvoo, No, Nv, 1); }, Eref, E,
      "CCD");
  if (master) std::printf(" Total Energy = %15.8lf\n", *E);
  rsd_print_vvoo(T, 0, No, Nv, 32, 0.1);
  for (const char* t : kTimed) timer(t, 'r');
  normalised(Z, T, r.TT2, No, Nv);
  multipliers(
      [&] {
        // The target factor 0.0 overwrites G with K, dropping the residual of the previous pass;
        // this has to precede r_TH_CCD, which works on G.
        rsd_add_vvoo(G, Rvvoo, kOne, 0, 0, 1, 0.0, No, Nv, 0);
        r_TH_CCD(Foo, Fvv, Roooo, Rvvoo, Rvovo, Rvvvv, T, Z, G, Qoo, Qvv, Qoooo, Qvvoo, No, Nv, 1);
        // Ec stays fixed while Z is iterated, as T no longer changes. For Ec = -0.2 this adds 0.2
        // Z, and the target factor 1.0 keeps what G already holds.
        const double minus = -r.Ec;
        rsd_add_vvoo(G, Z, &minus, 0, 0, 1, 1.0, No, Nv, 0);
      },
      Z, G, eo, ev, thr, No, Nv, maxit);
  // Freed in the reverse order of creation, and only after the multipliers, which still use the
  // scratch and the ring. T and Z stay with the caller.
  for (const char* x : {kG2K, kT2K, Qvvoo, Qoooo, Qvv, Qoo, G}) disk_free(x);
}

void r_E_LCCD_MP2(const char* FOO, const char* FVV, const char* eo, const char* ev, const char* RVVOO,
                  const char* Roooo, double thr, const char* Rvvoo, const char* Rvovo, const char* Rvvvv,
                  const char* TVVOO, const char* ZVVOO, const char* GVVOO, const char* Tvvoo, const char* Zvvoo,
                  const char* Gvvoo, const char* Qoooo, const char* Qvvoo, const char* Qoo, const char* Qvv,
                  const double* Eref, double* E, int NO, int NV, int No, int Nv, int maxit) {
  if (master) {
    std::printf("\n\n CCD:\n No=%2d, Nv=%3d, Nvvoo=%9lld\n", No, Nv, static_cast<long long>(No) * Nv * No * Nv);
    std::fflush(stdout);
  }
  for (const char* t : kTimed) timer(t, '0');
  rsd_alloc(GVVOO, NV, NV, NO, NO, 1);
  // Only the inner residual and the Q scratch have the inner dimensions; the ring takes NO and NV
  // because the loop below updates TVVOO over the whole space.
  work_records(Gvvoo, Qoo, Qvv, Qoooo, Qvvoo, NO, NV, No, Nv);
  first_order(FOO, FVV, eo, ev, RVVOO, TVVOO, thr, NO, NV);
  double TK = 0.0;
  sd_doubles_loop(
      [&] {
        r_HT_LCCD_MP2(FOO, FVV, eo, ev, RVVOO, TVVOO, GVVOO, Roooo, Rvvoo, Rvovo, Rvvvv, Tvvoo, Gvvoo, Qoo, Qvv, Qoooo,
                      Qvvoo, NO, NV, No, Nv);
      },
      [&] {
        // The energy is taken over the whole space, so it covers the pairs outside the inner space
        // as well.
        rsd_dot_vvoo(TVVOO, RVVOO, &TK, 0, 0, 1, NO, NV);
        return TK;
      },
      TVVOO, GVVOO, kT2K, kG2K, eo, ev, thr, kSlots, NO, NV, maxit, Eref, E, kLine, "CCD+MP2");
  if (master) std::printf(" Total Energy = %15.8lf\n", *E);
  rsd_print_vvoo(TVVOO, 0, NO, NV, 32, 0.1);
  for (const char* t : kTimed) timer(t, 'r');
  double TT = 0.0;
  // The norm is computed here because this path takes no result record from its loop, unlike
  // r_E_LCCD.
  rsd_dot_vvoo(TVVOO, TVVOO, &TT, 0, 0, 1, NO, NV);
  normalised(ZVVOO, TVVOO, TT, NO, NV);
  multipliers(
      [&] {
        // One call builds the whole residual in GVVOO from RVVOO, TVVOO and ZVVOO, so no separate
        // K or energy step surrounds it.
        r_TH_LCCD_MP2(FOO, FVV, eo, ev, RVVOO, TVVOO, ZVVOO, GVVOO, Roooo, Rvvoo, Rvovo, Rvvvv, Tvvoo, Zvvoo, Gvvoo,
                      Qoo, Qvv, Qoooo, Qvvoo, NO, NV, No, Nv);
      },
      ZVVOO, GVVOO, eo, ev, thr, NO, NV, maxit);
  // Tvvoo and Zvvoo are absent because they were not allocated here.
  for (const char* x : {kG2K, kT2K, Qvvoo, Qoooo, Qvv, Qoo, Gvvoo, GVVOO}) disk_free(x);
}

}  // namespace qv
