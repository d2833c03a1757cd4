// Coulomb sums of point charges, directly and through multipole expansions.
// Sets of N charges q at X (3 doubles each); energies q_i q_j / r_ij without a
// unit factor. Gradients (3 per point) and potentials (one per point) are
// added to, never cleared. Moments and expansions as in multipole_tensors.hpp.
#pragma once
#include <cstdint>

namespace qv {

// E += sum over i > j of q_i q_j / r_ij; G += dE/dX when G is not null.
void mm_v00nnii(double* E, double* G, const double* X, const double* q, int N);
// E += sum_i sum_j q1_i q2_j / r_ij; G1, G2 the gradients when G1 is not null.
void mm_v00nnij(double* E, double* G1, double* G2, const double* X1, const double* X2, const double* q1,
                const double* q2, int N1, int N2);
// With the gradient always and the potentials V_i += sum_(j != i) q_j / r_ij.
void mm_v00xnnii(double* E, double* G, double* V, const double* X, const double* q, int N);
void mm_v00xnnij(double* E, double* G1, double* G2, double* V1, double* V2, const double* X1, const double* X2,
                 const double* q1, const double* q2, int N1, int N2);

// E += sum M_A,i (-1)^deg(j) W_(i+j)(A - B) M_B,j for two moment sets of
// order p (M_B is changed during the call and restored).
void mm_u00mmij(double* E, const double* MA, double* MB, const double* A, const double* B, int p);
// E += sum_k q_k sum_j W_j(C - X_k) M_j: charges in the potential of moments M at C.
void mm_u00nmij(double* E, const double* q, const double* M, const double* X, const double* C, int N, int p);
// VA += the potential coefficients at A of MB, VB += those at B of MA (order p).
void mm_v00mmij(double* VA, double* VB, const double* MA, const double* MB, const double* A, const double* B, int p);

// Over box pairs (a, b): a = b the pairs i > j of box a, else all i in a and
// j in b; box k covers points S[k] .. S[k+1] - 1. Energy only.
void mm_Enn_p2(double* E, const double* q, const double* X, const int32_t* S, const int32_t* pairs, int npairs);
// Over box pairs: mm_u00mmij of the boxes' moment sets (stride ncomp(p)) and centres.
void mm_Emm_p2(double* E, double* M, const double* C, const int32_t* pairs, int npairs, int p);

// S_L(r) = sum_(i,k = 0 .. L) C(i+k, k) r^-(i+k+1), the part of the series of
// 1/(r - 2) that a two-centre expansion of order L keeps.
double rmmmax(int L, double r);
// Prints the table of log2 of the expansion accuracy for r = r0 + i dr.
void rmmmaxtab(int nrows, int Lmax, double r0, double dr);

// Check and timing drivers (print only): multipole energies and potentials
// against the direct sums; timings of the direct and expanded sums.
void mm_v00mmij_test(const double* qA, const double* qB, const double* XA, const double* XB, int p, int NA, int NB);
void mm_v00_tim(const double* qA, const double* qB, const double* XA, const double* XB, int p, int NA, int NB);
// Unit charges on two unit spheres r apart (the points of the Lebedev rule of
// degree l, every pair once): the largest error of the order-L expansion for
// L = 0 .. Lmax beside the bound 1/(r - 2) - S_L(r) and 2 (r - 1)^-(L+1).
void multip_test(int Lmax, int l, double r);

}  // namespace qv
