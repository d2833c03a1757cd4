// The closed-shell CISD and CCSD residuals as fixed lists of contraction
// kernels (spin-adapted; S(X) = 2X - X~, X~_abij = X_baij; d_ai = e_a - e_i,
// D_abij = e_a + e_b - e_i - e_j). The linear part:
//   G1_ai = c0 F_ai + d_ai T1_ai + sum_bj (2K_abij - J_baij) T1_bj
//         + sum_bj S(T2)_abij F_bj - sum_bjk Ro_bijk S(T2)_abjk
//         + sum_bcj Rv_bcaj S(T2)_bcij,
//   G2_abij = P[c0 K_abij + F_ai T1_bj + T1_ai F_bj + 2 sum_c Rv_abcj T1_ci
//           - 2 sum_k Ro_akij T1_bk + D T2 + the doubles terms of CID].
// CCSD adds the higher terms through A = T2 - 2/3 T1 T1 (the singles
// residual) and the intermediates listed row by row below. The CCSD
// multiplier residual applies the transposed Jacobian at (T1, T2) to (Z1,
// Z2) and adds (1 - <Z|T>) times the right-hand side the caller stored.
//
// Tests: tests/correlation/sd/residuals_test.cpp.
#include "correlation/sd/residuals/singles_doubles_residuals.hpp"

#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/residuals/excited_state_terms.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

const double kOne[1] = {1.0};
const double kTwo[1] = {2.0};
const double kMinusOne[1] = {-1.0};

// Rows 1 to 14 of CISD: the driver terms, the singles rows and the linear
// doubles rows up to the first exchange ring (its K ring only with ring,
// CCSD adding K to the like ring of its quadratic terms).
void linear_rows(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K,
                 double c0, const char* J, const char* Rv, const char* T1, const char* T2, const char* G1,
                 const char* G2, int No, int Nv, bool ring) {
  const double w[1] = {c0};
  rsd_add_vo(G1, F, w, 0, 0, 1, 0.0, No, Nv);
  rsd_add_vvoo(G2, K, w, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_evo(G1, T1, eo, ev, No, Nv, 1.0, 1.0, 1);
  rsd_XabijYbj(K, T1, G1, No, Nv, 1, 2.0, 1.0);
  rsd_XabijYbj(J, T1, G1, No, Nv, -1, -1.0, 1.0);
  rsd_XabijYbj(T2, F, G1, No, Nv, -2, 1.0, 1.0);
  rsd_XbijkYbajk(Ro, T2, G1, No, Nv, -1.0, 1.0);
  rsd_XbcajYbcij(Rv, T2, G1, No, Nv);
  rsd_XaiYbj(G2, F, T1, No, Nv, 1, 1.0, 1.0);
  rsd_XabcjYci(G2, Rv, T1, No, Nv, 2.0);
  rsd_XakijYbk(G2, Ro, T1, No, Nv, -2.0);
  rsd_evvoo(G2, T2, eo, ev, No, Nv, 1.0, 1.0, 1);
  rsd_XijklYabkl(G2, W, T2, No, Nv);
  if (ring) rsd_XacikYcbkj(G2, K, T2, No, Nv, 1, 2.0, 1.0, 1, 2);
}

}  // namespace

void r_HT_CISD(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K, double c0,
               const char* J, const char* Rv, const char* V, const char* T1, const char* T2, const char* G1,
               const char* G2, int No, int Nv) {
  linear_rows(eo, ev, F, W, Ro, K, c0, J, Rv, T1, T2, G1, G2, No, Nv, true);
  rsd_XacikYcbkj(G2, J, T2, No, Nv, 1, -2.0, 1.0, -1, 1);
  rsd_XacikYcbkj(G2, J, T2, No, Nv, -1, -2.0, 1.0, -1, -1);
  if (V != nullptr) rsd_XabcdYcdij(G2, V, T2, No, Nv);
  rsd_Xbaji(G2, No, Nv, 0);
}

