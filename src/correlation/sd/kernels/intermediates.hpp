// Three-occupied (R_akij, a fastest, then k, i, sliced over j) and
// three-virtual (R_abci, sliced over i) intermediates from two doubles-like
// tensors, reduced onto the owner of each result slice.
#pragma once

namespace qv {

// R_akij = c sum_bc X_bcak Y_bcij (usd_: k of extent Nj, N4 Na pairs bc).
void rsd_XbcakYbcij(const char* R, const char* X, const char* Y, int No, int Nv, double c);
void usd_XbcakYbcij(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int N4);
// R_akij = sum_bl (X_bikl Y_bajl + X_bjkl Y_abil).
void rsd_XbiklYbajl(const char* R, const char* X, const char* Y, int No, int Nv);
// R_akij = -sum_bl X_bjlk (2 Y_abil - Y_bail).
void rsd_XbjklYabil(const char* R, const char* X, const char* Y, int No, int Nv);
// R_akij = e R + c sum_bl X_bilk Y_balj (k of extent Nj).
void usd_XbilkYbalj(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nl, double c, double e, int Na,
                    int Nb);
// R_akij = e R + c sum_bl X_bikl Y_ablj (k of extent Nj).
void usd_XbiklYablj(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nl, double c, double e, int Na,
                    int Nb);
// R_akij = e R + c sum_bl X_bjlk Y_abil (k of extent Nj).
void usd_XbjlkYabil(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nl, double c, double e, int Na,
                    int Nb);
// R_abci += c sum_jk (2 X_abjk - X_bajk) Y_cijk (usd_: plain, k of extent Ni, N4 Nc pairs ab).
void rsd_XabjkYcijk(const char* R, const char* X, const char* Y, int No, int Nv, double c);
void usd_XabjkYcijk(const char* R, const char* X, const char* Y, int Nj, int Ni, int Nc, double c, int N4);

}  // namespace qv
