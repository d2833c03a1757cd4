// The CCSD excited state's Lagrangian <0|(1 + Z) e^-T H e^T|0> +
// <V|(J - w)|U> (J the CCSD Jacobian at the amplitudes t, T; <V|U> = 1 in
// the metric of the state's iteration) differentiated:
// - r_D_CCSDSD: the density of the second term, bilinear in the two
//   vectors: the CIS-like blocks of (u, v), the doubles pairs S(U), S(V)
//   and the terms through t and T, every pair in both orders;
// - r_Y_CCSDSD: its derivative with respect to t and T, the source of the
//   multipliers Z (J's second derivative contracted with V and U).
// J is the Jacobian of the connected CCSD equations: it lacks the terms
// (dEc.U) T the energy term of the amplitude equations would bring, so the
// source and density lack their derivatives too.
// S(X) = 2X - X~. Each line is one distributed kernel of the sd kernel
// library, in the order of the terms of the Lagrangian; pairs are
// symmetrised at the end.
//
// Tests: tests/decks/correlation/sd_gradient_differences.py (the CCSDSD state's
// gradient against central differences of its energy).
#include "correlation/sd/densities/ccsd_excited_density.hpp"

#include "correlation/sd/densities/cc_density_terms.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/residuals/excited_state_terms.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

const double kUnit = 1.0;

}  // namespace

