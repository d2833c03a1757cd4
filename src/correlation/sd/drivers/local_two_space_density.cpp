// The Lagrangian of LCCD+MP2 is <T|K> + <Z|G(T)>, G the MP2 residual of the
// whole space with the inner block also carrying the CCD terms past the Fock
// ones and -E T, E = <k|T> over the inner block and its own integrals k. So
// the whole exchange block takes Z + T, the Fock blocks the -2 Z T and 2 Z T
// contractions of the whole space, and the inner blocks the density of
// inner CCD less its Fock and its Z + T part (its -s T, s = <Z|T> over the
// inner block, stays with k).
//
// Tests: tests/decks/lccd_mp2_dipole_differences.py (the relaxed dipole
// against field differences of the energy, 1 and 3 processes).
#include "correlation/sd/drivers/local_two_space_density.hpp"

#include "correlation/sd/densities/cc_densities.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr const char* kDooTmp = "tmp.Doo";  // the inner CCD's Fock-block densities, not kept
constexpr const char* kDvvTmp = "tmp.Dvv";

}  // namespace

void r_D_LCCD_MP2(const char* FOO, const char* FVV, const char* RVVOO, const char* Roooo, const char* Rvvoo,
                  const char* Rvovo, const char* Rvvvv, const char* TVVOO, const char* ZVVOO, const char* Tvvoo,
                  const char* Zvvoo, const char* A, const char* Qoooo, const char* Qvvoo, const char* Qoo,
                  const char* Qvv, int NO, int NV, int No, int Nv) {
  rsd_subset_vvoo(TVVOO, Tvvoo, NO, NV, No, Nv, 1);
  rsd_subset_vvoo(ZVVOO, Zvvoo, NO, NV, No, Nv, 1);
  const double minus = -1.0, one = 1.0;
  rsd_alloc(kDooTmp, No, No, 0, 0, 1);
  rsd_alloc(kDvvTmp, Nv, Nv, 0, 0, 1);
  r_D_CCD(kDooTmp, kDvvTmp, Roooo, Rvvoo, Rvovo, Rvvvv, Tvvoo, Zvvoo, A, Qoooo, Qvvoo, Qoo, Qvv, No, Nv, 1, 0);
  disk_free(kDvvTmp);
  disk_free(kDooTmp);
  // The linear part of the inner exchange density belongs to the whole block.
  rsd_add_vvoo(Rvvoo, Zvvoo, &minus, 0, 0, 1, 1.0, No, Nv, 1);
  rsd_add_vvoo(Rvvoo, Tvvoo, &minus, 0, 0, 1, 1.0, No, Nv, 1);
  rsd_add_vvoo(RVVOO, ZVVOO, &one, 0, 0, 1, 0.0, NO, NV, 1);
  rsd_add_vvoo(RVVOO, TVVOO, &one, 0, 0, 1, 1.0, NO, NV, 1);
  rsd_XabikYabjk(ZVVOO, TVVOO, FOO, NO, NV, -2.0, 0.0);
  rsd_Xji(FOO, NO);
  rsd_XacijYbcij(ZVVOO, TVVOO, FVV, NO, NV, 2.0, 0.0);
  rsd_Xji(FVV, NV);
}

}  // namespace qv
