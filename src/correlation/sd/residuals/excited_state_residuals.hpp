// Closed-shell CCSD response products for the excited state: the Jacobian of
// the CCSD equations at fixed T1, T2 applied to a singles-doubles vector from
// the right or the left. Linear in the vector, no driver term; G1 vo on the
// master, G2 vvoo sliced and pair symmetrised; the old G is not read. Collective.
#pragma once

namespace qv {

// G2 = the doubles-singles block of H on U1 alone (F "ci.Fvo", Ro "ci.Rvooo",
// Rv "ci.Rvvvo"), pair symmetrised: the first-order doubles of a singles state.
void r_HT_CI21(const char* F, const char* Ro, const char* Rv, const char* U1, const char* G2, int No, int Nv);
// G = J U, orbital-energy diagonal included. Blocks as for r_HT_CCSD; V
// "ci.Rvvvv" or null (the caller then adds the ladder on U2 itself); Qo, Qv,
// Qvo, Q4, Q3, Q2 (oo, vv, vo, oooo, vooo, vvoo) and A (vvoo) scratch.
void r_HT_CCSDSD(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K,
                 const char* J, const char* Rv, const char* V, const char* T1, const char* T2, const char* U1,
                 const char* U2, const char* G1, const char* G2, const char* Qo, const char* Qv, const char* Qvo,
                 const char* Q4, const char* Q3, const char* Q2, const char* A, int No, int Nv);
// G = Z J, the left product on the same blocks and scratch.
void r_TH_CCSDSD(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K,
                 const char* J, const char* Rv, const char* V, const char* T1, const char* T2, const char* Z1,
                 const char* Z2, const char* G1, const char* G2, const char* Qo, const char* Qv, const char* Qvo,
                 const char* Q4, const char* Q3, const char* Q2, const char* A, int No, int Nv);

}  // namespace qv
