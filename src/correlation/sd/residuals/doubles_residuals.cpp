// The closed-shell CID and CCD residuals as fixed lists of contraction
// kernels; the order, factors and options are the method's design (the
// spin-adapted equations with X~_abij = X_baij and S(X) = 2X - X~):
//   G_abij = P[ K_abij + D_abij T_abij + sum_kl W_ijkl T_abkl
//            + 2 sum_ck K_acik S(T)_cbkj - 2 sum_ck J_caik T_cbkj
//            - 2 sum_ck J_cbik T_ackj + sum_cd V_abcd T_cdij + quadratic ],
// P X_abij = (X_abij + X_baji) / 2.
//
// Tests: tests/correlation/sd/residuals_test.cpp (against spin-orbital
// references built from the same integrals).
#include "correlation/sd/residuals/doubles_residuals.hpp"

#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/records.hpp"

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

// Rows 8 to 23 of CCD: the terms quadratic in T, through the intermediates.
void quadratic_doubles(const char* K, const char* T, const char* G, const char* Qo, const char* Qv, const char* Q4,
                       const char* Q2, int No, int Nv) {
  rsd_XacikYcbkj(Q2, T, K, No, Nv, 1, 0.5, 0.0, 1, 2);
  rsd_XacikYcbkj(Q2, T, K, No, Nv, 1, -0.5, 1.0, -1, 1);
  rsd_XacikYcbkj(G, Q2, T, No, Nv, 1, 2.0, 1.0, 1, 2);
  rsd_Xaibi(Q2, Qv, No, Nv, -1, 1.0, 0.0);
  rsd_Xaiaj(Q2, Qo, No, Nv, -1, 1.0, 0.0);
  rsd_XacikYcbkj(Q2, T, K, No, Nv, 1, 0.5, 0.0, -1, -1);
  rsd_XacikYcbkj(G, Q2, T, No, Nv, 1, 2.0, 1.0, 1, 1);
  rsd_XacikYcbkj(G, Q2, T, No, Nv, -1, 2.0, 1.0, 1, -1);
  rsd_Xaibi(Q2, Qv, No, Nv, -1, 2.0, 1.0);
  rsd_Xaiaj(Q2, Qo, No, Nv, -1, 2.0, 1.0);
  double s = 0.0;
  rsd_Xii(Qo, &s, No);
  rsd_add_vvoo(G, T, &s, 0, 0, 1, 1.0, No, Nv, 0);
  rsd_XcbijYca(G, T, Qv, No, Nv, 1, -2.0, 1.0);
  rsd_XabkjYki(G, T, Qo, No, Nv, 1, -2.0, 1.0);
  rsd_XabklYabij(Q4, T, K, No, Nv, 1, 1.0, 0.0);
  rsd_XijklYabkl(G, Q4, T, No, Nv);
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
  if (noncanonical != 0) {
    rsd_XcbijYca(G, T, e2, No, Nv, 1, 2.0, 1.0);
    rsd_XabkjYki(G, T, e1, No, Nv, 1, -2.0, 1.0);
  } else {
    rsd_evvoo(G, T, e1, e2, No, Nv, 1.0, 1.0, 1);
  }
  linear_doubles(W, K, J, V, T, G, No, Nv);
  quadratic_doubles(K, T, G, Qo, Qv, Q4, Q2, No, Nv);
  rsd_Xbaji(G, No, Nv, 0);
}

}  // namespace qv
