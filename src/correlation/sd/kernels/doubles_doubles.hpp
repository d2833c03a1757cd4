// Doubles-by-doubles kernels with a two-index result on the master (R_ai,
// R_ij or R_ab): two tensors of three or four indices contracted over all but
// one index of each, their shares summed onto the master. Restricted members
// spin-adapt one operand's pair blocks in memory.
#pragma once

namespace qv {

// R_ai += sum_bcj X_bcaj (2 Y_bcij - Y_cbij).
void rsd_XbcajYbcij(const char* X, const char* Y, const char* R, int No, int Nv);
// R_ai = e R + c sum_bcj X_bcaj Y_bcij (the pair bc has Na Nc entries).
void usd_XbcajYbcij(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c, double e, int Nc);
// R_ai = e R + c sum_bjk X_bijk (2 Y_bajk - Y_abjk).
void rsd_XbijkYbajk(const char* X, const char* Y, const char* R, int No, int Nv, double c, double e);
// R_ai = e R + c sum_bjk X_bijk Y_bajk (k of extent Ni).
void usd_XbijkYbajk(const char* X, const char* Y, const char* R, int Nj, int Ni, int Nb, double c, double e, int Na);
// R_ai += c sum_bcj X'_abcj Y_cbij; X' = 2 X_abcj - X_bacj (mode >= 0), 2 X_bacj - X_abcj (mode < 0).
void rsd_XabcjYcbij(const char* X, const char* Y, const char* R, int No, int Nv, int mode, double c);
// R_ai += c sum_bcj X_abcj Y_cbij (mode -1: X stored X_bacj).
void usd_XabcjYcbij(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c, int Nb, int Nc,
                    int mode);
// R_ai += c sum_bjk X_bjik Y_abjk (usd_: k of extent Nj, b of Na).
void rsd_XbjikYabjk(const char* X, const char* Y, const char* R, int No, int Nv, double c);
void usd_XbjikYabjk(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c);
// R_ai += c sum_bjk X_bjki Y_abjk (X over i broadcast; usd_: j of extent Ni).
void rsd_XbjkiYabjk(const char* X, const char* Y, const char* R, int No, int Nv, double c);
void usd_XbjkiYabjk(const char* X, const char* Y, const char* R, int Ni, int Nk, int Na, double c, int Nb);
// R_ai += c sum_jkl X_ajkl (2 Y_ijkl - Y_jikl) (usd_: plain, the pair jk of Ni Nl entries).
void rsd_XajklYijkl(const char* X, const char* Y, const char* R, int No, int Nv, double c);
void usd_XajklYijkl(const char* X, const char* Y, const char* R, int Ni, int Nl, int Na, double c);
// R_ai += c sum_jkl X_ajkl Y_jilk (k of extent Ni, j and l of Nj; Y over k broadcast).
void usd_XajklYjilk(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c);
// R_ai += c sum_jkl X_ajkl Y_klij (Y over j broadcast); usd_: F2, k of Ni, j and l of Nj.
void rsd_XajklYklij(const char* X, const char* Y, const char* R, int No, int Nv, double c);
void usd_XajklYklij(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c, double e);
// R_ai = e R + c sum_jkl X_ajkl Y_lkji (Y over i broadcast; k of Ni, j and l of Nj).
void usd_XajklYlkji(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c, double e);
// R_ij = e R + c sum_abk X_abik (2 Y_abjk - Y_bajk) (usd_: plain, j of extent Ni).
void rsd_XabikYabjk(const char* X, const char* Y, const char* R, int No, int Nv, double c, double e);
void usd_XabikYabjk(const char* X, const char* Y, const char* R, int Ni, int Nk, int Na, double c, double e, int Nb);
// R_ij = e R + c sum_abk X_abki Y_abkj (Y over j broadcast, j of extent Ni).
void usd_XabkiYabkj(const char* X, const char* Y, const char* R, int Nk, int Ni, int Na, double c, double e, int Nb);
// R_ab = e R + c sum_cij X_acij (2 Y_bcij - Y_cbij).
void rsd_XacijYbcij(const char* X, const char* Y, const char* R, int No, int Nv, double c, double e);
// mode 1: R_ab = e R + c sum_cij X_acij Y_bcij; mode -1: c sum X_caij Y_cbij.
void usd_XacijYbcij(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c, double e, int Nc,
                    int mode);

}  // namespace qv
