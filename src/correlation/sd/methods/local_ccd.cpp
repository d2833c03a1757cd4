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

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/timer.hpp"
#include "correlation/sd/ao/doubles_solver.hpp"
#include "correlation/sd/methods/amplitude_iteration.hpp"
#include "correlation/sd/methods/diis_ring.hpp"
#include "correlation/sd/records/records.hpp"
#include "correlation/sd/residuals/doubles_residuals.hpp"
#include "correlation/sd/residuals/two_space_residuals.hpp"

namespace qv {

namespace {

using namespace sd_rec;

constexpr const char* kTimed[] = {"vvoooo terms", "vvvooo terms", "vvvvoo terms"};
constexpr int kSlots = 5;
const double kOne[1] = {1.0};

// Doubles-only DIIS loop: residual() writes G for the current X; at most
// maxit iterations; energy() (or null) gives the line's energy and *E.
void doubles_loop(const std::function<void()>& residual, const std::function<double()>& energy, const char* X,
                  const char* G, const char* eo, const char* ev, double thr, int No, int Nv, int maxit,
                  const double* Eref, double* E, const char* what) {
  double B[kSlots * (kSlots + 1) / 2] = {}, w[kSlots] = {};
  bool converged = false;
  for (int it = 0, s = 0, L = 0; it < maxit; ++it) {
    residual();
    const double e = energy ? energy() : 0.0;
    double XX = 0.0, GG = 0.0;
    if (energy) rsd_dot_vvoo(X, X, &XX, 0, 0, 1, No, Nv);
    rsd_dot_vvoo(G, G, &GG, 0, 0, 1, No, Nv);
    int32_t flag = 0;
    if (master) {
      const double g = std::sqrt(GG);
      if (energy) {
        *E = *Eref + e;
        std::printf(" it.%3d: E =%14.10lf, T =%12.8lf, G =%12.10lf\n", it, e, std::sqrt(XX), g);
      } else {
        std::printf(" it.%3d: G =%12.10lf\n", it, g);
      }
      std::fflush(stdout);
      flag = thr >= g ? 1 : 0;  // a NaN norm is not converged
    }
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    converged = flag != 0;
    if (converged || it == maxit - 1) break;
    sd_ring_step(X, G, kT2K, kG2K, eo, ev, B, w, kSlots, &s, &L, No, Nv);
  }
  if (master && !converged) {
    std::printf(" %s did not converge in %d iterations; the last ones stand\n", what, maxit);
    std::fflush(stdout);
  }
}

// Z <- T / (1 + TT), the start of the multipliers.
void normalised(const char* Z, const char* T, double TT, int No, int Nv) {
  double f = 0.0;
  if (master) f = 1.0 / (1.0 + TT);
  rsd_add_vvoo(Z, T, &f, 0, 0, 1, 0.0, No, Nv, 0);
}

void multipliers(const std::function<void()>& residual, const char* Z, const char* G, const char* eo, const char* ev,
                 double thr, int No, int Nv, int maxit) {
  doubles_loop(residual, nullptr, Z, G, eo, ev, thr, No, Nv, maxit, nullptr, nullptr, "CCD multipliers");
}

}  // namespace

void r_E_LCCD(const char* Foo, const char* Fvv, const char* eo, const char* ev, const char* Roooo, const char* Rvvoo,
              double thr, const char* Rvovo, const char* Rvvvv, const char* T, const char* Z, const char* G,
              const char* Qoooo, const char* Qvvoo, const char* Qoo, const char* Qvv, const double* Eref, double* E,
              int No, int Nv, int maxit) {
  if (master) {
    std::printf("\n\n CCD:\n No=%2d, Nv=%3d, Nvvoo=%9lld\n", No, Nv, static_cast<long long>(No) * Nv * No * Nv);
    std::fflush(stdout);
  }
  for (const char* t : kTimed) timer(t, '0');
  rsd_alloc(G, Nv, Nv, No, No, 1);
  rsd_alloc(Qoo, No, No, 0, 0, 1);
  rsd_alloc(Qvv, Nv, Nv, 0, 0, 1);
  rsd_alloc(Qoooo, No, No, No, No, 1);
  rsd_alloc(Qvvoo, Nv, Nv, No, No, 1);
  rsd_alloc(kT2K, Nv, Nv, No, No, kSlots);
  rsd_alloc(kG2K, Nv, Nv, No, No, kSlots);
  r_T2_it(Foo, Fvv, eo, ev, Rvvoo, T, thr, No, Nv);
  double e2 = 0.0;
  rsd_dot_vvoo(T, Rvvoo, &e2, 0, 0, 1, No, Nv);
  if (master) {
    std::printf("     E(2)  =%14.10lf\n", e2);
    std::fflush(stdout);
  }
  const AmplitudeIteration run{
      eo,      ev,   nullptr, Rvvoo, nullptr, T,     nullptr, G,   nullptr,
      nullptr, kT2K, kG2K,    No,    Nv,      maxit, kSlots,  thr, " it.%3d: E =%14.10lf, T =%12.8lf, G =%12.10lf\n"};
  const IterationResult r = sd_iterate(
      run, [&] { r_HT_CCD(Foo, Fvv, Roooo, Rvvoo, Rvovo, Rvvvv, T, G, Qoo, Qvv, Qoooo, Qvvoo, No, Nv, 1); }, Eref, E,
      "CCD");
  if (master) std::printf(" Total Energy = %15.8lf\n", *E);
  rsd_print_vvoo(T, 0, No, Nv, 32, 0.1);
  for (const char* t : kTimed) timer(t, 'r');
  normalised(Z, T, r.TT2, No, Nv);
  multipliers(
      [&] {
        rsd_add_vvoo(G, Rvvoo, kOne, 0, 0, 1, 0.0, No, Nv, 0);
        r_TH_CCD(Foo, Fvv, Roooo, Rvvoo, Rvovo, Rvvvv, T, Z, G, Qoo, Qvv, Qoooo, Qvvoo, No, Nv, 1);
        const double minus = -r.Ec;
        rsd_add_vvoo(G, Z, &minus, 0, 0, 1, 1.0, No, Nv, 0);
      },
      Z, G, eo, ev, thr, No, Nv, maxit);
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
  rsd_alloc(Gvvoo, Nv, Nv, No, No, 1);
  rsd_alloc(Qoo, No, No, 0, 0, 1);
  rsd_alloc(Qvv, Nv, Nv, 0, 0, 1);
  rsd_alloc(Qoooo, No, No, No, No, 1);
  rsd_alloc(Qvvoo, Nv, Nv, No, No, 1);
  rsd_alloc(kT2K, NV, NV, NO, NO, kSlots);
  rsd_alloc(kG2K, NV, NV, NO, NO, kSlots);
  r_T2_it(FOO, FVV, eo, ev, RVVOO, TVVOO, thr, NO, NV);
  double e2 = 0.0;
  rsd_dot_vvoo(TVVOO, RVVOO, &e2, 0, 0, 1, NO, NV);
  if (master) {
    std::printf("     E(2)  =%14.10lf\n", e2);
    std::fflush(stdout);
  }
  double TK = 0.0;
  doubles_loop(
      [&] {
        r_HT_LCCD_MP2(FOO, FVV, eo, ev, RVVOO, TVVOO, GVVOO, Roooo, Rvvoo, Rvovo, Rvvvv, Tvvoo, Gvvoo, Qoo, Qvv, Qoooo,
                      Qvvoo, NO, NV, No, Nv);
      },
      [&] {
        rsd_dot_vvoo(TVVOO, RVVOO, &TK, 0, 0, 1, NO, NV);
        return TK;
      },
      TVVOO, GVVOO, eo, ev, thr, NO, NV, maxit, Eref, E, "CCD+MP2");
  if (master) std::printf(" Total Energy = %15.8lf\n", *E);
  rsd_print_vvoo(TVVOO, 0, NO, NV, 32, 0.1);
  for (const char* t : kTimed) timer(t, 'r');
  double TT = 0.0;
  rsd_dot_vvoo(TVVOO, TVVOO, &TT, 0, 0, 1, NO, NV);
  normalised(ZVVOO, TVVOO, TT, NO, NV);
  multipliers(
      [&] {
        r_TH_LCCD_MP2(FOO, FVV, eo, ev, RVVOO, TVVOO, ZVVOO, GVVOO, Roooo, Rvvoo, Rvovo, Rvvvv, Tvvoo, Zvvoo, Gvvoo,
                      Qoo, Qvv, Qoooo, Qvvoo, NO, NV, No, Nv);
      },
      ZVVOO, GVVOO, eo, ev, thr, NO, NV, maxit);
  for (const char* x : {kG2K, kT2K, Qvvoo, Qoooo, Qvv, Qoo, Gvvoo, GVVOO}) disk_free(x);
}

}  // namespace qv
