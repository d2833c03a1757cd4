// Term groups shared by the closed-shell coupled-cluster densities and the
// CCSD excited state's density and source (layouts in cc_density_terms.cpp).
#pragma once

namespace qv::sd {

// The terms through the singles w and the vvoo block X contracted with the
// vector y: Qvo = S(X) y, Qvv = y w, Qoo = y w (traces q), Qvvoo = 2q X +
// (Qvo w + w Qvo) - 2 Qvv X - 2 X Qoo, then S(Qvvoo) added to P.
void cc_pair_terms(const char* P, const char* X, const char* y, const char* w, const char* Qvvoo, const char* Qvo,
                   const char* Qvv, const char* Qoo, int No, int Nv);
// The same with the trace term 2q X weighted c.
void cc_pair_terms_traced(const char* P, const char* X, const char* y, const char* w, double c, const char* Qvvoo,
                          const char* Qvo, const char* Qvv, const char* Qoo, int No, int Nv);
// The singles-doubles terms of the doubles V with the doubles X and the
// singles w, added to Dvo, Pvooo and Pvvvo.
void cc_singles_terms(const char* Dvo, const char* Pvooo, const char* Pvvvo, const char* X, const char* V,
                      const char* w, const char* Qoooo, const char* Qvooo, const char* Qvvoo, const char* Qoo,
                      const char* Qvo, const char* Qvv, int No, int Nv);

}  // namespace qv::sd
