// The CCD density of the Lagrangian <0|(1 + Z) e^-T H e^T|0> (S(X) = 2X - X~,
// s = <Z|S(T)>):
//   Pvvoo = S(Z) + (1 - s) S(T) + 2 sum_ck S(Z)_acik S(T)_cbkj + S(A),
//   Doo = -2 sum_abk Z_abik S(T)_abjk, Dvv = 2 sum_cij Z_acij S(T)_bcij
//   (symmetrised), Roooo = sum_ab Z_abij S(T)_abkl, Rvvvv = sum_ij Z_abij
//   S(T)_cdij, Rvovo = -2 sum_ck [Z_bcik S(T)_cakj + Z_cbik (2T_ackj - T_cakj)],
// A collecting the terms quadratic in T through the intermediates of T and
// Z (the quadratic CCD terms with Z in the place of the integrals), pair
// symmetrised. Each line is one distributed kernel of the sd kernel library.
//
// Tests: tests/decks/sd_gradient_differences.py (the CCD gradient against
// central differences of the energy).
#include "correlation/sd/densities/cc_densities.hpp"

#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/records.hpp"

namespace qv {

void r_D_CCD(const char* Doo, const char* Dvv, const char* Roooo, const char* Pvvoo, const char* Rvovo,
             const char* Rvvvv, const char* T, const char* Z, const char* A, const char* Qoooo, const char* Qvvoo,
             const char* Qoo, const char* Qvv, int No, int Nv, int full, int accumulate) {
  const double x = accumulate != 0 ? 1.0 : 0.0, one = 1.0;
  double s = 0.0;
  rsd_dot_vvoo(Z, T, &s, 0, 0, 1, No, Nv);
  const double w = 1.0 - s;
  rsd_add_vvoo(Pvvoo, Z, &one, 0, 0, 1, 0.0, No, Nv, 1);
  rsd_add_vvoo(Pvvoo, T, &w, 0, 0, 1, 1.0, No, Nv, 1);
  if (full != 0) {
    rsd_XabikYabjk(Z, T, Doo, No, Nv, -2.0, x);
    rsd_Xji(Doo, No);
    rsd_XacijYbcij(Z, T, Dvv, No, Nv, 2.0, x);
    rsd_Xji(Dvv, Nv);
  } else {
    rsd_dvvoo(Z, T, Doo, Dvv, No, Nv, 2.0, x);
  }
  rsd_XabklYabij(Roooo, Z, T, No, Nv, -2, 1.0, 0.0);
  if (Rvvvv != nullptr) rsd_XabijYcdij(Rvvvv, T, Z, No, Nv, 1.0, 0.0);
  rsd_XacikYcbkj(Rvovo, Z, T, No, Nv, -1, -2.0, 0.0, 1, 2);
  rsd_XacikYcbkj(Rvovo, Z, T, No, Nv, -1, -2.0, 1.0, -1, -2);
  rsd_XacikYcbkj(Pvvoo, Z, T, No, Nv, 1, 2.0, 1.0, 2, 2);

  rsd_alloc(A, Nv, Nv, No, No, 1);
  rsd_alloc(Qoo, No, No, 0, 0, 1);
  rsd_alloc(Qvv, Nv, Nv, 0, 0, 1);
  rsd_alloc(Qoooo, No, No, No, No, 1);
  rsd_alloc(Qvvoo, Nv, Nv, No, No, 1);
  rsd_XacikYcbkj(Qvvoo, T, Z, No, Nv, 1, 0.5, 0.0, 1, 2);
  rsd_XacikYcbkj(Qvvoo, T, Z, No, Nv, 1, -0.5, 1.0, -1, 1);
  rsd_XacikYcbkj(A, Qvvoo, T, No, Nv, 1, 2.0, 0.0, 1, 2);
  rsd_Xaibi(Qvvoo, Qvv, No, Nv, -1, 1.0, 0.0);
  rsd_Xaiaj(Qvvoo, Qoo, No, Nv, -1, 1.0, 0.0);
  rsd_XacikYcbkj(Qvvoo, T, Z, No, Nv, 1, 0.5, 0.0, -1, -1);
  rsd_XacikYcbkj(A, Qvvoo, T, No, Nv, 1, 2.0, 1.0, 1, 1);
  rsd_XacikYcbkj(A, Qvvoo, T, No, Nv, -1, 2.0, 1.0, 1, -1);
  rsd_Xaibi(Qvvoo, Qvv, No, Nv, -1, 2.0, 1.0);
  rsd_Xaiaj(Qvvoo, Qoo, No, Nv, -1, 2.0, 1.0);
  double q = 0.0;
  rsd_Xii(Qoo, &q, No);
  rsd_add_vvoo(A, T, &q, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_XcbijYca(A, T, Qvv, No, Nv, 1, -2.0, 1.0);
  rsd_XabkjYki(A, T, Qoo, No, Nv, 1, -2.0, 1.0);
  rsd_XabklYabij(Qoooo, T, Z, No, Nv, 1, 1.0, 0.0);
  rsd_XijklYabkl(A, Qoooo, T, No, Nv);
  rsd_Xbaji(A, No, Nv, 0);
  rsd_add_vvoo(Pvvoo, A, &one, 0, 0, 1, 1.0, No, Nv, 1);
  for (const char* r : {Qvvoo, Qoooo, Qvv, Qoo, A}) disk_free(r);
}

}  // namespace qv
