// Multipole moments of point charges, their translations, local expansions
// and cubes of any degree (conventions of multipole_tensors.hpp). T: exponent
// triples (nlxyz); K_e: cube offsets for edge e (klxyz); a paired set holds
// two component sets interleaved, the pair of component c at 2c, 2c + 1.
#pragma once
#include <cstdint>

namespace qv {

// Q (assigned) = moments of order p about C of the N charges q at X.
void mm_qnxyz(double* Q, const int32_t* T, const double* q, const double* X, const double* C, int p, int N);
// G_i += q_i grad phi(X_i), phi the local expansion V of order p about C.
void mm_q1nxyz(double* G, const double* V, const int32_t* T, const double* q, const double* X, const double* C, int p,
               int N);
// In place: mode > 0 moves moments to a new centre (d = old - new centre);
// mode <= 0 moves a local expansion to a new point (d = new - old point).
void mm_qoxyz(double* M, const double* d, const int32_t* T, int p, int mode);
// One axis pass of mm_qoxyz: I the inverse index cube of edge p + 1, strides
// of the pass axis, the line axis and the plane axis, d along the pass axis.
void mm_qoxyz1(double* M, const int32_t* I, int s_axis, int s_line, int s_plane, int p, double d, int mode);
// Negates the components of odd degree <= n.
void mm_xyzneg(double* Q, int n);
// Z[2c] = (-1)^deg(c) A[c], Z[2c+1] = B[c], c < ncomp(n).
void mm_d2xyz(double* Z, const double* A, const double* B, int n);
// A[c] += Z[2c], B[c] += (-1)^deg(c) Z[2c+1].
void mm_v2xyz(const double* Z, double* A, double* B, int n);
// Cube of degree n and edge e >= n + 1 from f[0 .. n] (mm_f0) and R; entries
// above degree n keep their contents. Two loop arrangements, identical results.
void mm_wnxyz(double* W, const double* f, const double* R, int e, int n);
void mm_wnxyz1(double* W, const double* f, const double* R, int e, int n);
// V_i += sum_j W[K(i) + K(j)] M_j, i < ncomp(a), j < ncomp(b).
void mm_vnxyz(double* V, const double* M, const double* W, const int32_t* K, int a, int b);
// P[2i + h] = sum_j W[K(i) + K(j)] Z[2j + h], h = 0, 1 (assigned).
void mm_vnxyz2(double* P, const double* Z, const double* W, const int32_t* K, int a, int b);

}  // namespace qv
