// Kernels with a two-index result on the master: a four-index record with a
// broadcast two-index operand over three letters (summed onto the master),
// and products of two master records (master only, no messages).
#pragma once

namespace qv {

// R_ai = e R + c sum_bj X'_abij Y_bj; X' = X (mode 1), X_baij (-1), 2X - X^T (-2).
void rsd_XabijYbj(const char* X, const char* Y, const char* R, int No, int Nv, int mode, double c, double e);
// R_ai = e R + c sum_bj X_abij Y_bj (mode -1: the record holds X_baij).
void usd_XabijYbj(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c, double e, int Nb,
                  int mode);
// R_bj = e R + c sum_ai X_abij Y_ai (mode -1: the record holds X_baij).
void usd_XabijYai(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c, double e, int Nb,
                  int mode);
// R_ab = sum_ci (2 X_acbi - X_cabi) Y_ci, overwritten.
void rsd_XacbiYci(const char* X, const char* Y, const char* R, int No, int Nv);
// R_ji = sum_ak (2 X_aikj - X_aijk) Y_ak, overwritten.
void rsd_XaikjYak(const char* X, const char* Y, const char* R, int No, int Nv);
// S_ij = sum_ak X_aikj Y_ak; R = e R + c S (mode < 0: c S^T).
void usd_XaikjYak(const char* X, const char* Y, const char* R, int Nk, int Ni, int Na, double c, double e, int mode);
// R_ai += c sum_jk (2 X_ajik - X_ajki) Y_jk.
void rsd_XajikYjk(const char* X, const char* Y, const char* R, int No, int Nv, double c);
// R_ai += c sum_jk X_ajik Y_jk (k over Nj).
void usd_XajikYjk(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c);
// R_ai += c sum_bc (2 X_baci - X_abci) Y_cb.
void rsd_XbaciYcb(const char* X, const char* Y, const char* R, int No, int Nv, double c);
// R_ai += c sum_bc X_baci Y_cb (c over Nb).
void usd_XbaciYcb(const char* X, const char* Y, const char* R, int Ni, int Nb, int Na, double c);
// Master only. mode 1: R_ai += c sum_b X_ba Y_bi; mode -1: X_ab.
void rsd_XbaYbi(const char* R, const char* X, const char* Y, int No, int Nv, int mode, double c);
// Master only. R_ai = e R + c sum_j Y_aj X_ji (mode -1: X_ij).
void rsd_XjiYaj(const char* R, const char* X, const char* Y, int No, int Nv, int mode, double c, double e);
// Master only. R_ij = e R + c sum_a X_ai Y_aj.
void rsd_XaiYaj(const char* R, const char* X, const char* Y, int No, int Nv, double c, double e);
// Master only. R_ab = e R + c sum_i X_ai Y_bi.
void rsd_XaiYbi(const char* R, const char* X, const char* Y, int No, int Nv, double c, double e);

namespace sd {
// The master-only product R (n x m) = beta R + c op(X) op(Y), beta = 1 for F1,
// e for F2 (R not read when beta is 0).
void master_product(const char* R, const char* X, const char* Y, int n, int k, int m, int rowsX, int colsX, int rowsY,
                    int colsY, double c, double beta, int codeX, int codeY);
}  // namespace sd

}  // namespace qv
