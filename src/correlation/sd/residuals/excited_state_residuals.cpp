// The closed-shell CCSD Jacobian applied to a singles-doubles vector X (U
// from the right, Z from the left) at fixed amplitudes T1, T2 (T2 stored
// with the singles product folded in, as the CCSD equations keep it), as
// fixed lists of contraction kernels. S(X) = 2X - X~, X~_abij = X_baij.
// Both lists open with the CISD operator on X (no driver term):
//   G1_ai = d_ai X1_ai + sum_bj (2K_abij - J_baij) X1_bj + sum_bj S(X2)_abij F_bj
//         - sum_bjk Ro_bijk S(X2)_abjk + sum_bcj Rv_bcaj S(X2)_bcij,
//   G2_abij = P[F_ai X1_bj + X1_ai F_bj + 2 sum_c Rv_abcj X1_ci
//           - 2 sum_k Ro_akij X1_bk + D X2 + the doubles rings and ladders],
// then add every term in which T1 and T2 multiply X, through A = T2 - 2 T1 T1
// (the derivative of the CCSD terms cubic in the singles). The right product
// is the derivative of r_HT_CCSD along U less the energy's own derivative
// times T: r_HT_CCSD carries Ec(T) T, whose derivative (dEc.U) T the
// Jacobian of the connected equations lacks (it vanishes only for states
// of another symmetry than the ground state's), so the product is that
// Jacobian plus Ec, its eigenvalues Ec plus the excitation energies. The
// left product is the transposed map in the pairing
// <X|Y> = 2 sum X1 Y1 + sum X2 S(Y2).
//
// The singles-to-doubles block alone (r_HT_CI21) starts the excited state.
//
// Tests: tests/correlation/sd/excited_state_residuals_test.cpp.
#include "correlation/sd/residuals/excited_state_residuals.hpp"

#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/residuals/excited_state_terms.hpp"

