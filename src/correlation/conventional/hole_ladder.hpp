// The hole-hole ladder term of the doubles residuals and its density
// partner, over doubles records (doubles_records.hpp) and occupied-block
// records (doubles_integrals.hpp), R(k, i, l; j) at k + o1 i + o1 o2 l with
// o1 the inner and o2 the outer occupied count:
//   TR  G(x, k; i) += f sum_jl R(k, i, l; j) T(x, l; j)
//   TP  P(k, i, l; j)  = f sum_x S'(x, k; i) T(x, l; j)
// x the virtual pair (a fastest); f = 1/2 on same-spin blocks, 1 otherwise;
// S' = 2S - S^T per sub-matrix in the closed-shell TP, S otherwise.
// TR adds to the residual (creating it if missing); TP replaces its records.
#pragma once

namespace qv {

void TRooooc(const char* G, const char* T, const char* R, int no, int nv);
// The group of outer spin s: same-spin (ss) and mixed (os) records.
void TRoooou(const char* G_ss, const char* G_os, const char* T_ss, const char* T_os, const char* R_ss,
             const char* R_os, int no_o, int no_s, int nv_o, int nv_s);
// The three-record form pp, qq, pq (beta outer).
void TRoooouI(const char* G_pp, const char* G_qq, const char* G_pq, const char* T_pp, const char* T_qq,
              const char* T_pq, const char* R_pp, const char* R_qq, const char* R_pq, int noa, int nob, int nva,
              int nvb);
void TPooooc(const char* S, const char* T, const char* P, int no, int nv);
void TPoooou(const char* S_ss, const char* S_os, const char* T_ss, const char* T_os, const char* P_ss,
             const char* P_os, int no_o, int no_s, int nv_o, int nv_s);

}  // namespace qv
