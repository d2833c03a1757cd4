// Particle-hole (ring) and molecular-orbital particle-particle terms of the
// doubles residuals, and their density partners. Blocks of a
// doubles record: T[l;i] the nv x nv matrix T(a, b, l; i); J[l;k](a, c) =
// (ac|lk) ("Rvvoopq"), K[l;k](a, c) = (al|ck) ("Rvovopq"), W[e] the
// nv^2 x nv matrix (cb|de) at c + nv d, column b ("Rvvvvpq").
//   TRvvooc  X[l;i] = sum_k (-T[k;i] J[l;k] - J[l;k] T[k;i] + K[l;k] (2 T[k;i] - T[k;i]^T));
//            G[l;i] += X[l;i], G[i;l] += X[l;i]^T
//   TPvvooc  the derivatives of sum S'.X by J and K, S' = 2 (2S - S^T), added to PJ, PK;
//            PJ blocks symmetrised at the end
//   TRvvvvc  G(c, d, k; i) += sum_be (cb|de) T(b, e, k; i)
//   TPvvvvc  PW(c, d, b; e) = 1/2 sum_ki (S'(c, d, k; i) T(b, e, k; i) + S'(b, d, k; i) T(c, e, k; i)),
//            S' = 2S - S^T
//   TRvvoou  the unrestricted ring term of the group of outer spin s (o the other spin):
//            G_ss[l;i] += Y - Y^T with Y = -sum_k (R_ss[l;k] T_ss[k;i] + R_ss[i;k] T_ss[l;k])
//                         + sum_m (V_os[m;l]^T T_os[m;i] + T_os[m;l]^T V_os[m;i]),
//            G_os[l;i] += sum_k over o (-R_oo[l;k] T_os[k;i] - T_os[k;i] R_so[l;k] + T_oo[l;k] V_os[k;i])
//                         + sum_k over s (-T_os[l;k] R_ss[i;k]^T - R_os[i;k]^T T_os[l;k] + V_os[l;k] T_ss[k;i]);
//            R_ss (ab|ji) - (aj|bi) of spin s, R_os (ab|ji) with a, b of spin o, R_so the mirror
//            case, V_os (aj|bi) with a, j of spin o (doubles_integrals.hpp)
//   TRvvoouI the same for the three records pp, qq, pq (beta outer) in one call: the alpha
//            same-spin terms take the beta rings from the beta-outer T_pq, V_pq slices
#pragma once

namespace qv {

void TRvvooc(const char* G, const char* T, const char* J, const char* K, int no, int nv);
void TPvvooc(const char* S, const char* T, const char* PJ, const char* PK, int no, int nv);
void TRvvoou(const char* G_ss, const char* G_os, const char* T_oo, const char* T_ss, const char* T_os,
             const char* R_oo, const char* R_ss, const char* R_os, const char* R_so, const char* V_os, int no_o,
             int no_s, int nv_o, int nv_s);
void TRvvoouI(const char* G_pp, const char* G_qq, const char* G_pq, const char* T_pp, const char* T_qq,
              const char* T_pq, const char* R_pp, const char* R_qq, const char* R_pq, const char* R_qp,
              const char* V_pq, int noa, int nob, int nva, int nvb);
void TRvvvvc(const char* G, const char* T, const char* W, int no, int nv);
void TPvvvvc(const char* S, const char* T, const char* PW, int no, int nv);

}  // namespace qv
