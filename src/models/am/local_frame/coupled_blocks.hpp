// Four- and six-index local-frame blocks in coupling-tensor form: each pair of
// shells on one centre is expanded in coupled degrees L through C(L; a, b),
// and the coupled degrees meet through a coupling tensor, an axial multipole
// coefficient or a two-centre diagonal block.
//
// Four-index block (l1, l2 | l3, l4): element (p, q, r, s) at
// p + (2l1+1)(q + (2l2+1)(r + (2l3+1) s)), the pair (p, q) one charge
// distribution (row P) and (r, s) the other (column Q). Six-index block: three
// such pairs, P1 + g1 (P2 + g2 P3). Every v-form clears its block first and
// returns its number of values (0 for negative degrees); scratch from the
// arena. Degrees up to 3 on every shell.
#pragma once

namespace qv {

// One centre: one value per L = max(|l1-l2|, |l3-l4|) .. min(l1+l2, l3+l4),
// step 2 (none when l1+l2+l3+l4 is odd): block += v_L sum_M C(L; l1, l2)[M, P]
// C(L; l3, l4)[M, Q].
int am_vmmmmi(double* out, const double* values, int l1, int l2, int l3, int l4);
// Its projection; prints "u(L|l1,l2|l3,l4)=value" for every value.
int am_ummmmi(double* values, const double* B, int l1, int l2, int l3, int l4);

// a, b on the first centre, c, d on the second: for K = |a-b|+|c-d| ..
// min(Lmax, a+b+c+d) step 2 and L1 + L2 = K, the two-centre block of
// am_vmimj (flag != 0) or am_vmmij (flag 0) between L1 and L2, coupled by
// C(L1; a, b) and C(L2; c, d); min(L1, L2) + 1 values per (L1, L2).
int am_vmmimmj(double* out, const double* values, int a, int b, int c, int d, int Lmax, int flag);
int am_ummimmj(double* values, const double* B, int a, int b, int c, int d, int Lmax, int flag);

// a on the first centre, b, c, d on the second: for L over (c, d) and J over
// (b, L), the am_vmmij block (a, J) coupled by C(J, b, L) and C(L; c, d);
// min(a, J) + 1 values per (L, J).
int am_vmmijmmjj(double* out, const double* values, int a, int b, int c, int d);
int am_ummijmmjj(double* values, const double* B, int a, int b, int c, int d);

// One centre in an axial field: one value per (L over (c, d), J over (a, b),
// K = |L-J| .. min(Lmax, L+J)), coupled through the zonal part of C(J, L, K).
int am_vmmiimmiij(double* out, const double* values, int a, int b, int c, int d, int Lmax);

// One centre, six indices: one value per (L1, L2, L3) over the three pairs
// obeying the triangle rule, coupled by C(L1, L2, L3); zero values skipped.
int am_vmmmmmmi(double* out, const double* values, int l1, int l2, int l3, int l4, int l5, int l6);

// Project B, rebuild it and print "L=a,b,c,d nu=... rmax=...".
void am_ummimmj_test(const double* B, int a, int b, int c, int d, int Lmax, int flag);
void am_ummijmmjj_test(const double* B, int a, int b, int c, int d);
// Prints "Sii:" B B^T (packed), "Sjj:" C C^T (packed) and "A:" B A C^T
// (B n x nb, C n x nc, A nb x nc).
void test_BAB(const double* A, const double* B, const double* C, int n, int nb, int nc);

}  // namespace qv
