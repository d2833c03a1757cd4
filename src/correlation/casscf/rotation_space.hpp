// The orbital rotation vector of CASSCF and the operations on it. Blocks, in
// order: inactive -> active (t + i no), active -> active when U = 1
// (t(t-1)/2 + u, t > u), inactive -> virtual (a + i nv), active -> virtual
// (a + t nv); element (p, q) rotates the later orbital p against q.
// Orbital records hold orbital k at k N. Master-only record work.
#pragma once
#include <cstdint>

namespace qv {

// Length of the rotation vector.
int64_t rotation_length(int N, int nc, int no, int U);
// g_pq = C_p^T G_q - C_q^T G_p (G: N x (nc+no), no virtual columns); *gmax = max |g| (master).
void mcGvo(const char* g, const char* G, const char* C, double* gmax, int N, int nc, int no, int U);
// A = 1 / (d + s), d the orbital-energy differences e_p - e_q in the vector's
// layout, s = 0.125 - min d when min d <= 0.125, else 0. The density record is not read.
void mcAvo(const char* A, const char* ea, const char* density, int N, int nc, int no, int U);
// C1 = C kappa(x_k), kappa_pq = x_pq, kappa_qp = -x_pq: the first-order orbitals of vector k.
void mcX1vo(const char* x, const char* C1, const char* C, int k, int N, int nc, int no, int U);
// Applies the step: for each element in vector order, with theta = x_pq,
// C_q <- cos theta C_q + sin theta C_p, C_p <- cos theta C_p - sin theta C_q.
void mcXvo(const char* x, const char* C, int N, int nc, int no, int U);
// n x n matrix K (element [i][j] at i n + j) and packed strict lower triangle
// x: mode <= 0 K[i][j] = -x_ij, K[j][i] = x_ij; mode > 0 x_ij = (K[i][j] - K[j][i]) / 2.
void movxoo(double* K, double* x, int n, int mode);

}  // namespace qv

namespace qv {

// Hessian times trial vector k of the vector record into slot k of the
// product record, from G, its first-order change G1 along the trial
// vector's rotation, and the orbitals (the symmetric orbital Hessian of the
// exponential parametrisation; collective, the master works).
void mcG1vo(const char* y, const char* x, const char* G, const char* G1, const char* C, int k, int N, int nc, int no,
            int U);

}  // namespace qv
