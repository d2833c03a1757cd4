// Term groups of the closed-shell coupled-cluster densities, each a fixed
// sequence of distributed kernels of the sd kernel library (S(X) = 2X - X~):
// the singles-pair terms and the singles-doubles terms into Dvo, Pvooo,
// Pvvvo. r_D_CCD and r_D_CCSD call
// them with the amplitudes and multipliers, r_D_CCSDSD and r_Y_CCSDSD with
// the excited state's vectors in their places.
//
// Tests: tests/decks/correlation/sd_gradient_differences.py (the CCD, CCSD and CCSDSD
// gradients against central differences of the energy).
#include "correlation/sd/densities/cc_density_terms.hpp"

#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/vector_ops.hpp"

namespace qv::sd {

namespace {

const double kUnit = 1.0;

}  // namespace

void cc_pair_terms(const char* P, const char* X, const char* y, const char* w, const char* Qvvoo, const char* Qvo,
                   const char* Qvv, const char* Qoo, int No, int Nv) {
  cc_pair_terms_traced(P, X, y, w, 1.0, Qvvoo, Qvo, Qvv, Qoo, No, Nv);
}

void cc_pair_terms_traced(const char* P, const char* X, const char* y, const char* w, double c, const char* Qvvoo,
                          const char* Qvo, const char* Qvv, const char* Qoo, int No, int Nv) {
  double q = 0.0;
  rsd_XabijYbj(X, y, Qvo, No, Nv, -2, 1.0, 0.0);
  rsd_XaiYbi(Qvv, y, w, No, Nv, 1.0, 0.0);
  rsd_XaiYaj(Qoo, y, w, No, Nv, 1.0, 0.0);
  rsd_Xii(Qoo, &q, No);
  const double q2 = 2.0 * c * q;
  rsd_add_vvoo(Qvvoo, X, &q2, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_XaiYbj(Qvvoo, Qvo, w, No, Nv, 1, 1.0, 1.0);
  rsd_XcbijYca(Qvvoo, X, Qvv, No, Nv, 1, -2.0, 1.0);
  rsd_XabkjYki(Qvvoo, X, Qoo, No, Nv, 1, -2.0, 1.0);
  rsd_add_vvoo(P, Qvvoo, &kUnit, 0, 0, 1, 1.0, No, Nv, 1);
}

void cc_singles_terms(const char* Dvo, const char* Pvooo, const char* Pvvvo, const char* X, const char* V,
                      const char* w, const char* Qoooo, const char* Qvooo, const char* Qvvoo, const char* Qoo,
                      const char* Qvo, const char* Qvv, int No, int Nv) {
  double q = 0.0;
  rsd_XabijYbj(V, w, Qvo, No, Nv, -2, 1.0, 0.0);
  rsd_XacijYbcij(X, V, Qvv, No, Nv, 2.0, 0.0);
  rsd_XabikYabjk(X, V, Qoo, No, Nv, 2.0, 0.0);
  rsd_Xii(Qoo, &q, No);
  rsd_add_vo(Dvo, w, &q, 0, 0, 1, 1.0, No, Nv);
  rsd_XbaYbi(Dvo, Qvv, w, No, Nv, -1, -1.0);
  rsd_XjiYaj(Dvo, Qoo, w, No, Nv, -1, -1.0, 1.0);
  rsd_XabijYbj(X, Qvo, Dvo, No, Nv, -2, 2.0, 1.0);
  rsd_XajYik(Pvooo, w, Qoo, No, Nv, -1, -2.0, 1);
  rsd_XajYik(Pvooo, w, Qoo, No, Nv, -1, 1.0, -1);
  rsd_XabklYabij(Qoooo, V, X, No, Nv, 1, 2.0, 0.0);
  rsd_XabijYbk(Qvooo, V, w, No, Nv, 1, 1.0, 0.0);
  rsd_Xajij(Qvooo, Qvo, No, Nv);
  rsd_XacikYcbkj(Qvvoo, X, V, No, Nv, 1, 1.0, 0.0, 1, 2);
  rsd_XacikYcbkj(Qvvoo, X, V, No, Nv, 1, -1.0, 1.0, -1, 1);
  rsd_Xaibi(Qvvoo, Qvv, No, Nv, -1, 1.0, 0.0);
  rsd_XabkiYbj(Pvooo, Qvvoo, w, No, Nv, 2.0);
  rsd_XabjiYbk(Pvooo, Qvvoo, w, No, Nv, -4.0);
  rsd_XbcijYaj(Pvvvo, Qvvoo, w, No, Nv, 1, 4.0, 1.0);
  rsd_XbcijYaj(Pvvvo, Qvvoo, w, No, Nv, -1, -2.0, 1.0);
  rsd_XacikYcbkj(Qvvoo, X, V, No, Nv, 1, 1.0, 0.0, -1, -1);
  rsd_Xaibi(Qvvoo, Qvv, No, Nv, -1, 2.0, 1.0);
  rsd_XabkiYbj(Pvooo, Qvvoo, w, No, Nv, 4.0);
  rsd_XabjiYbk(Pvooo, Qvvoo, w, No, Nv, -2.0);
  rsd_XbcijYaj(Pvvvo, Qvvoo, w, No, Nv, 1, 2.0, 1.0);
  rsd_XbcijYaj(Pvvvo, Qvvoo, w, No, Nv, -1, -4.0, 1.0);
  rsd_XacYbi(Pvvvo, Qvv, w, No, Nv, -1, 2.0, 1);
  rsd_XacYbi(Pvvvo, Qvv, w, No, Nv, -1, -1.0, -1);
  rsd_XabijYci(Pvvvo, X, Qvo, No, Nv, 2.0, 1.0);
  rsd_XabjkYcijk(Pvvvo, X, Qvooo, No, Nv, -2.0);
  rsd_XabijYbk(Pvooo, X, Qvo, No, Nv, -2, -2.0, 1.0);
  rsd_XlijkYal(Pvooo, Qoooo, w, No, Nv, 1.0);
}

}  // namespace qv::sd
