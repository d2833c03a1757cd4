// Particle-hole (ring) and mixed-class kernels into a doubles result R_abij
// (a fastest, sliced over j): sums over one virtual and one occupied letter,
// over two occupied letters (exchange rings) and three-virtual by
// three-occupied products. Restricted switches act on square pair blocks:
// xmode -1 X^T, 2 2X - X^T; ymode 2 2Y - Y^T, -2 2Y^T - Y, -1 Y^T; other
// values leave the block; rmode 1 adds to R_ab(ij), -1 to R_ba(ij). The usd_
// ring members take storage codes 1 / -1 for X, Y and R instead.
#pragma once

namespace qv {

// R = e R + c sum_ck X'_acik Y'_cbkj (X sliced over k, Y over j).
void rsd_XacikYcbkj(const char* R, const char* X, const char* Y, int No, int Nv, int rmode, double c, double e,
                    int xmode, int ymode);
// R = e R + c T_abij: mode 1 X_acik Y_cbkj + X_bcik Y_ackj; -1 X_caik Y_cbkj +
// X_cbik Y_ackj; 2 X_acik (2 Y_cbkj - Y_bckj) - X_caik Y_cbkj; else T = 0.
void rsd_XacikYcbkj_H22(const char* R, const char* X, const char* Y, int No, int Nv, int mode, double c, double e);
// rsd_XacikYcbkj with Y'_cbkj formed from D_cbkj = Y_ck Z_bj (Y, Z two-index
// vo records on the master), the same switches; o^3 v^2 work.
void rsd_XacikYckZbj(const char* R, const char* X, const char* Y, const char* Z, int No, int Nv, int rmode, double c,
                     double e, int xmode, int ymode);
// R = e R + c sum_ck X_caki Y'_cbkj (xmode 1) or X_acki Y'_cbkj (xmode -1),
// X sliced over i; ymode 2 or -1 as above.
void rsd_XcakiYcbkj(const char* R, const char* X, const char* Y, int No, int Nv, int rmode, double c, double e,
                    int xmode, int ymode);
// R = e R + c sum_ck X_acik Y_cbkj; a Na, b Nb, c Nc, i Ni, j Nj, k Nk.
void usd_XacikYcbkj(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nk, double c, double e, int Na,
                    int Nb, int Nc, int modeX, int modeY, int modeR);
// R = e R + c sum_ck X_acik Y_bcjk, Y sliced over k (modeY -1 the stored bc
// block as named, 1 read as cb).
void usd_XacikYbcjk(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nk, double c, double e, int Na,
                    int Nb, int Nc, int modeX, int modeY, int modeR);
// R = e R + c sum_ck X_caki Y_cbkj (modeX 1 X as named, -1 as X_acki).
void usd_XcakiYcbkj(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nk, double c, double e, int Na,
                    int Nb, int Nc, int modeX, int modeY, int modeR);
// R_abij += c sum_kl X_alik Y_bkjl; xmode -1 X stored X_alki (sliced over
// i), ymode -1 Y stored Y_bklj (sliced over j).
void rsd_XalikYbkjl(const char* R, const char* X, const char* Y, int No, int Nv, int xmode, double c, int ymode,
                    int rmode);
// R_abij += c sum_kl X_alik Y_bkjl (k, l of extent Nk).
void usd_XalikYbkjl(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nk, double c, int Na, int Nb);
// R_abij += c sum_kl X_blki Y_aklj (l of extent Ni, k of Nj).
void usd_XblkiYaklj(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb);
// R_abij += c sum_ck X_abck Y_ckij (X vvvo sliced over k, Y vooo over j).
void rsd_XabckYckij(const char* R, const char* X, const char* Y, int No, int Nv, double c);
// The same with k of extent Nj, c of Nc and N4 Nc pairs ab.
void usd_XabckYckij(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nc, double c, int N4);
// R_abij += c sum_ck X_back Y_ckji (k of extent Ni, c of Nb; Y over i).
void usd_XbackYckji(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb);

namespace sd {
// The exchange ring of usd_XalikYbkjl with the restricted switches: xmode -1
// X stored X_alki (sliced over i), ymode -1 Y stored Y_bklj (sliced over j),
// rmode -1 the product added to R_ba(ij).
void exchange_ring(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nk, double c, int Na, int Nb,
                   int xmode, int ymode, int rmode);
}  // namespace sd

}  // namespace qv
