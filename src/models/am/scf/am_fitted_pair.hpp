// Fitted two-electron elements of an atom pair: in the pair's local frame
// as functions of the distance r, orthogonalised over the pair basis, and
// rotated into the molecular frame (hartree, bohr).
//
// Pair basis of the leading atom a and the other atom b: occupied(a),
// occupied(b), virtual(a), virtual(b), from 0, no_a, m = no_a + no_b and
// m + nv_a (no = (Lo+1)^2, nv = (Lv+1)^2, 0 for Lv = -1); u = nv_a + nv_b,
// n = m + u. Four-index arrays are pair-packed over it (P = n(n+1)/2 pairs,
// P(P+1)/2 doubles), the overlap packed symmetric. pair: the AmPair block,
// one: an AmOneCentre block (models/am/integrals/am_data.hpp).
#pragma once

namespace qv {

// The fitted overlap of the pair basis (deriv == 0) or its r-derivative.
void am_pSijr(double* S, const unsigned char* pair, int Lo_a, int Lo_b, int Lv_a, int Lv_b, double r, int deriv);
// Clears V and writes the fitted two-centre elements of the 55 g keys (or
// their r-derivatives). The one-centre blocks are not read.
void am_pVijr(double* V, const unsigned char* one_a, const unsigned char* one_b, const unsigned char* pair, int Lo_a,
              int Lo_b, double r, int Lv_a, int Lv_b, int deriv);
// One key's block at offsets (i0, j0, k0, l0) of V: count records, kind 0
// (am_ufij, no multipole cut-off), 1 (am_uvij, cut-off La+Lb+Lc+Ld) or 2
// (am_ufij, cut-off La+Lb+Lc+Ld); flags as the four-index containers.
void am_pv1ijr(double* V, const unsigned char* records, int i0, int j0, int k0, int l0, double r, int La, int Lb,
               int Lc, int Ld, int flag1, int flag2, int flag3, int kind, int count, int deriv);
// V += x times the atom's one-centre elements, its occupied set at function
// O and its virtual set at W of V's basis.
void am_pVi(double* V, const unsigned char* one, int O, int W, int Lo, int Lv, double x);
// V += x times one class block of count parameters.
void am_pv1i(double* V, const double* parameters, int i0, int j0, int k0, int l0, double x, int La, int Lb, int Lc,
             int Ld, int flag1, int flag2, int flag3, int count);
// The orthogonalised pair elements without the atoms' own one-centre part;
// with dV (not null) also their r-derivative.
void am_pVSijr(double* V, double* dV, const unsigned char* one_a, const unsigned char* one_b, const unsigned char* pair,
               int Lo_a, double r, int Lo_b, int Lv_a, int Lv_b);
// The row i of the packed index k = i(i+1)/2 + j.
int ijsqrt(int k);
// The records the fitted builders read of pair key k (the key table of
// am_data.hpp), or of the triple table r (oo, vo, ov, vv), for a pair whose
// leading atom i has the sets Lo_i, Lv_i and the other atom Lo_j, Lv_j; 0
// when a set the key names is absent.
int am_pair_key_need(int k, int Lo_i, int Lo_j, int Lv_i, int Lv_j);
int am_triple_key_need(int r, int Lo_i, int Lo_j, int Lv_i, int Lv_j);

// am_pVSijr rotated into the molecular frame of Ra (leading atom) and Rb:
// one array (deriv == 0) or its three derivatives by Ra_x, Ra_y, Ra_z.
void am_pVSiijj(double* out, const double* Ra, const double* Rb, const unsigned char* one_a, const unsigned char* one_b,
                const unsigned char* pair, int Lo_a, int Lo_b, int Lv_a, int Lv_b, int deriv);
// out = in with all four indices rotated by the T_l of each shell (T: one
// pointer per degree, rotCll's layout); out may be in.
void am_vccccij(double* out, const double* in, double* const* T, int L1, int L2, int L3, int L4);
// out = three arrays, the derivatives of the rotated array by X_x, X_y, X_z
// at fixed local elements; in is read first, so out may be in.
void am_vccccxij(double* out, const double* in, double* const* T, int L1, int L2, int L3, int L4);
// out[:, s] = alpha in[:, s] T_l^(e) + beta out[:, s] over the columns of each
// shell of the four sets in turn (rows x n arrays, rows fastest).
void am_vnclij(double* out, const double* in, double* const* T, int rows, int L1, int L2, double alpha, double beta,
               int L3, int L4, int e);
// Prints the three derivative arrays of am_pVSiijj beside their central
// differences in Ra (step 1e-4).
void am_pVSiijj_test1(const unsigned char* one_a, const unsigned char* one_b, const unsigned char* pair,
                      const double* Ra, const double* Rb, int Lo_a, int Lo_b, int Lv_a, int Lv_b);
// Prints the r-derivatives of am_pSijr and am_pVijr, and of am_pVSijr,
// beside their central differences (step 1e-4).
void am_pVijr_test1(const unsigned char* one_a, const unsigned char* one_b, const unsigned char* pair, int Lo_a,
                    int Lo_b, int Lv_a, double r, int Lv_b);
void am_pVSijr_test1(const unsigned char* one_a, const unsigned char* one_b, const unsigned char* pair, int Lo_a,
                     int Lo_b, int Lv_a, double r, int Lv_b);

}  // namespace qv
