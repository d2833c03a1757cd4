// Particle-hole (ring) and molecular-orbital particle-particle terms of the
// closed-shell doubles residuals, and their density partners. Blocks of a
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
#pragma once

namespace qv {

void TRvvooc(const char* G, const char* T, const char* J, const char* K, int no, int nv);
void TPvvooc(const char* S, const char* T, const char* PJ, const char* PK, int no, int nv);
void TRvvvvc(const char* G, const char* T, const char* W, int no, int nv);
void TPvvvvc(const char* S, const char* T, const char* PW, int no, int nv);

}  // namespace qv
