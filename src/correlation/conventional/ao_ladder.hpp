// The particle-particle ladder term sum_cd (ac|bd) t(c, d, j; i) of the
// closed-shell and unrestricted doubles residuals, formed in the basis functions so that no
// four-virtual block is ever stored: each pair matrix becomes
// A_ji = C_v t C_v^T, batches of them are contracted with the stored
// integrals V by FK22I, and the results come back as C_v^T F C_v.
#pragma once

namespace qv {

// G(a, b, j; i) += sum_cd (ac|bd) T(c, d, j; i) for the pairs j <= i (the
// caller fills j > i with symvvooc). A: the per-process pair-matrix record
// (made and freed here); D, F: the master's batch records (likewise).
void TRnnnnc(const char* G, const char* T, const char* V, const char* C, const char* A, const char* D, const char* F,
             int nc, int no, int nv, int n);
// One unrestricted spin case: G(a, b, j; i) += sum_cd (ac|bd) T(c, d, j; i)
// with a, c, j of the inner spin (coefficients C_in) and b, d, i of the outer
// (C_out), for j < i when same is 1 and every j otherwise; then the mirror
// G2(b, a, i; j) = G(a, b, j; i) is written (G2 = G for a same-spin case).
void TRnnnnu(const char* G, const char* G2, const char* T, const char* V, const char* C_in, const char* C_out,
             const char* A, const char* D, const char* F, int nc, int no_in, int no_out, int nv_in, int nv_out, int n,
             int same);
// The ladder's share of the orbital Lagrangian: with F_ji = FK22I(C_v T_ji
// C_v^T) and P = 2S - S^T per pair (doubled for j < i, pairs j <= i),
// Y(mu, a) += sum_b (F C_v)(mu, b) P(a, b) + (F^T C_v)(mu, b) P(b, a) over
// the virtual columns of the master's n x n record Y (from column nc + no).
void YRnnnnc(const char* S, const char* T, const char* V, const char* C, const char* Y, const char* A, const char* D,
             const char* F, int nc, int no, int nv, int n);
// The ladder's part of the two-particle density on the record P of the
// integrals' layout: P(mu nu|la si) += sum_{j<=i} w_ij sum over the eight
// permutations of A2(p, r) A1(q, s), A1 = C_v T_ji C_v^T, A2 = C_v (2S -
// S^T)_ji C_v^T, w 2 for j < i and 1 for j = i (by DK22I).
void TPnnnnc(const char* S, const char* T, const char* P, const char* C, const char* A, const char* D, int nc, int no,
             int nv, int n);
// All three cases of the three-record form pp, qq, pq (beta outer) in one
// call: every j != i of the same-spin records (their amplitudes
// antisymmetric, so F_ij = F_ji^T stands in for the pairs j > i) and every
// pair of pq; no mirror. App, Aqq, Apq: pair-matrix records (made and freed
// here); D, F: batch records (likewise, on every process).
void TRnnnnuI(const char* Gpp, const char* Gqq, const char* Gpq, const char* Tpp, const char* Tqq, const char* Tpq,
              const char* V, const char* Ca, const char* Cb, const char* App, const char* Aqq, const char* Apq,
              const char* D, const char* F, int nc, int noa, int nob, int nva, int nvb, int n);

}  // namespace qv
