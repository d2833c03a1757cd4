// The CCD density of the Lagrangian <0|(1 + Z) e^-T H e^T|0> (S(X) = 2X - X~,
// s = <Z|S(T)>):
//   Pvvoo = S(Z) + (1 - s) S(T) + 2 sum_ck S(Z)_acik S(T)_cbkj + S(A),
//   Doo = -2 sum_abk Z_abik S(T)_abjk, Dvv = 2 sum_cij Z_acij S(T)_bcij
//   (symmetrised), Roooo = sum_ab Z_abij S(T)_abkl, Rvvvv = sum_ij Z_abij
//   S(T)_cdij, Rvovo = -2 sum_ck [Z_bcik S(T)_cakj + Z_cbik (2T_ackj - T_cakj)],
// A collecting the terms quadratic in T through the intermediates of T and
// Z (the quadratic CCD terms with Z in the place of the integrals), pair
// symmetrised. The CCSD density of the same Lagrangian with singles adds
// the singles blocks Dvo, Pvooo, Pvvvo and the terms through the singles
// (A = T - 2/3 t t in the cubic terms), Pvvoo pair symmetrised at the end.
// The fourth-order singles t of CCD add -2 t t to Doo, 2 t t to Dvv,
// 4 sum_j S(T)_abji t_cj to Pvvvo and -4 sum_b S(T)_abjk t_bi to Pvooo.
// Each line is one distributed kernel of the sd kernel library.
//
// Tests: tests/decks/correlation/sd_gradient_differences.py (the CCD gradient against
// central differences of the energy).
#include "correlation/sd/densities/cc_densities.hpp"

#include "correlation/sd/densities/cc_density_terms.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/diagonal_densities.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/residuals/excited_state_terms.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr char kTimerDensity[] = "CCSD D.M.";

}  // namespace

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
  sd::cc_quadratic_terms(A, T, Z, T, 0.0, Qoooo, Qvvoo, Qoo, Qvv, No, Nv);
  rsd_Xbaji(A, No, Nv, 0);
  rsd_add_vvoo(Pvvoo, A, &one, 0, 0, 1, 1.0, No, Nv, 1);
  for (const char* r : {Qvvoo, Qoooo, Qvv, Qoo, A}) disk_free(r);
}

