// Term groups of the closed-shell CCSD equations that recur with other
// operands: in the CCSD multiplier residual, the excited state's right and
// left products, the coupled-cluster densities and the excited state's
// multiplier source (S(X) = 2X - X~; layouts in excited_state_terms.cpp).
#pragma once

namespace qv::sd {

// The doubles terms quadratic in the pairs: Qvvoo from X and Y (0.5 X S(Y)
// - 0.5 X~ Y and its exchange partner), 2 Qvvoo S(W) and 2 Qvvoo W into R
// (e: R's old weight), the traces of Qvvoo with W and the oooo product
// X Y with W.
void cc_quadratic_terms(const char* R, const char* X, const char* Y, const char* W, double e, const char* Qoooo,
                        const char* Qvvoo, const char* Qoo, const char* Qvv, int No, int Nv);
// The same with the trace term (the scalar from X and Y times W) weighted c:
// c = 0 where that scalar is the energy's derivative along a trial vector,
// a term the excited-state Jacobian does not have.
void cc_quadratic_terms_traced(const char* R, const char* X, const char* Y, const char* W, double e, double c,
                               const char* Qoooo, const char* Qvvoo, const char* Qoo, const char* Qvv, int No,
                               int Nv);
// The singles terms with two singles x, y (pair != 0: both orders) through
// the oooo product with the pairs Z and the factor w through the pairs P,
// added to G1 (vo, master).
void cc_two_singles_terms(const char* G1, const char* Z, const char* x, const char* y, int pair, const char* w,
                          const char* P, const char* Qoooo, const char* Qvooo, const char* Qoo, const char* Qvo, int No,
                          int Nv);
// The left singles Z1 through the pair block A and the integrals K into G1
// and through T1 into G2 (e1, e2: their old weights).
void cc_left_singles_terms(const char* G1, double e1, const char* G2, double e2, const char* K, const char* A,
                           const char* Z1, const char* T1, const char* Qvo, const char* Qoo, const char* Qvv, int No,
                           int Nv);
// The same with the trace terms weighted: c1 on <K|A> Z1 into G1, c2 on
// <T1|Z1> K into G2.
void cc_left_singles_terms_traced(const char* G1, double e1, double c1, const char* G2, double e2, double c2,
                                  const char* K, const char* A, const char* Z1, const char* T1, const char* Qvo,
                                  const char* Qoo, const char* Qvv, int No, int Nv);
// The left doubles Z2 with the singles T1 through F and the one- and
// three-virtual integrals Ro, Rv, added to G2.
void cc_left_pair_singles_terms(const char* G2, const char* F, const char* Ro, const char* Rv, const char* Z2,
                                const char* T1, const char* Qoooo, const char* Qvooo, const char* Qvvoo,
                                const char* Qvo, const char* Qoo, const char* Qvv, int No, int Nv);
// The left doubles Z2 against the pair block A through F, the oooo product
// and the one- and three-virtual integrals Ro, Rv, added to G1.
void cc_left_pair_terms(const char* G1, const char* F, const char* Ro, const char* Rv, const char* Z2, const char* A,
                        const char* Qoooo, const char* Qvooo, const char* Qvvoo, const char* Qvo, const char* Qoo,
                        const char* Qvv, int No, int Nv);

}  // namespace qv::sd