void r_HT_CCSD(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K,
               const char* J, const char* Rv, const char* V, const char* T1, const char* T2, const char* G1,
               const char* G2, const char* Qo, const char* Qv, const char* Qvo, const char* Q4, const char* Q3,
               const char* Q2, const char* A, int No, int Nv) {
  linear_rows(eo, ev, F, W, Ro, K, 1.0, J, Rv, T1, T2, G1, G2, No, Nv, false);
  if (V != nullptr) rsd_XabcdYcdij(G2, V, T2, No, Nv);
  // A = T2 - 2/3 T1 T1 and the singles residual's higher terms.
  rsd_add_vvoo(A, T2, kOne, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_XaiYbj(A, T1, T1, No, Nv, 1, -1.0 / 3.0, 1.0);
  rsd_XabikYabjk(K, A, Qo, No, Nv, 1.0, 0.0);
  rsd_XacijYbcij(K, A, Qv, No, Nv, 1.0, 0.0);
  rsd_XabijYbj(K, T1, Qvo, No, Nv, -2, 1.0, 0.0);
  double s = 0.0;
  rsd_Xii(Qo, &s, No);
  rsd_add_vo(G1, T1, &s, 0, 0, 1, 1.0, No, Nv);
  rsd_XbaYbi(G1, Qv, T1, No, Nv, 1, -1.0);
  rsd_XjiYaj(G1, Qo, T1, No, Nv, 1, -1.0, 1.0);
  rsd_XabijYbj(A, Qvo, G1, No, Nv, -2, 1.0, 1.0);
  // The Fock-driven doubles terms on A.
  rsd_XabijYbj(A, F, Qvo, No, Nv, -2, 1.0, 0.0);
  rsd_XaiYbi(Qv, F, T1, No, Nv, 1.0, 0.0);
  rsd_XaiYaj(Qo, F, T1, No, Nv, 1.0, 0.0);
  rsd_Xii(Qo, &s, No);
  s *= 2.0;
  rsd_add_vvoo(G2, A, &s, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_XaiYbj(G2, Qvo, T1, No, Nv, 1, 1.0, 1.0);
  rsd_XcbijYca(G2, A, Qv, No, Nv, 1, -2.0, 1.0);
  rsd_XabkjYki(G2, A, Qo, No, Nv, 1, -2.0, 1.0);
  // The terms with three-virtual and one-virtual integrals. Their rings on
  // A = T2 + D (D_abij = -2/3 T1_ai T1_bj) run on T2 inside the quadratic
  // rings below, which share the product (X1 and X2 kept till then); here
  // only their rings on D.
  const char* X1 = sd_rec::kRT1vvoo;
  const char* X2 = sd_rec::kRT2vvoo;
  rsd_alloc(X1, Nv, Nv, No, No, 1);
  rsd_alloc(X2, Nv, Nv, No, No, 1);
  rsd_XcbajYci(X1, Rv, T1, No, Nv, 1);
  rsd_Xaibi(X1, Qv, No, Nv, -1, -1.0, 0.0);
  rsd_XacikYckZbj(G2, X1, T1, T1, No, Nv, 1, -4.0 / 3.0, 1.0, 1, 2);
  rsd_XcbajYci(X2, Rv, T1, No, Nv, -1);
  rsd_Xaibi(X2, Qv, No, Nv, -1, 2.0, 1.0);
  // -2 H22(1) as its two rings.
  rsd_XacikYckZbj(G2, X2, T1, T1, No, Nv, 1, 4.0 / 3.0, 1.0, 1, 1);
  rsd_XacikYckZbj(G2, X2, T1, T1, No, Nv, -1, 4.0 / 3.0, 1.0, 1, -1);
  rsd_XcbijYca(G2, A, Qv, No, Nv, 1, 2.0, 1.0);
  rsd_XbcakYbcij(Q3, Rv, A, No, Nv, 1.0);
  rsd_XakijYbk(G2, Q3, T1, No, Nv, -2.0);
  rsd_Xajij(Q3, Qvo, No, Nv);
  rsd_XaiYbj(G2, Qvo, T1, No, Nv, 1, 1.0, 1.0);
  rsd_XbijkYbajk(Ro, A, Qvo, No, Nv, -1.0, 0.0);
  rsd_XaiYbj(G2, Qvo, T1, No, Nv, 1, 1.0, 1.0);
  rsd_XaikjYak(Ro, T1, Qo, No, Nv);
  rsd_XabkjYki(G2, A, Qo, No, Nv, 1, -2.0, 1.0);
  rsd_XajklYai(Q4, Ro, T1, No, Nv, 2.0);
  rsd_XijklYabkl(G2, Q4, A, No, Nv);
  rsd_XbiklYbajl(Q3, Ro, A, No, Nv);
  rsd_XakijYbk(G2, Q3, T1, No, Nv, 2.0);
  rsd_XbjklYabil(Q3, Ro, A, No, Nv);
  rsd_XakijYbk(G2, Q3, T1, No, Nv, 2.0);
  // The quadratic doubles terms (those of CCD, the paired rings merged) with
  // the rings on the same T2 folded in: K and X1 into the first
  // intermediate, -J~ (the exchange ring as X_caik) and -X2 into the second.
  rsd_XacikYcbkj_H22(Q2, T2, K, No, Nv, 2, 0.5, 0.0);
  rsd_Xaibi(Q2, Qv, No, Nv, -1, 1.0, 0.0);
  rsd_Xaiaj(Q2, Qo, No, Nv, -1, 1.0, 0.0);
  rsd_add_vvoo(Q2, K, kOne, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_add_vvoo(Q2, X1, kOne, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_XacikYcbkj(G2, Q2, T2, No, Nv, 1, 2.0, 1.0, 1, 2);
  rsd_XacikYcbkj(Q2, T2, K, No, Nv, 1, 0.5, 0.0, -1, -1);
  rsd_Xaibi(Q2, Qv, No, Nv, -1, 2.0, 1.0);
  rsd_Xaiaj(Q2, Qo, No, Nv, -1, 2.0, 1.0);
  rsd_add_vvoo(Q2, J, kMinusOne, 0, 0, 1, 1.0, No, Nv, -1);
  rsd_add_vvoo(Q2, X2, kMinusOne, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_XacikYcbkj_H22(G2, Q2, T2, No, Nv, 1, 2.0, 1.0);
  rsd_Xii(Qo, &s, No);
  rsd_add_vvoo(G2, T2, &s, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_XcbijYca(G2, T2, Qv, No, Nv, 1, -2.0, 1.0);
  rsd_XabkjYki(G2, T2, Qo, No, Nv, 1, -2.0, 1.0);
  rsd_XabklYabij(Q4, T2, K, No, Nv, 1, 1.0, 0.0);
  rsd_XijklYabkl(G2, Q4, T2, No, Nv);
  // Fourth order in T1 through K.
  rsd_XaiYbjZabkl(Q4, K, T1, T1, No, Nv, 0);
  rsd_Xilkl(Q4, Qo, No, 1);
  rsd_Xii(Qo, &s, No);
  // -2 s T1_ai T1_bj (c = -s): with c = -2 s the term is counted twice, which
  // moves the water cc-pVDZ energy by 1.3e-9 Eh (tests: residuals_test).
  rsd_XaiYbj(G2, T1, T1, No, Nv, 1, -s, 1.0);
  rsd_XjiYaj(Qvo, Qo, T1, No, Nv, -1, 1.0, 0.0);
  rsd_XaiYbj(G2, Qvo, T1, No, Nv, 1, 2.0, 1.0);
  rsd_ZijklXakYbl(G2, Q4, T1, T1, No, Nv, -2.0, 0);
  rsd_Xbaji(G2, No, Nv, 0);
  disk_free(X2);
  disk_free(X1);
}

void r_TH_CCSD_fixed(const char* K, const char* J, const char* Ro, const char* Rv, const char* T1, const char* T2,
                     const char* A, const CcsdLeftFixed& f, int No, int Nv) {
  rsd_add_vvoo(A, T2, kOne, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_XaiYbj(A, T1, T1, No, Nv, 1, -1.0 / 3.0, 1.0);
  rsd_XbcakYbcij(f.P3, Rv, A, No, Nv, 2.0);
  rsd_Xajij(f.P3, f.Pvo1, No, Nv);
  rsd_XbijkYbajk(Ro, A, f.Pvo2, No, Nv, 2.0, 0.0);
  rsd_XacikYcbkj_H22(f.P1, K, T2, No, Nv, 2, 0.5, 0.0);
  rsd_Xaibi(f.P1, f.Pv, No, Nv, -1, 1.0, 0.0);
  rsd_Xaiaj(f.P1, f.Po, No, Nv, -1, 1.0, 0.0);
  rsd_add_vvoo(f.P1, K, kOne, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_XacikYcbkj(f.P2, K, T2, No, Nv, 1, 0.5, 0.0, -1, -1);
  rsd_Xaibi(f.P2, f.Pv, No, Nv, -1, 2.0, 1.0);
  rsd_Xaiaj(f.P2, f.Po, No, Nv, -1, 2.0, 1.0);
  rsd_add_vvoo(f.P2, J, kMinusOne, 0, 0, 1, 1.0, No, Nv, -1);
  rsd_XabklYabij(f.P4, K, T2, No, Nv, 1, 1.0, 0.0);
}

void r_TH_CCSD(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K,
               const char* J, const char* Rv, const char* V, const char* T1, const char* T2, const char* Z1,
               const char* Z2, const char* G1, const char* G2, const char* Qo, const char* Qv, const char* Qvo,
               const char* Q4, const char* Q3, const char* Q2, const char* A, const char* B, int No, int Nv) {
  r_TH_CCSD(eo, ev, F, W, Ro, K, J, Rv, V, T1, T2, Z1, Z2, G1, G2, Qo, Qv, Qvo, Q4, Q3, Q2, A, B, No, Nv, nullptr);
}

void r_TH_CCSD(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K,
               const char* J, const char* Rv, const char* V, const char* T1, const char* T2, const char* Z1,
               const char* Z2, const char* G1, const char* G2, const char* Qo, const char* Qv, const char* Qvo,
               const char* Q4, const char* Q3, const char* Q2, const char* A, const char* B, int No, int Nv,
               const CcsdLeftFixed* fixed) {
  // The right-hand side scaled by 1 - <Z|T>.
  double s1 = 0.0, s2 = 0.0, s = 0.0;
  rsd_dot_vo(Z1, T1, &s1, 0, 0, 1, No, Nv);
  rsd_dot_vvoo(Z2, T2, &s2, 0, 0, 1, No, Nv);
  double w = -(s1 + s2);
  rsd_add_vo(G1, F, &w, 0, 0, 1, 1.0, No, Nv);
  rsd_add_vvoo(G2, K, &w, 0, 0, 1, 1.0, No, Nv, 0);
  // The terms linear in Z.
  rsd_evo(G1, Z1, eo, ev, No, Nv, 1.0, 1.0, 1);
  rsd_XabijYbj(K, Z1, G1, No, Nv, 1, 2.0, 1.0);
  rsd_XabijYbj(J, Z1, G1, No, Nv, -1, -1.0, 1.0);
  rsd_XabijYbj(Z2, F, G1, No, Nv, -2, 1.0, 1.0);
  rsd_XbijkYbajk(Ro, Z2, G1, No, Nv, -1.0, 1.0);
  rsd_XbcajYbcij(Rv, Z2, G1, No, Nv);
  rsd_XaiYbj(G2, F, Z1, No, Nv, 1, 1.0, 1.0);
  rsd_XabcjYci(G2, Rv, Z1, No, Nv, 2.0);
  rsd_XakijYbk(G2, Ro, Z1, No, Nv, -2.0);
  rsd_evvoo(G2, Z2, eo, ev, No, Nv, 1.0, 1.0, 1);
  rsd_XijklYabkl(G2, W, Z2, No, Nv);
  // The rings of K and J on Z2 join those of the bilinear terms below.
  if (V != nullptr) rsd_XabcdYcdij(G2, V, Z2, No, Nv);
  // The terms with T1: A = T2 - 2/3 T1 T1; doubles collected in B.
  rsd_add_vvoo(A, T2, kOne, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_XaiYbj(A, T1, T1, No, Nv, 1, -1.0 / 3.0, 1.0);
  sd::cc_left_singles_terms(G1, 1.0, B, 0.0, K, A, Z1, T1, Qvo, Qo, Qv, No, Nv);
  rsd_XabklYabij(Q4, Z2, A, No, Nv, 1, 2.0, 0.0);
  // The rings of Z2 and A = T2 + D (D_abij = -2/3 T1_ai T1_bj): twice those
  // of Z2 and T2 the bilinear terms below take too, and the parts on D.
  const char* P1 = sd_rec::kZT1vvoo;
  const char* P2 = sd_rec::kZT2vvoo;
  rsd_alloc(P1, Nv, Nv, No, No, 1);
  rsd_alloc(P2, Nv, Nv, No, No, 1);
  rsd_XacikYcbkj_H22(P1, Z2, T2, No, Nv, 2, 0.5, 0.0);
  rsd_add_vvoo(Q2, P1, kTwo, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_XacikYckZbj(Q2, Z2, T1, T1, No, Nv, 1, -2.0 / 3.0, 1.0, 1, 2);
  rsd_XacikYckZbj(Q2, Z2, T1, T1, No, Nv, 1, 2.0 / 3.0, 1.0, -1, 1);
  rsd_Xaiaj(Q2, Qo, No, Nv, 1, 1.0, 0.0);
  rsd_Xaibi(Q2, Qv, No, Nv, 1, 1.0, 0.0);
  rsd_XabijYbj(Q2, F, G1, No, Nv, 1, 2.0, 1.0);
  rsd_XabcjYcbij(Rv, Q2, G1, No, Nv, 2, 1.0);
  rsd_XbjikYabjk(Ro, Q2, G1, No, Nv, 1.0);
  rsd_XbjkiYabjk(Ro, Q2, G1, No, Nv, -2.0);
  rsd_XacikYcbkj(P2, Z2, T2, No, Nv, 1, 0.5, 0.0, -1, -1);
  rsd_add_vvoo(Q2, P2, kTwo, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_XacikYckZbj(Q2, Z2, T1, T1, No, Nv, 1, -2.0 / 3.0, 1.0, -1, -1);
  rsd_Xaiaj(Q2, Qo, No, Nv, 1, 2.0, 1.0);
  rsd_Xaibi(Q2, Qv, No, Nv, 1, 2.0, 1.0);
  rsd_Xii(Qo, &s, No);
  w = 0.5 * s;
  rsd_add_vo(G1, F, &w, 0, 0, 1, 1.0, No, Nv);
  rsd_XbaYbi(G1, Qv, F, No, Nv, -1, -0.5);
  rsd_XjiYaj(G1, Qo, F, No, Nv, -1, -0.5, 1.0);
  rsd_XabijYbj(Q2, F, G1, No, Nv, 1, 1.0, 1.0);
  rsd_XabcjYcbij(Rv, Q2, G1, No, Nv, -2, -1.0);
  rsd_XbjikYabjk(Ro, Q2, G1, No, Nv, 2.0);
  rsd_XbjkiYabjk(Ro, Q2, G1, No, Nv, -1.0);
  rsd_XbaciYcb(Rv, Qv, G1, No, Nv, 0.5);
  rsd_XajikYjk(Ro, Qo, G1, No, Nv, -0.5);
  rsd_XajklYijkl(Ro, Q4, G1, No, Nv, 0.5);
  if (fixed == nullptr) {
    rsd_XbcakYbcij(Q3, Rv, A, No, Nv, 2.0);
    rsd_Xajij(Q3, Qvo, No, Nv);
    rsd_XabijYbj(Z2, Qvo, G1, No, Nv, -2, 0.5, 1.0);
    rsd_XbijkYbajk(Q3, Z2, G1, No, Nv, -0.5, 1.0);
    rsd_XbijkYbajk(Ro, A, Qvo, No, Nv, 2.0, 0.0);
    rsd_XabijYbj(Z2, Qvo, G1, No, Nv, -2, -0.5, 1.0);
  } else {
    rsd_XabijYbj(Z2, fixed->Pvo1, G1, No, Nv, -2, 0.5, 1.0);
    rsd_XbijkYbajk(fixed->P3, Z2, G1, No, Nv, -0.5, 1.0);
    rsd_XabijYbj(Z2, fixed->Pvo2, G1, No, Nv, -2, -0.5, 1.0);
    // Q3 and Qvo are written next before they are read.
  }
  sd::cc_left_pair_singles_terms(B, F, Ro, Rv, Z2, T1, Q4, Q3, Q2, Qvo, Qo, Qv, No, Nv);
  rsd_add_vvoo(G2, B, kOne, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_Xbaji(B, No, Nv, 0);
  rsd_XabijYbj(B, T1, G1, No, Nv, -2, -2.0 / 3.0, 1.0);
  // The terms bilinear in Z2 and T2, each quadratic term twice.
  rsd_XacikYcbkj(G2, P1, K, No, Nv, 1, 2.0, 1.0, 1, 2);
  rsd_Xaibi(P1, Qv, No, Nv, -1, 1.0, 0.0);
  rsd_Xaiaj(P1, Qo, No, Nv, -1, 1.0, 0.0);
  rsd_XacikYcbkj_H22(G2, P2, K, No, Nv, 1, 2.0, 1.0);
  rsd_Xaibi(P2, Qv, No, Nv, -1, 2.0, 1.0);
  rsd_Xaiaj(P2, Qo, No, Nv, -1, 2.0, 1.0);
  rsd_Xii(Qo, &s, No);
  rsd_add_vvoo(G2, K, &s, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_XcbijYca(G2, K, Qv, No, Nv, 1, -2.0, 1.0);
  rsd_XabkjYki(G2, K, Qo, No, Nv, 1, -2.0, 1.0);
  rsd_XabklYabij(Q4, Z2, T2, No, Nv, 1, 1.0, 0.0);
  rsd_XijklYabkl(G2, Q4, K, No, Nv);
  if (fixed == nullptr) {
    // The steps of r_TH_CCSD_fixed, K and -J~ folded in after the traces.
    rsd_XacikYcbkj_H22(Q2, K, T2, No, Nv, 2, 0.5, 0.0);
    rsd_Xaibi(Q2, Qv, No, Nv, -1, 1.0, 0.0);
    rsd_Xaiaj(Q2, Qo, No, Nv, -1, 1.0, 0.0);
    rsd_add_vvoo(Q2, K, kOne, 0, 0, 1, 1.0, No, Nv, 0);
    rsd_XacikYcbkj(G2, Q2, Z2, No, Nv, 1, 2.0, 1.0, 1, 2);
    rsd_XacikYcbkj(Q2, K, T2, No, Nv, 1, 0.5, 0.0, -1, -1);
    rsd_Xaibi(Q2, Qv, No, Nv, -1, 2.0, 1.0);
    rsd_Xaiaj(Q2, Qo, No, Nv, -1, 2.0, 1.0);
    rsd_add_vvoo(Q2, J, kMinusOne, 0, 0, 1, 1.0, No, Nv, -1);
    rsd_XacikYcbkj_H22(G2, Q2, Z2, No, Nv, 1, 2.0, 1.0);
    rsd_Xii(Qo, &s, No);
    rsd_add_vvoo(G2, Z2, &s, 0, 0, 1, 1.0, No, Nv, 0);
    rsd_XcbijYca(G2, Z2, Qv, No, Nv, 1, -2.0, 1.0);
    rsd_XabkjYki(G2, Z2, Qo, No, Nv, 1, -2.0, 1.0);
    rsd_XabklYabij(Q4, K, T2, No, Nv, 1, 1.0, 0.0);
    rsd_XijklYabkl(G2, Q4, Z2, No, Nv);
  } else {
    rsd_XacikYcbkj(G2, fixed->P1, Z2, No, Nv, 1, 2.0, 1.0, 1, 2);
    rsd_XacikYcbkj_H22(G2, fixed->P2, Z2, No, Nv, 1, 2.0, 1.0);
    rsd_Xii(fixed->Po, &s, No);
    rsd_add_vvoo(G2, Z2, &s, 0, 0, 1, 1.0, No, Nv, 0);
    rsd_XcbijYca(G2, Z2, fixed->Pv, No, Nv, 1, -2.0, 1.0);
    rsd_XabkjYki(G2, Z2, fixed->Po, No, Nv, 1, -2.0, 1.0);
    rsd_XijklYabkl(G2, fixed->P4, Z2, No, Nv);
    // The scratch left as the plain order leaves it, for the terms after.
    rsd_add_vvoo(Q2, fixed->P2, kOne, 0, 0, 1, 0.0, No, Nv, 0);
    rsd_add_vo(Qv, fixed->Pv, kOne, 0, 0, 1, 0.0, Nv, Nv);
    rsd_add_vo(Qo, fixed->Po, kOne, 0, 0, 1, 0.0, No, No);
    rsd_add_vvoo(Q4, fixed->P4, kOne, 0, 0, 1, 0.0, No, No, 0);
  }
  // The singles terms with T1 T1 through K and through Z2.
  sd::cc_two_singles_terms(G1, Z2, T1, T1, 0, T1, K, Q4, Q3, Qo, Qvo, No, Nv);
  sd::cc_two_singles_terms(G1, K, T1, T1, 0, T1, Z2, Q4, Q3, Qo, Qvo, No, Nv);
  rsd_Xbaji(G2, No, Nv, 0);
  disk_free(P2);
  disk_free(P1);
}

}  // namespace qv
