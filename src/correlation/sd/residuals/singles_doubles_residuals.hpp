// Closed-shell singles-doubles residuals (G1 vo on the master, G2 vvoo
// sliced) without the energy term; G2 pair symmetrised. Collective.
#pragma once

namespace qv {

// CISD: G1 = c0 F + d T1 + singles terms, G2 = c0 K + D T2 + doubles terms.
// F "ci.Fvo", W "ci.Roooo", Ro "ci.Rvooo", K "ci.Rvvoo", J "ci.Rvovo",
// Rv "ci.Rvvvo", V "ci.Rvvvv" or null (the caller adds the ladder itself).
void r_HT_CISD(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K, double c0,
               const char* J, const char* Rv, const char* V, const char* T1, const char* T2, const char* G1,
               const char* G2, int No, int Nv);
// CCSD: the CISD terms plus every term of higher order in T1 and T2; Qo, Qv,
// Qvo, Q4, Q3, Q2 (oo, vv, vo, oooo, vooo, vvoo) and A (vvoo) scratch, and
// two vvoo records of its own while it runs ("ci.RT1vvoo", "ci.RT2vvoo").
void r_HT_CCSD(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K,
               const char* J, const char* Rv, const char* V, const char* T1, const char* T2, const char* G1,
               const char* G2, const char* Qo, const char* Qv, const char* Qvo, const char* Q4, const char* Q3,
               const char* Q2, const char* A, int No, int Nv);
// The CCSD multiplier residual at converged T1, T2 for multipliers Z1, Z2:
// G1, G2 hold the right-hand side on entry (F, K for the energy) and leave
// with (1 - <Z|T>) F, K (when they held F, K) + Z A(T) (the transposed
// Jacobian), G2 pair symmetrised; B (vvoo) further scratch, and two vvoo
// records of its own while it runs ("ci.ZT1vvoo", "ci.ZT2vvoo").
void r_TH_CCSD(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K,
               const char* J, const char* Rv, const char* V, const char* T1, const char* T2, const char* Z1,
               const char* Z2, const char* G1, const char* G2, const char* Qo, const char* Qv, const char* Qvo,
               const char* Q4, const char* Q3, const char* Q2, const char* A, const char* B, int No, int Nv);

// The multiplier residual's intermediates of the amplitudes and integrals
// alone, the same at every iteration: P1 = the H22 ring (mode 2) of K and T2
// over 2, P2 = the ring (-1, -1) of K and T2 over 2 (vvoo), P4 = sum_ab
// K_abkl T2_abij (oooo), Po and Pv the traces of P1 and P2 as the residual
// combines them, then K added to P1 and -J~ (J_baij) to P2 so that each
// carries its linear ring on Z2 too; P3 = 2 sum_bc Rv_bcak A_bcij (vooo) with A = T2 - 1/3 T1 T1, its
// trace Pvo1 and Pvo2 = 2 sum_bjk Ro_bijk A_bajk (vo). A is work (written).
struct CcsdLeftFixed {
  const char *P1, *P2, *P4, *Po, *Pv, *P3, *Pvo1, *Pvo2;
};
void r_TH_CCSD_fixed(const char* K, const char* J, const char* Ro, const char* Rv, const char* T1, const char* T2,
                     const char* A, const CcsdLeftFixed& f, int No, int Nv);
// r_TH_CCSD with those intermediates formed once (fixed not null): the
// same operations on the same values, so the same bits.
void r_TH_CCSD(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K,
               const char* J, const char* Rv, const char* V, const char* T1, const char* T2, const char* Z1,
               const char* Z2, const char* G1, const char* G2, const char* Qo, const char* Qv, const char* Qvo,
               const char* Q4, const char* Q3, const char* Q2, const char* A, const char* B, int No, int Nv,
               const CcsdLeftFixed* fixed);

}  // namespace qv
