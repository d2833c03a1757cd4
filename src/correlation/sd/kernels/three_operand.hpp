// Three-operand kernels (a four-index tensor with two singles-like master
// records, both broadcast) and the transformations of the virtual pair of a
// doubles tensor to and from the atomic-orbital basis. No timers. C is an
// orbital record (N doubles per orbital: Nc core, then the occupied, then
// the virtual orbitals); only its virtual block is read.
#pragma once
#include <cstdint>

namespace qv {

// R_ijkl = sum_ab X_ai Y_bj Z_abkl (+ Y_ai X_bj Z_abkl when flag != 0).
void rsd_XaiYbjZabkl(const char* R, const char* Z, const char* X, const char* Y, int No, int Nv, int flag);
// The same, k of extent Ni, l of Nj, a Na, b Nb.
void usd_XaiYbjZabkl(const char* R, const char* Z, const char* X, const char* Y, int Ni, int Nj, int Na, int Nb);
// R_abij += c sum_kl Z_ijkl X_ak Y_bl (+ c Z_ijkl Y_ak X_bl when flag != 0).
void rsd_ZijklXakYbl(const char* R, const char* Z, const char* X, const char* Y, int No, int Nv, double c, int flag);
void usd_ZijklXakYbl(const char* R, const char* Z, const char* X, const char* Y, int Ni, int Nj, double c, int Na,
                     int Nb);
// R_nmij = sum_ab C_na X_abij C_mb (AO pair blocks N x N, sliced over j).
void rsd_CnaCnbXabij(const char* X, const char* R, const char* C, int N, int Nc, int No, int Nv);
void usd_CnaCnbXabij(const char* X, const char* R, const char* Ca, const char* Cb, int N, int Nc, int Ni, int Nj,
                     int Na, int Nb);
// R_abij += sum_nm C_na X_nmij C_mb.
void rsd_CnaCnbXnnij(const char* R, const char* X, const char* C, int N, int Nc, int No, int Nv);
void usd_CnaCnbXnnij(const char* R, const char* X, const char* Ca, const char* Cb, int N, int Nc, int Ni, int Nj,
                     int Na, int Nb);
// R_na += c sum_bij [(X_ij C)_nb (2Y - Y^T)_ab + (X_ij^T C)_nb (2Y^T - Y)_ab],
// R with the layout of C, its virtual block updated.
void rsd_XnbijYabij(const char* Y, const char* X, const char* C, const char* R, int N, int Nc, double c, int No,
                    int Nv);
// Ra_na += c sum (X_ij Cb)_nb Y_abij and Rb_nb += c sum (X_ij^T Ca)_na Y_abij;
// mixed = 0: Cb is Ca and Rb is Ra.
void usd_XnbijYabij(const char* Y, const char* X, const char* Ca, const char* Cb, const char* Ra, const char* Rb,
                    double c, int N, int Nc, int Ni, int Nj, int Na, int Nb, int mixed);

namespace sd {
void three_XaiYbjZabkl(const char* R, const char* Z, const char* X, const char* Y, int Ni, int Nj, int Na, int Nb,
                       bool flag);
void three_ZijklXakYbl(const char* R, const char* Z, const char* X, const char* Y, int Ni, int Nj, double c, int Na,
                       int Nb, bool flag);
// The master's record read at a double offset and broadcast.
void broadcast_master(const char* name, int64_t offset, int64_t count, double* buffer);
}  // namespace sd

}  // namespace qv
