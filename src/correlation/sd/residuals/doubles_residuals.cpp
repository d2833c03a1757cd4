// The closed-shell CID and CCD residuals as fixed lists of contraction
// kernels; the order, factors and options are the method's design (the
// spin-adapted equations with X~_abij = X_baij and S(X) = 2X - X~):
//   G_abij = P[ K_abij + D_abij T_abij + sum_kl W_ijkl T_abkl
//            + 2 sum_ck K_acik S(T)_cbkj - 2 sum_ck J_caik T_cbkj
//            - 2 sum_ck J_cbik T_ackj + sum_cd V_abcd T_cdij + quadratic ],
// P X_abij = (X_abij + X_baji) / 2. The CCD multiplier residual is the
// transposed Jacobian at T applied to Z plus (1 - <Z|T>) K, with each
// quadratic term taken twice (intermediates of Z and T applied to K, of K
// and T applied to Z).
//
// Tests: tests/correlation/sd/residuals_test.cpp (against spin-orbital
// references built from the same integrals).
#include "correlation/sd/residuals/doubles_residuals.hpp"

#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/vector_ops.hpp"

namespace qv {

namespace {

const double kOne[1] = {1.0};

// Rows 3 to 7 of CID: the terms linear in T past the diagonal.
void linear_doubles(const char* W, const char* K, const char* J, const char* V, const char* T, const char* G, int No,
                    int Nv) {
  rsd_XijklYabkl(G, W, T, No, Nv);
  rsd_XacikYcbkj(G, K, T, No, Nv, 1, 2.0, 1.0, 1, 2);
  rsd_XacikYcbkj(G, J, T, No, Nv, 1, -2.0, 1.0, -1, 1);
  rsd_XacikYcbkj(G, J, T, No, Nv, -1, -2.0, 1.0, -1, -1);
  if (V != nullptr) rsd_XabcdYcdij(G, V, T, No, Nv);
}

// Rows 8 to 23 of CCD with the intermediates built from (A, B) and applied
// to C: CCD itself is (T, K; T); the multiplier equations take (Z, T; K)
// and (K, T; Z), the two halves of each quadratic term.
void quadratic_terms(const char* A, const char* B, const char* C, const char* G, const char* Qo, const char* Qv,
                     const char* Q4, const char* Q2, int No, int Nv) {
  rsd_XacikYcbkj(Q2, A, B, No, Nv, 1, 0.5, 0.0, 1, 2);
  rsd_XacikYcbkj(Q2, A, B, No, Nv, 1, -0.5, 1.0, -1, 1);
  rsd_XacikYcbkj(G, Q2, C, No, Nv, 1, 2.0, 1.0, 1, 2);
  rsd_Xaibi(Q2, Qv, No, Nv, -1, 1.0, 0.0);
  rsd_Xaiaj(Q2, Qo, No, Nv, -1, 1.0, 0.0);
  rsd_XacikYcbkj(Q2, A, B, No, Nv, 1, 0.5, 0.0, -1, -1);
  rsd_XacikYcbkj(G, Q2, C, No, Nv, 1, 2.0, 1.0, 1, 1);
  rsd_XacikYcbkj(G, Q2, C, No, Nv, -1, 2.0, 1.0, 1, -1);
  rsd_Xaibi(Q2, Qv, No, Nv, -1, 2.0, 1.0);
  rsd_Xaiaj(Q2, Qo, No, Nv, -1, 2.0, 1.0);
  double s = 0.0;
  rsd_Xii(Qo, &s, No);
  rsd_add_vvoo(G, C, &s, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_XcbijYca(G, C, Qv, No, Nv, 1, -2.0, 1.0);
  rsd_XabkjYki(G, C, Qo, No, Nv, 1, -2.0, 1.0);
  rsd_XabklYabij(Q4, A, B, No, Nv, 1, 1.0, 0.0);
  rsd_XijklYabkl(G, Q4, C, No, Nv);
}

// The diagonal or Fock terms on X.
void fock_terms(const char* e1, const char* e2, const char* X, const char* G, int No, int Nv, int noncanonical) {
  if (noncanonical != 0) {
    rsd_XcbijYca(G, X, e2, No, Nv, 1, 2.0, 1.0);
    rsd_XabkjYki(G, X, e1, No, Nv, 1, -2.0, 1.0);
  } else {
    rsd_evvoo(G, X, e1, e2, No, Nv, 1.0, 1.0, 1);
  }
}

}  // namespace

void r_HT_CID(const char* eo, const char* ev, const char* W, const char* K, const char* J, const char* V,
              const char* T, const char* G, int No, int Nv) {
  rsd_add_vvoo(G, K, kOne, 0, 0, 1, 0.0, No, Nv, 0);
  rsd_evvoo(G, T, eo, ev, No, Nv, 1.0, 1.0, 1);
  linear_doubles(W, K, J, V, T, G, No, Nv);
  rsd_Xbaji(G, No, Nv, 0);
}

void r_HT_CCD(const char* e1, const char* e2, const char* W, const char* K, const char* J, const char* V,
              const char* T, const char* G, const char* Qo, const char* Qv, const char* Q4, const char* Q2, int No,
              int Nv, int noncanonical) {
  rsd_add_vvoo(G, K, kOne, 0, 0, 1, 0.0, No, Nv, 0);
  fock_terms(e1, e2, T, G, No, Nv, noncanonical);
  linear_doubles(W, K, J, V, T, G, No, Nv);
  quadratic_terms(T, K, T, G, Qo, Qv, Q4, Q2, No, Nv);
  rsd_Xbaji(G, No, Nv, 0);
}

void r_TH_CCD(const char* e1, const char* e2, const char* W, const char* K, const char* J, const char* V,
              const char* T, const char* Z, const char* G, const char* Qo, const char* Qv, const char* Q4,
              const char* Q2, int No, int Nv, int noncanonical) {
  double s = 0.0;
  rsd_dot_vvoo(Z, T, &s, 0, 0, 1, No, Nv);
  s = -s;
  rsd_add_vvoo(G, K, &s, 0, 0, 1, 1.0, No, Nv, 0);
  fock_terms(e1, e2, Z, G, No, Nv, noncanonical);
  linear_doubles(W, K, J, V, Z, G, No, Nv);
  quadratic_terms(Z, T, K, G, Qo, Qv, Q4, Q2, No, Nv);
  quadratic_terms(K, T, Z, G, Qo, Qv, Q4, Q2, No, Nv);
  rsd_Xbaji(G, No, Nv, 0);
}

}  // namespace qv
