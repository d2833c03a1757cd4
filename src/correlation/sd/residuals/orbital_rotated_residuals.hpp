// Residuals of the orbital-rotated doubles methods: the singles equation of
// a doubles-only wave function (T1 = 0) as the orbital gradient, with the
// CCD doubles residual in non-canonical orbitals. Collective.
#pragma once

namespace qv {

// G1_ai = F_ai + sum_bj S(T)_abij F_bj - sum_bjk Ro_bijk S(T)_abjk
// + sum_bcj Rv_bcaj S(T)_bcij (S(X) = 2X - X~), and G2 the CCD residual
// with the Fock blocks fo, fv, pair symmetrised, no energy term. W, K, J,
// V the oooo, vvoo, vovo, vvvv integrals; Qo, Qv, Q4, Q2 scratch.
void r_HT_CC0D(const char* fo, const char* fv, const char* F, const char* W, const char* Ro, const char* K,
               const char* J, const char* Rv, const char* V, const char* T2, const char* G1, const char* G2,
               const char* Qo, const char* Qv, const char* Q4, const char* Q2, int No, int Nv);

// G1 as r_HT_CC0D's for the first-order doubles T2, and G2 = K + D T2
// (zero when T2 = -K/D), not pair symmetrised.
void r_HT_CC02(const char* eo, const char* ev, const char* F, const char* Ro, const char* K, const char* Rv,
               const char* T2, const char* G1, const char* G2, int No, int Nv);

}  // namespace qv