namespace qv {

namespace {

const double kUnit[1] = {1.0};

// The CISD operator on (X1, X2) into G1, G2 (overwritten, not symmetrised).
void cisd_operator(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K,
                   const char* J, const char* Rv, const char* V, const char* X1, const char* X2, const char* G1,
                   const char* G2, int No, int Nv) {
  rsd_evo(G1, X1, eo, ev, No, Nv, 0.0, 1.0, 1);
  rsd_XabijYbj(K, X1, G1, No, Nv, 1, 2.0, 1.0);
  rsd_XabijYbj(J, X1, G1, No, Nv, -1, -1.0, 1.0);
  rsd_XabijYbj(X2, F, G1, No, Nv, -2, 1.0, 1.0);
  rsd_XbijkYbajk(Ro, X2, G1, No, Nv, -1.0, 1.0);
  rsd_XbcajYbcij(Rv, X2, G1, No, Nv);
  rsd_XaiYbj(G2, F, X1, No, Nv, 1, 1.0, 0.0);
  rsd_XabcjYci(G2, Rv, X1, No, Nv, 2.0);
  rsd_XakijYbk(G2, Ro, X1, No, Nv, -2.0);
  rsd_evvoo(G2, X2, eo, ev, No, Nv, 1.0, 1.0, 1);
  rsd_XijklYabkl(G2, W, X2, No, Nv);
  rsd_XacikYcbkj(G2, K, X2, No, Nv, 1, 2.0, 1.0, 1, 2);
  rsd_XacikYcbkj(G2, J, X2, No, Nv, 1, -2.0, 1.0, -1, 1);
  rsd_XacikYcbkj(G2, J, X2, No, Nv, -1, -2.0, 1.0, -1, -1);
  if (V != nullptr) rsd_XabcdYcdij(G2, V, X2, No, Nv);
}

// A = T2 - 2 T1 T1.
void singles_dressed_doubles(const char* T1, const char* T2, const char* A, int No, int Nv) {
  rsd_add_vvoo(A, T2, kUnit, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_XaiYbj(A, T1, T1, No, Nv, 1, -1.0, 1.0);
}

}  // namespace

void r_HT_CI21(const char* F, const char* Ro, const char* Rv, const char* U1, const char* G2, int No, int Nv) {
  rsd_XaiYbj(G2, F, U1, No, Nv, 1, 1.0, 0.0);
  rsd_XabcjYci(G2, Rv, U1, No, Nv, 2.0);
  rsd_XakijYbk(G2, Ro, U1, No, Nv, -2.0);
  rsd_Xbaji(G2, No, Nv, 0);
}

void r_HT_CCSDSD(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K,
                 const char* J, const char* Rv, const char* V, const char* T1, const char* T2, const char* U1,
                 const char* U2, const char* G1, const char* G2, const char* Qo, const char* Qv, const char* Qvo,
                 const char* Q4, const char* Q3, const char* Q2, const char* A, int No, int Nv) {
  cisd_operator(eo, ev, F, W, Ro, K, J, Rv, V, U1, U2, G1, G2, No, Nv);
  singles_dressed_doubles(T1, T2, A, No, Nv);
  double s = 0.0, w = 0.0;
  // The singles terms: U1 through the A-dressed intermediates, then U2.
  rsd_XabikYabjk(K, A, Qo, No, Nv, 1.0, 0.0);
  rsd_XacijYbcij(K, A, Qv, No, Nv, 1.0, 0.0);
  rsd_XabijYbj(K, U1, Qvo, No, Nv, -2, 1.0, 0.0);
  rsd_Xii(Qo, &s, No);
  rsd_add_vo(G1, U1, &s, 0, 0, 1, 1.0, No, Nv);
  rsd_XbaYbi(G1, Qv, U1, No, Nv, 1, -1.0);
  rsd_XjiYaj(G1, Qo, U1, No, Nv, 1, -1.0, 1.0);
  rsd_XabijYbj(A, Qvo, G1, No, Nv, -2, 1.0, 1.0);
  rsd_XabikYabjk(K, U2, Qo, No, Nv, 1.0, 0.0);
  rsd_XacijYbcij(K, U2, Qv, No, Nv, 1.0, 0.0);
  rsd_XabijYbj(K, T1, Qvo, No, Nv, -2, 1.0, 0.0);
  rsd_XbaYbi(G1, Qv, T1, No, Nv, 1, -1.0);
  rsd_XjiYaj(G1, Qo, T1, No, Nv, 1, -1.0, 1.0);
  rsd_XabijYbj(U2, Qvo, G1, No, Nv, -2, 1.0, 1.0);
  // The Fock-driven doubles terms with U1.
  rsd_XabijYbj(A, F, Qvo, No, Nv, -2, 1.0, 0.0);
  rsd_XaiYbi(Qv, F, U1, No, Nv, 1.0, 0.0);
  rsd_XaiYaj(Qo, F, U1, No, Nv, 1.0, 0.0);
  rsd_Xii(Qo, &s, No);
  // 2 <F|U1> (A - T2, -T1): 2 <F|U1> A less the Fock part of the energy's
  // derivative times (T2, T1).
  rsd_XaiYbj(G2, T1, T1, No, Nv, 1, -2.0 * s, 1.0);
  w = -2.0 * s;
  rsd_add_vo(G1, T1, &w, 0, 0, 1, 1.0, No, Nv);
  rsd_XaiYbj(G2, Qvo, U1, No, Nv, 1, 1.0, 1.0);
  rsd_XcbijYca(G2, A, Qv, No, Nv, 1, -2.0, 1.0);
  rsd_XabkjYki(G2, A, Qo, No, Nv, 1, -2.0, 1.0);
  // The three-virtual and one-virtual integral terms with U1.
  rsd_XcbajYci(Q2, Rv, U1, No, Nv, 1);
  rsd_Xaibi(Q2, Qv, No, Nv, -1, -1.0, 0.0);
  rsd_XacikYcbkj(G2, Q2, A, No, Nv, 1, 2.0, 1.0, 1, 2);
  rsd_XcbajYci(Q2, Rv, U1, No, Nv, -1);
  rsd_Xaibi(Q2, Qv, No, Nv, -1, 2.0, 1.0);
  rsd_XacikYcbkj(G2, Q2, A, No, Nv, 1, -2.0, 1.0, 1, 1);
  rsd_XacikYcbkj(G2, Q2, A, No, Nv, -1, -2.0, 1.0, 1, -1);
  rsd_XcbijYca(G2, A, Qv, No, Nv, 1, 2.0, 1.0);
  rsd_XbcakYbcij(Q3, Rv, A, No, Nv, 1.0);
  rsd_XakijYbk(G2, Q3, U1, No, Nv, -2.0);
  rsd_Xajij(Q3, Qvo, No, Nv);
  rsd_XaiYbj(G2, Qvo, U1, No, Nv, 1, 1.0, 1.0);
  rsd_XbijkYbajk(Ro, A, Qvo, No, Nv, -1.0, 0.0);
  rsd_XaiYbj(G2, Qvo, U1, No, Nv, 1, 1.0, 1.0);
  rsd_XaikjYak(Ro, U1, Qo, No, Nv);
  rsd_XabkjYki(G2, A, Qo, No, Nv, 1, -2.0, 1.0);
  rsd_XajklYai(Q4, Ro, U1, No, Nv, 2.0);
  rsd_XijklYabkl(G2, Q4, A, No, Nv);
  rsd_XbiklYbajl(Q3, Ro, A, No, Nv);
  rsd_XakijYbk(G2, Q3, U1, No, Nv, 2.0);
  rsd_XbjklYabil(Q3, Ro, A, No, Nv);
  rsd_XakijYbk(G2, Q3, U1, No, Nv, 2.0);
  // The same terms with U2 in place of A and T1 in place of U1.
  rsd_XabijYbj(U2, F, Qvo, No, Nv, -2, 1.0, 0.0);
  rsd_XaiYbi(Qv, F, T1, No, Nv, 1.0, 0.0);
  rsd_XaiYaj(Qo, F, T1, No, Nv, 1.0, 0.0);
  rsd_Xii(Qo, &s, No);
  w = 2.0 * s;
  rsd_add_vvoo(G2, U2, &w, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_XaiYbj(G2, Qvo, T1, No, Nv, 1, 1.0, 1.0);
  rsd_XcbijYca(G2, U2, Qv, No, Nv, 1, -2.0, 1.0);
  rsd_XabkjYki(G2, U2, Qo, No, Nv, 1, -2.0, 1.0);
  rsd_XcbajYci(Q2, Rv, T1, No, Nv, 1);
  rsd_Xaibi(Q2, Qv, No, Nv, -1, -1.0, 0.0);
  rsd_XacikYcbkj(G2, Q2, U2, No, Nv, 1, 2.0, 1.0, 1, 2);
  rsd_XcbajYci(Q2, Rv, T1, No, Nv, -1);
  rsd_Xaibi(Q2, Qv, No, Nv, -1, 2.0, 1.0);
  rsd_XacikYcbkj(G2, Q2, U2, No, Nv, 1, -2.0, 1.0, 1, 1);
  rsd_XacikYcbkj(G2, Q2, U2, No, Nv, -1, -2.0, 1.0, 1, -1);
  rsd_XcbijYca(G2, U2, Qv, No, Nv, 1, 2.0, 1.0);
  rsd_XbcakYbcij(Q3, Rv, U2, No, Nv, 1.0);
  rsd_XakijYbk(G2, Q3, T1, No, Nv, -2.0);
  rsd_Xajij(Q3, Qvo, No, Nv);
  rsd_XaiYbj(G2, Qvo, T1, No, Nv, 1, 1.0, 1.0);
  rsd_XbijkYbajk(Ro, U2, Qvo, No, Nv, -1.0, 0.0);
  rsd_XaiYbj(G2, Qvo, T1, No, Nv, 1, 1.0, 1.0);
  rsd_XaikjYak(Ro, T1, Qo, No, Nv);
  rsd_XabkjYki(G2, U2, Qo, No, Nv, 1, -2.0, 1.0);
  rsd_XajklYai(Q4, Ro, T1, No, Nv, 2.0);
  rsd_XijklYabkl(G2, Q4, U2, No, Nv);
  rsd_XbiklYbajl(Q3, Ro, U2, No, Nv);
  rsd_XakijYbk(G2, Q3, T1, No, Nv, 2.0);
  rsd_XbjklYabil(Q3, Ro, U2, No, Nv);
  rsd_XakijYbk(G2, Q3, T1, No, Nv, 2.0);
  // The doubles terms bilinear in T2 and U2: T2-dressed rings on U2.
  sd::cc_quadratic_terms(G2, T2, K, U2, 1.0, Q4, Q2, Qo, Qv, No, Nv);
  // ... and U2-dressed rings on T2, without <U2|K> T2.
  sd::cc_quadratic_terms_traced(G2, U2, K, T2, 1.0, 0.0, Q4, Q2, Qo, Qv, No, Nv);
  // The terms of fourth order in the singles through K, each singles factor
  // in turn replaced by U1.
  rsd_XaiYbjZabkl(Q4, K, T1, T1, No, Nv, 0);
  rsd_Xilkl(Q4, Qo, No, 1);
  rsd_Xii(Qo, &s, No);
  rsd_XaiYbj(G2, T1, U1, No, Nv, 1, -2.0 * s, 1.0);
  rsd_XjiYaj(Qvo, Qo, T1, No, Nv, -1, 1.0, 0.0);
  rsd_XaiYbj(G2, Qvo, U1, No, Nv, 1, 2.0, 1.0);
  rsd_XjiYaj(Qvo, Qo, U1, No, Nv, -1, 1.0, 0.0);
  rsd_XaiYbj(G2, Qvo, T1, No, Nv, 1, 2.0, 1.0);
  rsd_ZijklXakYbl(G2, Q4, T1, U1, No, Nv, -4.0, 0);
  rsd_XaiYbjZabkl(Q4, K, T1, U1, No, Nv, 1);
  rsd_Xilkl(Q4, Qo, No, 1);
  rsd_Xii(Qo, &s, No);
  rsd_XaiYbj(G2, T1, T1, No, Nv, 1, -s, 1.0);
  rsd_XjiYaj(Qvo, Qo, T1, No, Nv, -1, 1.0, 0.0);
  rsd_XaiYbj(G2, Qvo, T1, No, Nv, 1, 2.0, 1.0);
  rsd_ZijklXakYbl(G2, Q4, T1, T1, No, Nv, -2.0, 0);
  rsd_Xbaji(G2, No, Nv, 0);
}

void r_TH_CCSDSD(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K,
                 const char* J, const char* Rv, const char* V, const char* T1, const char* T2, const char* Z1,
                 const char* Z2, const char* G1, const char* G2, const char* Qo, const char* Qv, const char* Qvo,
                 const char* Q4, const char* Q3, const char* Q2, const char* A, int No, int Nv) {
  cisd_operator(eo, ev, F, W, Ro, K, J, Rv, V, Z1, Z2, G1, G2, No, Nv);
  singles_dressed_doubles(T1, T2, A, No, Nv);
  // Z1 through the A-dressed intermediates.
  sd::cc_left_singles_terms_traced(G1, 1.0, 1.0, G2, 1.0, 0.0, K, A, Z1, T1, Qvo, Qo, Qv, No, Nv);
  // Z2 against A: the singles terms.
  sd::cc_left_pair_terms(G1, F, Ro, Rv, Z2, A, Q4, Q3, Q2, Qvo, Qo, Qv, No, Nv);
  // Z2 against T1: the doubles terms linear in the singles.
  sd::cc_left_pair_singles_terms(G2, F, Ro, Rv, Z2, T1, Q4, Q3, Q2, Qvo, Qo, Qv, No, Nv);
  // The doubles terms bilinear in Z2 and T2: K dressed by T2 on Z2 ...
  sd::cc_quadratic_terms(G2, K, T2, Z2, 1.0, Q4, Q2, Qo, Qv, No, Nv);
  // ... and Z2 dressed by T2 on K, without <Z2|T2> K.
  sd::cc_quadratic_terms_traced(G2, Z2, T2, K, 1.0, 0.0, Q4, Q2, Qo, Qv, No, Nv);
  // The singles terms with T1 T1 through K and through Z2.
  sd::cc_two_singles_terms(G1, Z2, T1, T1, 0, T1, K, Q4, Q3, Qo, Qvo, No, Nv);
  sd::cc_two_singles_terms(G1, K, T1, T1, 0, T1, Z2, Q4, Q3, Qo, Qvo, No, Nv);
  // Less <Z|T> F, the transpose of the right product's -2 <F|U1> T.
  double z1 = 0.0, z2 = 0.0;
  rsd_dot_vo(Z1, T1, &z1, 0, 0, 1, No, Nv);
  rsd_dot_vvoo(Z2, T2, &z2, 0, 0, 1, No, Nv);
  const double zt = -(z1 + z2);
  rsd_add_vo(G1, F, &zt, 0, 0, 1, 1.0, No, Nv);
  rsd_Xbaji(G2, No, Nv, 0);
}

}  // namespace qv
