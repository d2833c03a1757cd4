// Term groups of the closed-shell CCSD equations that recur with other
// operands, each a fixed sequence of distributed kernels of the sd kernel
// library: r_TH_CCSD, r_HT_CCSDSD and r_TH_CCSDSD call them with the
// amplitudes, trial vectors and integrals, the densities of CCD, CCSD and
// the CCSD excited state with the vectors in the places of the integrals.
//
// Tests: tests/correlation/sd/excited_state_residuals_test.cpp and
// residuals_test.cpp (the products and the multiplier residual), the
// gradients of tests/decks/correlation/sd_gradient_differences.py.
#include "correlation/sd/residuals/excited_state_terms.hpp"

#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/vector_ops.hpp"

namespace qv::sd {

// Builds intermediates in the caller's scratch blocks, contracts them into the doubles (R, G2) or
// singles (G1) result, then overwrites the same scratch for the next group, so the order of calls
// is part of the result. In calls that take an old weight, 0.0 starts a block afresh and 1.0 adds
// to it. The plain forms forward to the traced ones with trace weights of 1.0. No group pair
// symmetrises its doubles; r_TH_CCSD does that with rsd_Xbaji after the last contribution.
void cc_quadratic_terms(const char* R, const char* X, const char* Y, const char* W, double e, const char* Qoooo,
                        const char* Qvvoo, const char* Qoo, const char* Qvv, int No, int Nv) {
  cc_quadratic_terms_traced(R, X, Y, W, e, 1.0, Qoooo, Qvvoo, Qoo, Qvv, No, Nv);
}

// Forms two ring intermediates in turn in Qvvoo. Their traces accumulate in Qoo and Qvv with
// weights 1 and 2, and are contracted with W only once both rings are in.
void cc_quadratic_terms_traced(const char* R, const char* X, const char* Y, const char* W, double e, double c,
                               const char* Qoooo, const char* Qvvoo, const char* Qoo, const char* Qvv, int No,
                               int Nv) {
  double q = 0.0;
  rsd_XacikYcbkj(Qvvoo, X, Y, No, Nv, 1, 0.5, 0.0, 1, 2);
  rsd_XacikYcbkj(Qvvoo, X, Y, No, Nv, 1, -0.5, 1.0, -1, 1);
  // The old weight e acts here alone; later additions to R keep what is there, so this must stay
  // the first write to R. The ring's net factor is 0.5 * 2.0 = 1.
  rsd_XacikYcbkj(R, Qvvoo, W, No, Nv, 1, 2.0, e, 1, 2);
  // The traces of the first ring have to be taken before Qvvoo is overwritten by the second.
  rsd_Xaibi(Qvvoo, Qvv, No, Nv, -1, 1.0, 0.0);
  rsd_Xaiaj(Qvvoo, Qoo, No, Nv, -1, 1.0, 0.0);
  rsd_XacikYcbkj(Qvvoo, X, Y, No, Nv, 1, 0.5, 0.0, -1, -1);
  rsd_XacikYcbkj(R, Qvvoo, W, No, Nv, 1, 2.0, 1.0, 1, 1);
  rsd_XacikYcbkj(R, Qvvoo, W, No, Nv, -1, 2.0, 1.0, 1, -1);
  rsd_Xaibi(Qvvoo, Qvv, No, Nv, -1, 2.0, 1.0);
  rsd_Xaiaj(Qvvoo, Qoo, No, Nv, -1, 2.0, 1.0);
  rsd_Xii(Qoo, &q, No);
  q *= c;
  // Can be skipped at c = 0 because R's old weight is 1.0 here, so the call would add nothing.
  if (c != 0.0) rsd_add_vvoo(R, W, &q, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_XcbijYca(R, W, Qvv, No, Nv, 1, -2.0, 1.0);
  rsd_XabkjYki(R, W, Qoo, No, Nv, 1, -2.0, 1.0);
  rsd_XabklYabij(Qoooo, X, Y, No, Nv, 1, 1.0, 0.0);
  rsd_XijklYabkl(R, Qoooo, W, No, Nv);
}

// Z enters only through the oooo product and P only through its contractions with the one-index
// factors. r_TH_CCSD therefore calls this twice with K and Z2 exchanged to get both placements.
void cc_two_singles_terms(const char* G1, const char* Z, const char* x, const char* y, int pair, const char* w,
                          const char* P, const char* Qoooo, const char* Qvooo, const char* Qoo, const char* Qvo, int No,
                          int Nv) {
  double q = 0.0;
  rsd_XaiYbjZabkl(Qoooo, Z, x, y, No, Nv, pair);
  rsd_Xilkl(Qoooo, Qoo, No, 1);
  rsd_XjiYaj(Qvo, Qoo, w, No, Nv, -1, -2.0, 0.0);
  rsd_Xii(Qoo, &q, No);
  const double q2 = 2.0 * q;
  // Qvo now holds 2 tr(Qoo) w - 2 w Qoo, which the next call takes through S(P) with weight -1.
  rsd_add_vo(Qvo, w, &q2, 0, 0, 1, 1.0, No, Nv);
  rsd_XabijYbj(P, Qvo, G1, No, Nv, -2, -1.0, 1.0);
  // Qvo is reused for -2 S(P) w; with the -1.0 of the next call, the Qoo term enters G1 with +2.
  rsd_XabijYbj(P, w, Qvo, No, Nv, -2, -2.0, 0.0);
  rsd_XjiYaj(G1, Qoo, Qvo, No, Nv, 1, -1.0, 1.0);
  rsd_XabijYbk(Qvooo, P, w, No, Nv, -2, 1.0, 0.0);
  rsd_XajklYklij(Qvooo, Qoooo, G1, No, Nv, -2.0);
}

void cc_left_singles_terms(const char* G1, double e1, const char* G2, double e2, const char* K, const char* A,
                           const char* Z1, const char* T1, const char* Qvo, const char* Qoo, const char* Qvv, int No,
                           int Nv) {
  cc_left_singles_terms_traced(G1, e1, 1.0, G2, e2, 1.0, K, A, Z1, T1, Qvo, Qoo, Qvv, No, Nv);
}

// Runs in two halves on the same scratch: first the traces of K with A act on Z1 for G1, then Qvo,
// Qoo and Qvv are rebuilt from T1 for G2.
void cc_left_singles_terms_traced(const char* G1, double e1, double c1, const char* G2, double e2, double c2,
                                  const char* K, const char* A, const char* Z1, const char* T1, const char* Qvo,
                                  const char* Qoo, const char* Qvv, int No, int Nv) {
  double q = 0.0;
  rsd_XabijYbj(A, Z1, Qvo, No, Nv, -2, 1.0, 0.0);
  rsd_XabikYabjk(K, A, Qoo, No, Nv, 1.0, 0.0);
  rsd_XacijYbcij(K, A, Qvv, No, Nv, 1.0, 0.0);
  rsd_Xii(Qoo, &q, No);
  q *= c1;
  // Must run even when c1 = 0, since it is also the step that applies e1 to the old G1.
  rsd_add_vo(G1, Z1, &q, 0, 0, 1, e1, No, Nv);
  rsd_XbaYbi(G1, Qvv, Z1, No, Nv, -1, -1.0);
  rsd_XjiYaj(G1, Qoo, Z1, No, Nv, -1, -1.0, 1.0);
  rsd_XabijYbj(K, Qvo, G1, No, Nv, -2, 1.0, 1.0);
  // From here Qvo is S(K) T1 instead of S(A) Z1, so the G1 terms above must be finished.
  rsd_XabijYbj(K, T1, Qvo, No, Nv, -2, 1.0, 0.0);
  rsd_XaiYaj(Qoo, T1, Z1, No, Nv, 1.0, 0.0);
  rsd_XaiYbi(Qvv, T1, Z1, No, Nv, 1.0, 0.0);
  rsd_Xii(Qoo, &q, No);
  const double q2 = 2.0 * c2 * q;
  // Applies e2 and so cannot be skipped at c2 = 0. With e2 = 0.0, as r_TH_CCSD passes for its
  // block B, this call gives G2 its first contents: for <T1|Z1> = 0.1 and c2 = 1, 0.2 K.
  rsd_add_vvoo(G2, K, &q2, 0, 0, 1, e2, No, Nv, 0);
  rsd_XaiYbj(G2, Z1, Qvo, No, Nv, 1, 1.0, 1.0);
  rsd_XcbijYca(G2, K, Qvv, No, Nv, 1, -2.0, 1.0);
  rsd_XabkjYki(G2, K, Qoo, No, Nv, 1, -2.0, 1.0);
}

// Takes the Fock terms first, then the contractions of Z2 with T1 held in Qvooo and Qvo, and last
// the integrals dressed with T1 acting on Z2. Qoo and Qvv are refilled between these stages.
void cc_left_pair_singles_terms(const char* G2, const char* F, const char* Ro, const char* Rv, const char* Z2,
                                const char* T1, const char* Qoooo, const char* Qvooo, const char* Qvvoo,
                                const char* Qvo, const char* Qoo, const char* Qvv, int No, int Nv) {
  double q = 0.0;
  rsd_XabijYbk(Qvooo, Z2, T1, No, Nv, 1, 1.0, 0.0);
  rsd_Xajij(Qvooo, Qvo, No, Nv);
  rsd_XaiYaj(Qoo, T1, F, No, Nv, 1.0, 0.0);
  rsd_XaiYbi(Qvv, T1, F, No, Nv, 1.0, 0.0);
  rsd_Xii(Qoo, &q, No);
  const double q2 = 2.0 * q;
  rsd_add_vvoo(G2, Z2, &q2, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_XaiYbj(G2, F, Qvo, No, Nv, 1, 1.0, 1.0);
  rsd_XcbijYca(G2, Z2, Qvv, No, Nv, 1, -2.0, 1.0);
  rsd_XabkjYki(G2, Z2, Qoo, No, Nv, 1, -2.0, 1.0);
  rsd_XakijYbk(G2, Ro, Qvo, No, Nv, -2.0);
  rsd_XabcjYci(G2, Rv, Qvo, No, Nv, 2.0);
  // Four index pairings of the same two blocks, weighted -4, 2, 2 and 2. Qvooo has to keep the
  // product of Z2 and T1 until the Rv call after them.
  rsd_XalikYbkjl(G2, Ro, Qvooo, No, Nv, 1, -4.0, 1, 1);
  rsd_XalikYbkjl(G2, Ro, Qvooo, No, Nv, -1, 2.0, 1, 1);
  rsd_XalikYbkjl(G2, Ro, Qvooo, No, Nv, 1, 2.0, -1, 1);
  rsd_XalikYbkjl(G2, Ro, Qvooo, No, Nv, -1, 2.0, -1, -1);
  rsd_XabckYckij(G2, Rv, Qvooo, No, Nv, -2.0);
  rsd_XajklYai(Qoooo, Ro, T1, No, Nv, 1.0);
  // Replaces the product of T1 and F in Qoo, whose last use was the Fock term above.
  rsd_Xilkl(Qoooo, Qoo, No, -1);
  rsd_XklijYabkl(G2, Qoooo, Z2, No, Nv, 2.0);
  rsd_XabkjYki(G2, Z2, Qoo, No, Nv, 1, -2.0, 1.0);
  rsd_XcbajYci(Qvvoo, Rv, T1, No, Nv, 1);
  // Starts Qvv afresh with weight -1; the second contraction of Rv with T1 adds its trace with +2
  // before Qvv is applied to Z2.
  rsd_Xaibi(Qvvoo, Qvv, No, Nv, -1, -1.0, 0.0);
  rsd_XcakiYcbkj(G2, Qvvoo, Z2, No, Nv, 1, 2.0, 1.0, 1, 2);
  rsd_XcbajYci(Qvvoo, Rv, T1, No, Nv, -1);
  rsd_Xaibi(Qvvoo, Qvv, No, Nv, 1, 2.0, 1.0);
  rsd_XcbijYca(G2, Z2, Qvv, No, Nv, -1, 2.0, 1.0);
  rsd_XcakiYcbkj(G2, Qvvoo, Z2, No, Nv, 1, -2.0, 1.0, -1, 1);
  rsd_XcakiYcbkj(G2, Qvvoo, Z2, No, Nv, -1, -2.0, 1.0, -1, -1);
}

// r_TH_CCSD writes out this same sequence itself, with the rings split into a T2 part and a T1 T1
// part, so a changed weight here has to be matched there.
void cc_left_pair_terms(const char* G1, const char* F, const char* Ro, const char* Rv, const char* Z2, const char* A,
                        const char* Qoooo, const char* Qvooo, const char* Qvvoo, const char* Qvo, const char* Qoo,
                        const char* Qvv, int No, int Nv) {
  double q = 0.0;
  // Stored with factor 2 and read much later with 0.5, a net 1; Qoooo must stay untouched in
  // between.
  rsd_XabklYabij(Qoooo, Z2, A, No, Nv, 1, 2.0, 0.0);
  rsd_XacikYcbkj(Qvvoo, Z2, A, No, Nv, 1, 1.0, 0.0, 1, 2);
  rsd_XacikYcbkj(Qvvoo, Z2, A, No, Nv, 1, -1.0, 1.0, -1, 1);
  rsd_Xaiaj(Qvvoo, Qoo, No, Nv, 1, 1.0, 0.0);
  rsd_Xaibi(Qvvoo, Qvv, No, Nv, 1, 1.0, 0.0);
  rsd_XabijYbj(Qvvoo, F, G1, No, Nv, 1, 2.0, 1.0);
  rsd_XabcjYcbij(Rv, Qvvoo, G1, No, Nv, 1, 1.0);
  rsd_XbjikYabjk(Ro, Qvvoo, G1, No, Nv, 1.0);
  rsd_XbjkiYabjk(Ro, Qvvoo, G1, No, Nv, -2.0);
  // The first ring has given its traces and its G1 terms by now, so its block can be overwritten.
  rsd_XacikYcbkj(Qvvoo, Z2, A, No, Nv, 1, 1.0, 0.0, -1, -1);
  rsd_Xaiaj(Qvvoo, Qoo, No, Nv, 1, 2.0, 1.0);
  rsd_Xaibi(Qvvoo, Qvv, No, Nv, 1, 2.0, 1.0);
  rsd_Xii(Qoo, &q, No);
  // The rings here carry weights of 1 and not the 0.5 of cc_quadratic_terms, so their traces are
  // halved on use: q = 0.08 gives h = 0.04.
  const double h = 0.5 * q;
  rsd_add_vo(G1, F, &h, 0, 0, 1, 1.0, No, Nv);
  rsd_XbaYbi(G1, Qvv, F, No, Nv, -1, -0.5);
  rsd_XjiYaj(G1, Qoo, F, No, Nv, -1, -0.5, 1.0);
  rsd_XabijYbj(Qvvoo, F, G1, No, Nv, 1, 1.0, 1.0);
  rsd_XabcjYcbij(Rv, Qvvoo, G1, No, Nv, -1, -1.0);
  rsd_XbjikYabjk(Ro, Qvvoo, G1, No, Nv, 2.0);
  rsd_XbjkiYabjk(Ro, Qvvoo, G1, No, Nv, -1.0);
  rsd_XbaciYcb(Rv, Qvv, G1, No, Nv, 0.5);
  rsd_XajikYjk(Ro, Qoo, G1, No, Nv, -0.5);
  rsd_XajklYijkl(Ro, Qoooo, G1, No, Nv, 0.5);
  rsd_XbcakYbcij(Qvooo, Rv, A, No, Nv, 2.0);
  rsd_Xajij(Qvooo, Qvo, No, Nv);
  rsd_XabijYbj(Z2, Qvo, G1, No, Nv, -2, 0.5, 1.0);
  rsd_XbijkYbajk(Qvooo, Z2, G1, No, Nv, -0.5, 1.0);
  // Overwrites the trace of Qvooo, already used above. The 2.0 here and the -0.5 below give this
  // Ro term a net weight of -1.
  rsd_XbijkYbajk(Ro, A, Qvo, No, Nv, 2.0, 0.0);
  rsd_XabijYbj(Z2, Qvo, G1, No, Nv, -2, -0.5, 1.0);
}

}  // namespace qv::sd
