// Kernels of the ionised-state amplitudes: one-hole vectors X_i (whole on the
// master), two-hole-one-particle tensors X_aij (voo, sliced over j, Nv No
// doubles a slice) and vvo intermediates R_abi (sliced over i). A voo tensor
// is small, so most members hold a full copy on every process, gathered by
// broadcast (plain, or as H_ajk = 2 X_ajk - X_akj) or by reduction.
#pragma once
#include <cstdint>

namespace qv {

// Results whole on the master.
void rsd_XaijYai(const char* X, const char* Y, const char* R, int No, int Nv, double c, double e);  // R_j = e R + c sum (2X_aij - X_aji) Y_ai
void rsd_XaijkYajk(const char* Y, const char* X, const char* R, int No, int Nv, double c);  // R_i += c sum X_aijk (2Y_ajk - Y_akj)
void rsd_XabjkYajk(const char* Y, const char* X, const char* R, int No, int Nv, double c);  // R_b = c sum (2X_abjk - X_bajk) Y_ajk
void rsd_XabijYabi(const char* X, const char* Y, const char* R, int No, int Nv, double c);  // R_j += c sum X_abij (2Y_abi - Y_bai)
void rsd_XaiYa(const char* X, const char* Y, const char* R, int No, int Nv, double c);      // master: R_i += c sum X_ai Y_a
void rsd_XakiYakj(const char* R, const char* X, const char* Y, int No, int Nv, double c);   // R_ij += c sum H_aki Y_akj + H_aik Y_ajk
void rsd_XaijYbij(const char* R, const char* X, const char* Y, int No, int Nv, double c);   // R_ab = c sum H_aij Y_bij
void rsd_XaijYj(const char* R, const char* X, const char* Y, int No, int Nv, double c);     // R_ai = c sum H_aij Y_j
void rsd_XiYj(const char* R, const char* X, const char* Y, int n, double c);                // master: R_ij = c/2 (X_i Y_j + Y_i X_j)
// Three-index results.
void rsd_XaiYj(const char* R, const char* X, const char* Y, int No, int Nv, double c, double e);    // R_aij = e R + c X_ai Y_j
void rsd_XakijYk(const char* R, const char* X, const char* Y, int No, int Nv, double c, double e);  // R_aij = e R + c sum X_akij Y_k
void rsd_XakjYki(const char* R, const char* X, const char* Y, int No, int Nv, double c, double e);  // R_aij = e R + c sum X_akj Y_ki
void rsd_XbijYba(const char* R, const char* X, const char* Y, int No, int Nv, double c, double e);  // R_aij = e R + c sum Y_ba X_bij
void rsd_XaikYkj(const char* R, const char* X, const char* Y, int No, int Nv, double c, double e);  // R_aij = e R + c sum X_aik Y_kj
void rsd_XabijYj(const char* R, const char* X, const char* Y, int No, int Nv, double c);  // R_abi = c sum X_abij Y_j (vvo)
void rsd_XijklYakl(const char* R, const char* X, const char* Y, int No, int Nv);          // R_aij += sum X_ijkl Y_akl
void rsd_XabikYbkj(const char* R, const char* X, const char* Y, int No, int Nv);          // R_aij += sum X_abik (2Y_bkj - Y_bjk)
void rsd_XabkiYbkj(const char* R, const char* X, const char* Y, int No, int Nv);          // R_aij -= sum X_abki Y_bkj
void rsd_XabkjYbik(const char* R, const char* X, const char* Y, int No, int Nv);          // R_aij -= sum X_abkj Y_bik
// mode 0: R_abi = sum X_cabj Y_cij; else sum X_acbj (2Y_cji - Y_cij) - X_cabj Y_cji (vvo).
void rsd_XcabjYcij(const char* X, const char* Y, const char* R, int No, int Nv, int mode);
// Four-index results.
void rsd_XajkYi(const char* R, const char* X, const char* Y, int No, int Nv, double c);   // R_aijk = c H_ajk Y_i
void rsd_XaijYakl(const char* R, const char* X, const char* Y, int No, int Nv, double c); // R_ijkl = c sum H_aij Y_akl
void rsd_XbikYajk(const char* R, const char* X, const char* Y, int No, int Nv, double c); // R_abij = c sum X_bik HY_ajk + X_bki HY_akj
void rsd_XaikYbjk(const char* R, const char* X, const char* Y, int No, int Nv, double c); // R_abij = c sum HX_aik HY_bjk

namespace sd {
// The whole voo tensor on every process, by broadcast of each slice.
void gather_voo(const char* X, int No, int Nv, double* full);
// The same combined into H_ajk = 2 X_ajk - X_akj.
void gather_voo_h(const char* X, int No, int Nv, double* full);
// The whole sliced tensor (Ns slices of S) by reduction; adapt: each owned
// slice's n x n blocks replaced by 2P - P^T first.
void gather_by_reduction(const char* X, int64_t S, int Ns, double* full, int n, bool adapt);
}  // namespace sd

}  // namespace qv
