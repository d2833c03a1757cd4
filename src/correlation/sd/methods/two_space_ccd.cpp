// CCD&MP2: the first-order doubles of the non-canonical Fock blocks over all
// virtuals (r_T2_it; for canonical blocks -K/D, whose <T|K> is the MP2
// energy), then a DIIS-accelerated Jacobi iteration on the residual of
// r_HT_CCD_MP2, the orbital energies as preconditioner. The energy is the
// plain pairing <T|K> over the whole space (no quotient): the inner block's
// residual carries its own energy term. The DIIS ring has any number of
// slots; its matrix comes from the arena on the master.
//
// Tests: tests/correlation/sd/ccd_mp2_test.cpp; the decks
// tests/decks/correlation/ccdmp2_*.
#include "correlation/sd/methods/two_space_ccd.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/sd/ao/doubles_solver.hpp"
#include "correlation/sd/methods/diis_ring.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/residuals/two_space_residuals.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using namespace sd_rec;

constexpr const char* kTimed[] = {"vvoooo terms", "vvvooo terms", "vvvvoo terms"};
constexpr const char* kGuuoo = "ci.Guuoo";  // the residual over all virtuals

long long pairs(int No, int Nv) { return static_cast<long long>(No) * Nv * No * Nv; }

}  // namespace

void r_E_CCD_MP2(const char* Foo, const char* Fuu, const char* eo, const char* eu, const char* Ruuoo, const char* Roooo,
                 double thr, const char* Rvvoo, const char* Rvovo, const char* Rvvvv, const char* Tuuoo,
                 const char* Tvvoo, const double* Eref, double* E, int No, int Nv, int Nu, int maxit, int K) {
  if (master) {
    std::printf("\n\n CCD+MP2: No=%d, Nv=%d,%d Nvvoo=%lld,%lld\n", No, Nv, Nu, pairs(No, Nv), pairs(No, Nu));
    std::fflush(stdout);
  }
  for (const char* t : kTimed) timer(t, '0');
  rsd_alloc(kGuuoo, Nu, Nu, No, No, 1);
  rsd_alloc(kGvvoo, Nv, Nv, No, No, 1);
  rsd_alloc(kQoo, No, No, 0, 0, 1);
  rsd_alloc(kQvv, Nv, Nv, 0, 0, 1);
  rsd_alloc(kQoooo, No, No, No, No, 1);
  rsd_alloc(kQvvoo, Nv, Nv, No, No, 1);
  rsd_alloc(kT2K, Nu, Nu, No, No, K);
  rsd_alloc(kG2K, Nu, Nu, No, No, K);
  r_T2_it(Foo, Fuu, eo, eu, Ruuoo, Tuuoo, thr, No, Nu);
  double e2 = 0.0;
  rsd_dot_vvoo(Tuuoo, Ruuoo, &e2, 0, 0, 1, No, Nu);
  if (master) {
    std::printf("     E(2) =%14.10lf\n", e2);
    std::fflush(stdout);
  }
  double Ec = 0.0;
  sd_doubles_loop(
      [&] {
        r_HT_CCD_MP2(Foo, Fuu, eo, eu, Ruuoo, Tuuoo, kGuuoo, Roooo, Rvvoo, Rvovo, Rvvvv, Tvvoo, kGvvoo, kQoo, kQvv,
                     kQoooo, kQvvoo, No, Nv, Nu);
      },
      [&] {
        rsd_dot_vvoo(Tuuoo, Ruuoo, &Ec, 0, 0, 1, No, Nu);
        return Ec;
      },
      Tuuoo, kGuuoo, kT2K, kG2K, eo, eu, thr, K, No, Nu, maxit, Eref, E, " it.%3d: E=%14.10lf, T=%12.8lf, G=%12.10lf\n",
      "CCD+MP2");
  for (const char* x : {kG2K, kT2K, kQvvoo, kQoooo, kQvv, kQoo, kGvvoo, kGuuoo}) disk_free(x);
  for (const char* t : kTimed) timer(t, 'r');
}

}  // namespace qv
