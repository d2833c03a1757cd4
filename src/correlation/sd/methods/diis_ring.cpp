// The ring step of the doubles-only loops whose energy or residual is not
// that of the shared iteration (amplitude_iteration.hpp): CCD with an MP2
// outer space and the multipliers of localised CCD.
//
// Tests: the decks tests/decks/correlation/ccdmp2_*, lccd_*.
#include "correlation/sd/methods/diis_ring.hpp"

#include "control/runtime/process.hpp"
#include "correlation/sd/methods/amplitude_iteration.hpp"
#include "correlation/sd/records/records.hpp"

namespace qv {

namespace {

const double kOne[1] = {1.0};

}  // namespace

void sd_ring_step(const char* T, const char* G, const char* T2K, const char* G2K, const char* eo, const char* ev,
                  double* B, double* r, int slots, int* s, int* L, int No, int Nv) {
  rsd_add_vvoo(T2K, T, kOne, *s, 0, 1, 0.0, No, Nv, 0);
  rsd_add_vvoo(G2K, G, kOne, *s, 0, 1, 0.0, No, Nv, 0);
  *L = *L + 1 < slots ? *L + 1 : slots;
  rsd_dot_vvoo(G2K, G2K, r, 0, *s, *L, No, Nv);
  if (master) sd_diis_step(B, r, *L, *s);
  rsd_add_vvoo(T, T2K, r, 0, 0, *L, 0.0, No, Nv, 0);
  rsd_add_vvoo(G, G2K, r, 0, 0, *L, 0.0, No, Nv, 0);
  *s = *s + 1 == slots ? 0 : *s + 1;
  rsd_evvoo(T, G, eo, ev, No, Nv, 1.0, -1.0, -1);
}

}  // namespace qv
