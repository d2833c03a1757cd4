// The terms of the closed-shell coupled-cluster doubles residual quadratic
// in the amplitudes T ("Tvovopq"), each in two stages: a Q kernel contracts
// the (ai|bj) integrals R ("Rvovopq") with T into an intermediate, a TQ
// kernel contracts the intermediate with T into the residual G (added to,
// never cleared). Blocks X_{j;i}(a, b) = X(a, b, j; i) (doubles_records.hpp).
//   Qooooc   Q(k, j, l; i) = sum_ab (ak|bj) T(a, b, l; i), at k + no j + no^2 l
//   TQooooc  G(x, l; i) += sum_kj T(x, k; j) Q(k, j, l; i)
//   Qvvooc   with R' = R - R^T / 2 and T' = 2T - T^T per block:
//            W_{k;j} = sum_i R'_{k;i} T'_{j;i}^T, U_{k;j} = sum_i R_{k;i}^T T_{j;i} (sliced over j),
//            O(k, j) = sum_i <R'_{k;i}, T_{j;i}>, V = sum_ji R'_{j;i} T_{j;i}^T (master records)
//   TQvvooc  G_{j;i} += E_c T_{j;i} - 2 T_{j;i} V - 2 V^T T_{j;i} - 2 sum_k O(k, j) T_{k;i},
//            G_{l;j} += -2 sum_k O(k, j) T_{l;k},
//            G_{m;k} += sum_l (Z + 2 Z^T + T'_{m;l} W_{l;k}), Z = T_{m;l}^T U_{l;k} / 2,
//            with E_c = 2 sum_k O(k, k), the correlation energy <R|T>
// Unrestricted, three-record form (pp, qq, pq with beta outer):
//   QoooouI   Q(k, J, l; i) = f sum_x R(x, k; J) T(x, l; i), f = 1/2 same spin, 1 mixed;
//             each process keeps, for every outer i, the rows of its own slices J
//             (k fastest, then the local position of J, then l; block i at i nk L nk)
//   TQoooouI  G(x, l; i) += f sum_kJ T(x, k; J) Q(k, J, l; i)
//   QvvoouI   the six ring intermediates (factor 1/4): W_pp, W_qq, W_pq, W_qp, U_p, U_q
//   TQvvoouI  E_c T, the one-index dressings X_o, X_v (traces of W, U) and the rings
//             through W, U added to G_pp, G_qq (antisymmetrised in the virtual pair), G_pq;
//             with QoooouI/TQoooouI the whole quadratic CCD residual of the spin-orbital
//             equations, each spin block of its own counts
// Collective. Test: tests/correlation/conventional/quadratic_terms_test.cpp.
#pragma once

namespace qv {

void Qooooc(const char* Q, const char* R, const char* T, int no, int nv);
void TQooooc(const char* G, const char* T, const char* Q, int no, int nv);
void Qvvooc(const char* R, const char* T, const char* W, const char* U, const char* O, const char* V, int no, int nv);
void TQvvooc(const char* G, const char* T, const char* W, const char* U, const char* O, const char* V, int no, int nv);
void QoooouI(const char* Q_pp, const char* Q_qq, const char* Q_pq, const char* R_pp, const char* R_qq,
             const char* R_pq, const char* T_pp, const char* T_qq, const char* T_pq, int noa, int nob, int nva,
             int nvb);
void QvvoouI(const char* W_pp, const char* W_qq, const char* W_pq, const char* W_qp, const char* U_p, const char* U_q,
             const char* R_pp, const char* R_qq, const char* R_pq, const char* T_pp, const char* T_qq,
             const char* T_pq, int noa, int nob, int nva, int nvb);
void TQvvoouI(const char* G_pp, const char* G_qq, const char* G_pq, const char* T_pp, const char* T_qq,
              const char* T_pq, const char* W_pp, const char* W_qq, const char* W_pq, const char* W_qp,
              const char* U_p, const char* U_q, int noa, int nob, int nva, int nvb);
void TQoooouI(const char* G_pp, const char* G_qq, const char* G_pq, const char* T_pp, const char* T_qq,
              const char* T_pq, const char* Q_pp, const char* Q_qq, const char* Q_pq, int noa, int nob, int nva,
              int nvb);

}  // namespace qv