void r_D_CCSDSD(const char* Doo, const char* Dvo, const char* Dvv, const char* Roooo, const char* Pvooo,
                const char* Pvvoo, const char* Rvovo, const char* Pvvvo, const char* Rvvvv, const char* t,
                const char* T, const char* u, const char* U, const char* v, const char* V, const char* A,
                const char* Qoooo, const char* Qvooo, const char* Qvvoo, const char* Qoo, const char* Qvo,
                const char* Qvv, int No, int Nv) {
  rsd_alloc(A, Nv, Nv, No, No, 1);
  rsd_alloc(Qoo, No, No, 0, 0, 1);
  rsd_alloc(Qvo, Nv, No, 0, 0, 1);
  rsd_alloc(Qvv, Nv, Nv, 0, 0, 1);
  rsd_alloc(Qoooo, No, No, No, No, 1);
  rsd_alloc(Qvooo, Nv, No, No, No, 1);
  rsd_alloc(Qvvoo, Nv, Nv, No, No, 1);
  // The blocks linear in each vector, every record started here.
  rsd_XaiYaj(Doo, v, u, No, Nv, -1.0, 0.0);
  rsd_XaiYaj(Doo, u, v, No, Nv, -1.0, 1.0);
  rsd_XaiYbi(Dvv, v, u, No, Nv, 1.0, 0.0);
  rsd_XaiYbi(Dvv, u, v, No, Nv, 1.0, 1.0);
  rsd_XaiYbj(Pvvoo, v, u, No, Nv, 1, 1.0, 0.0);
  rsd_XaiYbj(Pvvoo, u, v, No, Nv, 1, 1.0, 1.0);
  rsd_XaiYbj(Rvovo, v, u, No, Nv, -1, -0.5, 0.0);
  rsd_XaiYbj(Rvovo, u, v, No, Nv, -1, -0.5, 1.0);
  rsd_XabijYbj(V, u, Dvo, No, Nv, -2, 2.0, 0.0);
  rsd_XabijYbj(U, v, Dvo, No, Nv, -2, 2.0, 1.0);
  rsd_XabijYci(Pvvvo, V, u, No, Nv, 2.0, 0.0);
  rsd_XabijYci(Pvvvo, U, v, No, Nv, 2.0, 1.0);
  rsd_XabijYbk(Pvooo, V, u, No, Nv, -2, -2.0, 0.0);
  rsd_XabijYbk(Pvooo, U, v, No, Nv, -2, -2.0, 1.0);
  rsd_XabikYabjk(V, U, Doo, No, Nv, -1.0, 1.0);
  rsd_XabikYabjk(U, V, Doo, No, Nv, -1.0, 1.0);
  rsd_XacijYbcij(V, U, Dvv, No, Nv, 1.0, 1.0);
  rsd_XacijYbcij(U, V, Dvv, No, Nv, 1.0, 1.0);
  rsd_XabklYabij(Roooo, V, U, No, Nv, -2, 0.5, 0.0);
  rsd_XabklYabij(Roooo, U, V, No, Nv, -2, 0.5, 1.0);
  if (Rvvvv != nullptr) {
    rsd_XabijYcdij(Rvvvv, U, V, No, Nv, 0.5, 0.0);
    rsd_XabijYcdij(Rvvvv, V, U, No, Nv, 0.5, 1.0);
  }
  rsd_XacikYcbkj(Rvovo, V, U, No, Nv, -1, -1.0, 1.0, 1, 2);
  rsd_XacikYcbkj(Rvovo, U, V, No, Nv, -1, -1.0, 1.0, 1, 2);
  rsd_XacikYcbkj(Rvovo, V, U, No, Nv, -1, -1.0, 1.0, -1, -2);
  rsd_XacikYcbkj(Rvovo, U, V, No, Nv, -1, -1.0, 1.0, -1, -2);
  rsd_XacikYcbkj(Pvvoo, V, U, No, Nv, 1, 1.0, 1.0, 2, 2);
  rsd_XacikYcbkj(Pvvoo, U, V, No, Nv, 1, 1.0, 1.0, 2, 2);

  // The Fock part of -(dEc.u) <v|(t, T)>.
  double vt[2] = {0.0, 0.0};
  rsd_dot_vo(v, t, &vt[0], 0, 0, 1, No, Nv);
  rsd_dot_vvoo(V, T, &vt[1], 0, 0, 1, No, Nv);
  const double fu = -2.0 * (vt[0] + vt[1]);
  rsd_add_vo(Dvo, u, &fu, 0, 0, 1, 1.0, No, Nv);
  // The terms through the amplitudes: A = T - 2 t t in the singles parts.
  rsd_add_vvoo(A, T, &kUnit, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_XaiYbj(A, t, t, No, Nv, 1, -1.0, 1.0);
  sd::cc_pair_terms(Pvvoo, A, v, u, Qvvoo, Qvo, Qvv, Qoo, No, Nv);
  sd::cc_pair_terms_traced(Pvvoo, U, v, t, 0.0, Qvvoo, Qvo, Qvv, Qoo, No, Nv);
  sd::cc_singles_terms(Dvo, Pvooo, Pvvvo, A, V, u, Qoooo, Qvooo, Qvvoo, Qoo, Qvo, Qvv, No, Nv);
  sd::cc_singles_terms(Dvo, Pvooo, Pvvvo, U, V, t, Qoooo, Qvooo, Qvvoo, Qoo, Qvo, Qvv, No, Nv);
  // The doubles quadratic terms, A now their accumulator.
  sd::cc_quadratic_terms_traced(A, T, V, U, 0.0, 0.0, Qoooo, Qvvoo, Qoo, Qvv, No, Nv);
  sd::cc_quadratic_terms(A, U, V, T, 1.0, Qoooo, Qvvoo, Qoo, Qvv, No, Nv);
  // The terms with two singles.
  double q = 0.0;
  rsd_XaiYbjZabkl(Qoooo, V, t, t, No, Nv, 0);
  rsd_Xilkl(Qoooo, Qoo, No, 1);
  rsd_Xii(Qoo, &q, No);
  rsd_XaiYbj(A, t, u, No, Nv, 1, -2.0 * q, 1.0);
  rsd_XjiYaj(Qvo, Qoo, t, No, Nv, -1, 1.0, 0.0);
  rsd_XaiYbj(A, Qvo, u, No, Nv, 1, 2.0, 1.0);
  rsd_XjiYaj(Qvo, Qoo, u, No, Nv, -1, 1.0, 0.0);
  rsd_XaiYbj(A, Qvo, t, No, Nv, 1, 2.0, 1.0);
  rsd_ZijklXakYbl(A, Qoooo, t, u, No, Nv, -4.0, 0);
  rsd_XaiYbjZabkl(Qoooo, V, t, u, No, Nv, 1);
  rsd_Xilkl(Qoooo, Qoo, No, 1);
  rsd_Xii(Qoo, &q, No);
  rsd_XaiYbj(A, t, t, No, Nv, 1, -q, 1.0);
  rsd_XjiYaj(Qvo, Qoo, t, No, Nv, -1, 1.0, 0.0);
  rsd_XaiYbj(A, Qvo, t, No, Nv, 1, 2.0, 1.0);
  rsd_ZijklXakYbl(A, Qoooo, t, t, No, Nv, -2.0, 0);
  rsd_add_vvoo(Pvvoo, A, &kUnit, 0, 0, 1, 1.0, No, Nv, 1);
  rsd_Xbaji(Pvvoo, No, Nv, 0);
  for (const char* r : {Qvvoo, Qvooo, Qoooo, Qvv, Qvo, Qoo, A}) disk_free(r);
}

void r_Y_CCSDSD(const char* F, const char* Rvooo, const char* Rvvoo, const char* Rvvvo, const char* Yvo,
                const char* Yvvoo, const char* t, const char* u, const char* U, const char* v, const char* V,
                const char* Qoooo, const char* Qvooo, const char* Qvvoo, const char* Qoo, const char* Qvo,
                const char* Qvv, int No, int Nv) {
  rsd_alloc(Qoo, No, No, 0, 0, 1);
  rsd_alloc(Qvo, Nv, No, 0, 0, 1);
  rsd_alloc(Qvv, Nv, Nv, 0, 0, 1);
  rsd_alloc(Qoooo, No, No, No, No, 1);
  rsd_alloc(Qvooo, Nv, No, No, No, 1);
  rsd_alloc(Qvvoo, Nv, Nv, No, No, 1);
  // The sources through the integrals: the singles with the right doubles,
  // the doubles with the right singles.
  sd::cc_left_singles_terms_traced(Yvo, 0.0, 0.0, Yvvoo, 0.0, 1.0, Rvvoo, U, v, u, Qvo, Qoo, Qvv, No, Nv);
  // The singles source through V U.
  sd::cc_left_pair_terms(Yvo, F, Rvooo, Rvvvo, V, U, Qoooo, Qvooo, Qvvoo, Qvo, Qoo, Qvv, No, Nv);
  // The doubles source through V and the right singles.
  sd::cc_left_pair_singles_terms(Yvvoo, F, Rvooo, Rvvvo, V, u, Qoooo, Qvooo, Qvvoo, Qvo, Qoo, Qvv, No, Nv);
  rsd_Xbaji(Yvvoo, No, Nv, 0);
  rsd_XabijYbj(Yvvoo, t, Yvo, No, Nv, -2, -2.0, 1.0);
  // The Fock part of -(dEc.u) (v, V), the derivative of -(dEc.u) <v|(t, T)>.
  double fu = 0.0;
  rsd_dot_vo(u, F, &fu, 0, 0, 1, No, Nv);
  fu = -fu;
  rsd_add_vo(Yvo, v, &fu, 0, 0, 1, 1.0, No, Nv);
  rsd_add_vvoo(Yvvoo, V, &fu, 0, 0, 1, 1.0, No, Nv, 0);
  // The doubles source quadratic in the pairs.
  sd::cc_quadratic_terms_traced(Yvvoo, Rvvoo, U, V, 1.0, 0.0, Qoooo, Qvvoo, Qoo, Qvv, No, Nv);
  sd::cc_quadratic_terms(Yvvoo, V, U, Rvvoo, 1.0, Qoooo, Qvvoo, Qoo, Qvv, No, Nv);
  // The singles source with two singles.
  sd::cc_two_singles_terms(Yvo, V, t, t, 0, u, Rvvoo, Qoooo, Qvooo, Qoo, Qvo, No, Nv);
  sd::cc_two_singles_terms(Yvo, V, t, u, 1, t, Rvvoo, Qoooo, Qvooo, Qoo, Qvo, No, Nv);
  sd::cc_two_singles_terms(Yvo, Rvvoo, t, t, 0, u, V, Qoooo, Qvooo, Qoo, Qvo, No, Nv);
  sd::cc_two_singles_terms(Yvo, Rvvoo, t, u, 1, t, V, Qoooo, Qvooo, Qoo, Qvo, No, Nv);
  rsd_Xbaji(Yvvoo, No, Nv, 0);
  for (const char* r : {Qvvoo, Qvooo, Qoooo, Qvv, Qvo, Qoo}) disk_free(r);
}

}  // namespace qv
