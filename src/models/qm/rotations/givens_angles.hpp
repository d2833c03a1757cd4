// Orthogonal n x n matrices (full, row-major) parametrised by n(n-1)/2
// Givens angles: C(theta) = G_(K-1) ... G_1 G_0 applied to the identity, the
// angle of the pair (i, j), j < i, at k = i(i-1)/2 + j; G_k turns row j into
// c row_j + s row_i and row i into c row_i - s row_j. With a matrix G (the
// derivative of an energy with respect to C) the linear functional
// E = sum G[a][b] C[a][b] gives the gradient g = dE/dtheta and its
// derivative along a direction, gx = H d.
#pragma once

#include <cstdint>

namespace qv {

void rot2Ca(double* C, const double* angles, int n);
// C = C(theta), D = sum_k d_k dC/dtheta_k.
void rot2Cax(double* C, double* D, const double* angles, const double* d, int n);
// D at theta = 0: K[j][i] = d_k, K[i][j] = -d_k.
void rot2Cax0(double* K, const double* d, int n);
// g_k = dE/dtheta_k, written.
void rot2Cag(double* g, const double* G, const double* angles, int n);
// g_k += G[j][i] - G[i][j]: the gradient at theta = 0, added.
void rot2Cag0(double* g, const double* G, int n);
// gx = H(theta) d, written.
void rot2Cagx(double* gx, const double* G, const double* angles, const double* d, int n);
// gx = H(0) d, written.
void rot2Cagx0(double* gx, const double* G, const double* d, int n);
// Angles with C(angles) = C for a proper rotation; C (destroyed) is turned
// into the identity. An undefined angle (both elements zero) is stored 0.
void rot2aC(double* angles, double* C, int n);
// Labels: the second int32 of each item's pair; a pair is alike when both
// label arrays agree for its two items. mode 0 selects the alike pairs,
// other modes the others. rot2a0 zeroes the selected angles, rot2a0i lists
// base + k of each; both return the count.
int rot2a0(double* angles, const int32_t* labelsA, const int32_t* labelsB, int n, int mode);
int rot2a0i(int32_t* list, const int32_t* labelsA, const int32_t* labelsB, int base, int n, int mode);

// Central-difference checks (step 2^-20), printed.
void rot2Cax_test(const double* angles, int n);
void rot2Cag_test(const double* angles, int n);
void rot2Cagx_test(const double* angles, int n);
void rot2Cagx_test1(const double* G, const double* angles, const double* d, int n);
void rot2aC_test(const double* C, int n);

}  // namespace qv