void r_D_CCSD(const char* Doo, const char* Dvv, const char* Dvo, const char* Roooo, const char* Pvooo, const char* Pvvoo,
              const char* Rvovo, const char* Pvvvo, const char* Rvvvv, const char* t, const char* T, const char* z,
              const char* Z, const char* A, const char* Qoooo, const char* Qvooo, const char* Qvvoo, const char* Qoo,
              const char* Qvo, const char* Qvv, int No, int Nv, int full, int accumulate) {
  timer(kTimerDensity, '0');
  timer(kTimerDensity, '-');
  const double e1 = accumulate != 0 ? 1.0 : 0.0, one = 1.0, two = 2.0;
  // The terms linear in the multipliers (and the reference-excitation terms).
  double s1 = 0.0, s2 = 0.0;
  rsd_dot_vo(z, t, &s1, 0, 0, 1, No, Nv);
  rsd_dot_vvoo(Z, T, &s2, 0, 0, 1, No, Nv);
  const double s = s1 + s2;
  double w = 2.0 * (1.0 - e1) - 2.0 * s;
  rsd_add_vo(Dvo, z, &two, 0, 0, 1, e1, No, Nv);
  rsd_add_vo(Dvo, t, &w, 0, 0, 1, 1.0, No, Nv);
  w = (1.0 - e1) - s;
  rsd_add_vvoo(Pvvoo, Z, &one, 0, 0, 1, e1, No, Nv, 1);
  rsd_add_vvoo(Pvvoo, T, &w, 0, 0, 1, 1.0, No, Nv, 1);
  if (full != 0) {
    rsd_XaiYaj(Doo, z, t, No, Nv, -2.0, e1);
    rsd_Xji(Doo, No);
    rsd_XaiYbi(Dvv, z, t, No, Nv, 2.0, e1);
    rsd_Xji(Dvv, Nv);
  } else {
    rsd_dvo(z, t, Doo, Dvv, No, Nv, 2.0, e1);
  }
  rsd_XaiYbj(Pvvoo, z, t, No, Nv, 1, 1.0, 1.0);
  rsd_XaiYbj(Pvvoo, t, z, No, Nv, 1, 1.0, 1.0);
  rsd_XaiYbj(Rvovo, z, t, No, Nv, -1, -0.5, e1);
  rsd_XaiYbj(Rvovo, t, z, No, Nv, -1, -0.5, 1.0);
  rsd_XabijYbj(Z, t, Dvo, No, Nv, -2, 2.0, 1.0);
  rsd_XabijYbj(T, z, Dvo, No, Nv, -2, 2.0, 1.0);
  rsd_XabijYci(Pvvvo, Z, t, No, Nv, 2.0, e1);
  rsd_XabijYci(Pvvvo, T, z, No, Nv, 2.0, 1.0);
  rsd_XabijYbk(Pvooo, Z, t, No, Nv, -2, -2.0, e1);
  rsd_XabijYbk(Pvooo, T, z, No, Nv, -2, -2.0, 1.0);
  if (full != 0) {
    rsd_XabikYabjk(Z, T, Doo, No, Nv, -2.0, 1.0);
    rsd_Xji(Doo, No);
    rsd_XacijYbcij(Z, T, Dvv, No, Nv, 2.0, 1.0);
    rsd_Xji(Dvv, Nv);
  } else {
    rsd_dvvoo(Z, T, Doo, Dvv, No, Nv, 2.0, 1.0);
  }
  rsd_XabklYabij(Roooo, Z, T, No, Nv, -2, 0.5, e1);
  rsd_XabklYabij(Roooo, T, Z, No, Nv, -2, 0.5, 1.0);
  if (Rvvvv != nullptr) {
    rsd_XabijYcdij(Rvvvv, T, Z, No, Nv, 0.5, e1);
    rsd_XabijYcdij(Rvvvv, Z, T, No, Nv, 0.5, 1.0);
  }
  rsd_XacikYcbkj(Rvovo, Z, T, No, Nv, -1, -1.0, 1.0, 1, 2);
  rsd_XacikYcbkj(Rvovo, T, Z, No, Nv, -1, -1.0, 1.0, 1, 2);
  rsd_XacikYcbkj(Rvovo, Z, T, No, Nv, -1, -1.0, 1.0, -1, -2);
  rsd_XacikYcbkj(Rvovo, T, Z, No, Nv, -1, -1.0, 1.0, -1, -2);
  rsd_XacikYcbkj(Pvvoo, Z, T, No, Nv, 1, 1.0, 1.0, 2, 2);
  rsd_XacikYcbkj(Pvvoo, T, Z, No, Nv, 1, 1.0, 1.0, 2, 2);

  // The quadratic and cubic terms through the work records.
  rsd_alloc(A, Nv, Nv, No, No, 1);
  rsd_alloc(Qoo, No, No, 0, 0, 1);
  rsd_alloc(Qvo, Nv, No, 0, 0, 1);
  rsd_alloc(Qvv, Nv, Nv, 0, 0, 1);
  rsd_alloc(Qoooo, No, No, No, No, 1);
  rsd_alloc(Qvooo, Nv, No, No, No, 1);
  rsd_alloc(Qvvoo, Nv, Nv, No, No, 1);
  double q = 0.0;
  rsd_add_vvoo(A, T, &one, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_XaiYbj(A, t, t, No, Nv, 1, -1.0 / 3.0, 1.0);
  sd::cc_pair_terms(Pvvoo, A, z, t, Qvvoo, Qvo, Qvv, Qoo, No, Nv);
  sd::cc_singles_terms(Dvo, Pvooo, Pvvvo, A, Z, t, Qoooo, Qvooo, Qvvoo, Qoo, Qvo, Qvv, No, Nv);
  // The terms quadratic in T (those of CCD) into A.
  sd::cc_quadratic_terms(A, T, Z, T, 0.0, Qoooo, Qvvoo, Qoo, Qvv, No, Nv);
  // The terms with two singles.
  rsd_XaiYbjZabkl(Qoooo, Z, t, t, No, Nv, 0);
  rsd_Xilkl(Qoooo, Qoo, No, 1);
  rsd_Xii(Qoo, &q, No);
  rsd_XaiYbj(A, t, t, No, Nv, 1, -q, 1.0);
  rsd_XjiYaj(Qvo, Qoo, t, No, Nv, -1, 1.0, 0.0);
  rsd_XaiYbj(A, Qvo, t, No, Nv, 1, 2.0, 1.0);
  rsd_ZijklXakYbl(A, Qoooo, t, t, No, Nv, -2.0, 0);
  rsd_add_vvoo(Pvvoo, A, &one, 0, 0, 1, 1.0, No, Nv, 1);
  rsd_Xbaji(Pvvoo, No, Nv, 0);
  for (const char* r : {Qvvoo, Qvooo, Qoooo, Qvv, Qvo, Qoo, A}) disk_free(r);
  timer(kTimerDensity, '+');
  timer(kTimerDensity, 'r');
}

void r_D_4S(const char* Doo, const char* Dvv, const char* Pvooo, const char* Pvvvo, const char* T1, const char* T2,
            int No, int Nv, int full, int accumulate) {
  const double e = accumulate != 0 ? 1.0 : 0.0;
  if (full != 0) {
    rsd_XaiYaj(Doo, T1, T1, No, Nv, -2.0, e);
    rsd_XaiYbi(Dvv, T1, T1, No, Nv, 2.0, e);
  } else {
    rsd_dvo(T1, T1, Doo, Dvv, No, Nv, 2.0, e);
  }
  rsd_XabijYci(Pvvvo, T2, T1, No, Nv, 4.0, e);
  rsd_XabijYbk(Pvooo, T2, T1, No, Nv, -2, -4.0, e);
}

}  // namespace qv
