// Ladder and pair-pair contraction kernels: two doubles-like tensors summed
// over a pair of like letters (a-d virtual, i-l occupied; rsd_ restricted
// with extents No, Nv, usd_ one spin block with one extent per letter).
// Results: R_abij a fastest, sliced over j; R_abcd sliced over d; R_klij
// k fastest, sliced over j. Collective; see kernel_support.hpp for the
// factor forms.
#pragma once

namespace qv {

// R_abij += sum_cd X_abcd Y_cdij for the blocks i <= j only, i < j receiving
// twice the sum; follow with rsd_Xbaji(R, No, Nv, 0). Batched by the arena.
void rsd_XabcdYcdij(const char* R, const char* X, const char* Y, int No, int Nv);
// R_abij += c sum_cd X_abcd Y_cdij, c of extent Na, d of Nb; tri != 0 as the
// restricted form (blocks i <= j, i < j doubled).
void usd_XabcdYcdij(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb, int tri);
// R_abcd = c sum_ij Y_abij (2 X_cdij - X_dcij) (e = 0), else R_abcd += that.
void rsd_XabijYcdij(const char* R, const char* X, const char* Y, int No, int Nv, double c, double e);
// R_abcd = c sum_ij Y_abij X_cdij (e = 0), else += ; a, c of extent Nc, b, d of Nd.
void usd_XabijYcdij(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nc, double c, double e, int Nd);
// R_abij += sum_kl X_ijkl Y_abkl.
void rsd_XijklYabkl(const char* R, const char* X, const char* Y, int No, int Nv);
// R_abij += c sum_kl X_ijkl Y_abkl; i, k of extent Ni, j, l of Nj, a Na, b Nb.
void usd_XijklYabkl(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb);
// R_abij += c sum_kl X_klij Y_abkl.
void rsd_XklijYabkl(const char* R, const char* X, const char* Y, int No, int Nv, double c);
void usd_XklijYabkl(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb);
// R_klij = e R_klij + c sum_ab X_abkl Y'_abij, Y' = 2 Y_abij - Y_baij for
// mode -2, else Y.
void rsd_XabklYabij(const char* R, const char* X, const char* Y, int No, int Nv, int mode, double c, double e);
void usd_XabklYabij(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb);

namespace sd {
// The unrestricted bodies with the restricted spin adaptation of one operand
// (2P - P^T of its square pair blocks) as a switch.
void pp_XabijYcdij(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nc, double c, double e, int Nd,
                   bool adapt);
void pp_XabklYabij(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb,
                   bool adapt);
}  // namespace sd

}  // namespace qv
