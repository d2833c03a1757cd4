// Doubles-by-singles and singles-by-singles kernels with a four-index result:
// a four-index operand times a master two-index operand (Fock block, singles,
// one-particle intermediate) over one letter, and outer products of two
// two-index operands. The two-index operands are read by the master and
// broadcast; results are sliced over their last letter. Letters a-c virtual,
// i-l occupied; usd_ extents per the comment of each.
#pragma once
#include <cstdint>

namespace qv {

// R_abij += c sum_c X_abcj Y_ci (usd_: c over Na).
void rsd_XabcjYci(const char* R, const char* X, const char* Y, int No, int Nv, double c);
void usd_XabcjYci(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb);
// R_abij += c sum_c X_baci Y_cj (X sliced over i, c over Nb).
void usd_XbaciYcj(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb);
// R_abcj = e R + c sum_i (2 X_abij - X_baij) Y_ci (usd_: X_abij plain, c over Na).
void rsd_XabijYci(const char* R, const char* X, const char* Y, int No, int Nv, double c, double e);
void usd_XabijYci(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb);
// R_abcj = e R + c sum_i Y_ai X_cbij (mode -1: R stored b, a, c, j).
void usd_XcbijYai(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb,
                  int Nc, int mode);
// R_abci = e R + c sum_j Y_aj X_bcij (mode -1: Y_bj X_acij); R sliced over i.
void rsd_XbcijYaj(const char* R, const char* X, const char* Y, int No, int Nv, int mode, double c, double e);
// R_aijk += c sum_b X_abki Y_bj (R vooo over k, X over i).
void rsd_XabkiYbj(const char* R, const char* X, const char* Y, int No, int Nv, double c);
// R_aijk += c sum_b X_abji Y_bk.
void rsd_XabjiYbk(const char* R, const char* X, const char* Y, int No, int Nv, double c);
// R_aijk += c sum_b X_baij Y_bk (X over j, k over Ni).
void usd_XbaijYbk(const char* R, const char* X, const char* Y, int Nj, int Ni, int Na, double c, int Nb);
// R_aijk += c sum_b X_baik Y_bj (X over k, k over Ni).
void usd_XbaikYbj(const char* R, const char* X, const char* Y, int Nj, int Ni, int Na, double c, int Nb);
// R_abij = sum_c X_cbaj Y_ci (mode -1: X_bcaj); R overwritten.
void rsd_XcbajYci(const char* R, const char* X, const char* Y, int No, int Nv, int mode);
void usd_XcbajYci(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, int Nb, int Nc, int mode);
// R_abij += c sum_k X_akij Y_bk (usd_: k over Nj).
void rsd_XakijYbk(const char* R, const char* X, const char* Y, int No, int Nv, double c);
void usd_XakijYbk(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb);
// R_abij += c sum_k Y_ak X_bkji (X over i, k over Ni).
void usd_XbkjiYak(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb);
// R_akij = e R + c sum_b X'_abij Y_bk, X' = 2X - X^T for mode -2 (usd_: F2s, k over Nj).
void rsd_XabijYbk(const char* R, const char* X, const char* Y, int No, int Nv, int mode, double c, double e);
void usd_XabijYbk(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb);
// R_abij = e R + c sum_k X_abkj Y_ki (mode -1: Y_ik); usd_: R +=, k over Ni.
void rsd_XabkjYki(const char* R, const char* X, const char* Y, int No, int Nv, int mode, double c, double e);
void usd_XabkjYki(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb);
// R_abij += c sum_k X_abik Y_kj (X over k, k over Nj).
void usd_XabikYkj(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb);
// R_abij = e R + c sum_c Y_ca X_cbij (mode -1: Y_ac); usd_: R +=, c over Na.
void rsd_XcbijYca(const char* R, const char* X, const char* Y, int No, int Nv, int mode, double c, double e);
void usd_XcbijYca(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb, int mode);
// R_abij += c sum_c X_acij Y_cb (mode -1: Y_bc), c over Nb.
void usd_XacijYcb(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb, int mode);
// R_ijkl = c sum_a Y_ai X_ajkl (R oooo and X vooo over l; usd_: (j, k) of Ni Nl values, Nl slices).
void rsd_XajklYai(const char* R, const char* X, const char* Y, int No, int Nv, double c);
void usd_XajklYai(const char* R, const char* X, const char* Y, int Ni, int Nl, int Na, double c);
// R_ijkl += c sum_a X_ailk Y_aj (X over k of Ni, R over l of Nj).
void usd_XailkYaj(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c);
// R_aijk += c sum_l Y_al (2 X_lijk - X_iljk) (usd_: X_lijk plain; j over Nl, k over Ni).
void rsd_XlijkYal(const char* R, const char* X, const char* Y, int No, int Nv, double c);
void usd_XlijkYal(const char* R, const char* X, const char* Y, int Nl, int Ni, int Na, double c);
// mode 1: R_abij = e R + c (X_ai Y_bj + Y_ai X_bj); mode -1: c (X_bi Y_aj + Y_bi X_aj).
void rsd_XaiYbj(const char* R, const char* X, const char* Y, int No, int Nv, int mode, double c, double e);
// mode > 0: R_abij = e R + c X_ai Y_bj; 0: c (X_ai Y_bj - X_bi Y_aj); < 0: R stored
// b fastest, R_baij = e R - c X_ai Y_bj.
void usd_XaiYbj(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb,
                int mode);
// Y' = Y^T for modeY -1; modeR -1: R_aijk += c X_ak Y'_ij, else c X_aj Y'_ik.
void rsd_XajYik(const char* R, const char* X, const char* Y, int No, int Nv, int modeY, double c, int modeR);
// mode -1: R_aijk += c X_ak Y_ij, else c X_aj Y_ik (i, k over Ni).
void usd_XajYik(const char* R, const char* X, const char* Y, int Nj, int Ni, int Na, double c, int mode);
// X' = X^T for modeX -1; modeR 1: R_abci += c X'_ac Y_bi; -1: c X'_bc Y_ai.
void rsd_XacYbi(const char* R, const char* X, const char* Y, int No, int Nv, int modeX, double c, int modeR);
// modeR 1: R_abci += c X'_ac Y_bi; -1 the same stored b fastest (c over Na).
void usd_XacYbi(const char* R, const char* X, const char* Y, int Ni, int Na, int Nb, double c, int modeX, int modeR);

namespace sd {
// The master's two-index record of rows x cols, broadcast; transposed first
// (to cols x rows) when asked.
void broadcast_two_index(const char* name, double* buffer, int rows, int cols, bool transpose);
// An owned result slice made ready for its form: read and scaled by e
// (e = 0: zeroed without reading) when scaled, read unchanged when not.
void own_result_slice(const char* R, int64_t s, int64_t S, bool scaled, double e, double* buffer);
}  // namespace sd

}  // namespace qv
