// Reference integrals of the AM model over the explicit shells of its
// elements (atomic units). An atom enters as its centre (3 doubles, bohr),
// its element block of "am_data" (const unsigned char*, am_data.hpp) and,
// where a basis set is meant, a set flag (0 occupied, else virtual). A
// two-atom block is n_i x n_j with the bra index fastest; derivative forms
// return their arrays one after another in place of the block: 3 (d/dR_i)
// for two-centre blocks, 6 (d/dR_i, then d/dR_j; d/dR_k is minus their sum)
// with a third centre k, 12 (d/dR_1 .. d/dR_4) for four-index arrays.
// Every routine overwrites its whole output; scratch from the arena.
#pragma once

namespace qv {

using AmEl = const unsigned char*;

// order 0 overlap block; 1 its three R_i derivatives; -1 ten moment blocks
// about R_i (1, x, y, z, xx, yy, zz, xy, xz, yz).
void am_Sij(double* out, const double* Ri, const double* Rj, AmEl ei, AmEl ej, int seti, int setj, int order);
// Kinetic energy, orders 0 and 1.
void am_Tij(double* out, const double* Ri, const double* Rj, AmEl ei, AmEl ej, int seti, int setj, int order);
// Core Hamiltonian between the occupied sets: S_ij (eps_i + eps_j)/2.
void am_H0ij(double* out, const double* Ri, const double* Rj, AmEl ei, AmEl ej);
// -Q_k <i| 1/|r - R_k| |j>, Q_k the valence plus explicit core electrons.
void am_Vijq(double* out, const double* Ri, const double* Rj, const double* Rk, AmEl ei, AmEl ej, AmEl ek, int seti,
             int setj, int deriv);
// 2 sum_c (pq|cc) and -sum_c (pc|qc) over k's core orbitals.
void am_V0ijcc(double* out, const double* Ri, const double* Rj, const double* Rk, AmEl ei, AmEl ej, AmEl ek, int seti,
               int setj, int deriv);
void am_V0icjc(double* out, const double* Ri, const double* Rj, const double* Rk, AmEl ei, AmEl ej, AmEl ek, int seti,
               int setj, int deriv);
// Semilocal ECP of k (48-point radial rule).
void am_V0ijc(double* out, const double* Ri, const double* Rj, const double* Rk, AmEl ei, AmEl ej, AmEl ek, int seti,
              int setj, int deriv);
// Core shift sum_c (-eps_c) <p|c><c|q>.
void am_Vijc(double* out, const double* Ri, const double* Rj, const double* Rk, AmEl ei, AmEl ej, AmEl ek, int seti,
             int setj, int deriv);
// n_i x n_core: sqrt(-eps_c) <p|c> (deriv 1: three R_i derivative arrays).
void am_S0ic(double* out, const double* Ri, const double* Rk, AmEl ei, AmEl ek, int seti, int deriv);
// Field of k's reference density: sum_k d_k [(pq|kk) - x/2 (pk|qk)].
void am_Fij0kk(double* out, const double* Ri, const double* Rj, const double* Rk, AmEl ei, AmEl ej, double x, AmEl ek,
               int seti, int setj, int deriv);
// Every term of the third centre k.
void am_F0ijk(double* out, const double* Ri, const double* Rj, const double* Rk, AmEl ei, AmEl ej, double x, AmEl ek,
              int seti, int setj, int deriv);
// (12|34) over the chosen sets, element (p,q,r,s) at p + n1 (q + n2 (r + n3 s));
// restriction flags r12, r34, r13, r24 keep only shell quadruples with
// l1 = l2, l3 = l4, l1 = l3, l2 = l4 respectively.
void am_V0ijkl(double* out, const double* R1, const double* R2, const double* R3, const double* R4, AmEl e1, AmEl e2,
               AmEl e3, AmEl e4, int set1, int set2, int set3, int set4, int deriv, int r12, int r34, int r13, int r24);
// Reference occupations ne_l/(2l+1) over the occupied functions.
void am_d0i(double* d, AmEl e);
// Interaction energy of two reference densities (half of it when Ra and Rb
// are the same array); deriv: out[0..2] its gradient by R_a.
void am_V00(double* out, const double* Ra, const double* Rb, AmEl ea, AmEl eb, int deriv, double x);
// Energy of i's reference density in k's potential; deriv: gradient by R_i.
void am_V0q(double* out, const double* Ri, const double* Rk, AmEl ei, AmEl ek, int deriv);
// Coefficients C_L of R^-(L+1) in (a1 a2 | b1 b2) of one-centre products,
// a at (0, 0, R) and b at the origin: out[p4][p3][p2][p1][L], G slots
// (L_a1 + 1) + L_a2 + L_b1 + L_b2, L fastest.
void am_Qiijj(double* out, AmEl ea, AmEl eb, int seta1, int seta2, int setb1, int setb2);

}  // namespace qv
