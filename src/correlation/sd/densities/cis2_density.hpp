// The density blocks of closed-shell CIS(2) states: of one state, of the
// transition between two, and the one-particle transition blocks alone.
// States are numbered as r_E_CIS2 leaves them: reference coefficient U0[s],
// singles U1_s; their first-order doubles are rebuilt as r_HT_CIS2 builds
// them. One-particle blocks (master): Doo, Dvv, Dvo; two-particle blocks
// (sliced): Pvooo, Pvovo, Pvvoo, Pvvvo. F, L, K, M the vo Fock block and
// the vooo, vvoo, vvvo integrals. X1, X2 (vo) and T2a, T2b, W, Z, Y2 (vvoo)
// are scratch; Qoo, Qvv, Qvo are made and freed here. Collective.
#pragma once

namespace qv {

void r_D2_CIS2(const char* Doo, const char* Dvv, const char* Dvo, const char* Pvooo, const char* Pvovo,
               const char* Pvvoo, const char* Pvvvo, const char* eo, const char* ev, const char* F, const char* L,
               const char* K, const char* M, const char* Qoo, const char* Qvo, const char* Qvv, const char* X1,
               const char* X2, const char* T2a, const char* T2b, const char* W, const char* Z, const char* Y2,
               const char* U0, const char* U1, int No, int Nv, int s1, int s2);
// The state s: r_D2_CIS2 with s1 = s2 = s (X the scratch of both vectors,
// T2 of both doubles).
void r_D_CIS2(const char* Doo, const char* Dvv, const char* Dvo, const char* Pvooo, const char* Pvovo,
              const char* Pvvoo, const char* Pvvvo, const char* eo, const char* ev, const char* F, const char* L,
              const char* K, const char* M, const char* Qoo, const char* Qvo, const char* Qvv, const char* X,
              const char* T2, const char* W, const char* Z, const char* Y2, const char* U0, const char* U1, int No,
              int Nv, int s);
// Only the one-particle transition blocks of the pair.
void r_D1_CIS2(const char* Doo, const char* Dvv, const char* Dvo, const char* eo, const char* ev, const char* F,
               const char* L, const char* K, const char* M, const char* Qoo, const char* Qvo, const char* Qvv,
               const char* X1, const char* X2, const char* T2a, const char* T2b, const char* W, const char* Z,
               const char* Y2, const char* U0, const char* U1, int No, int Nv, int s1, int s2);

}  // namespace qv
