// The rank-one decomposition of the three-index integrals on the
// density-fitted AO-basis bench ("RI_R_DECOMP"): every fit function's
// symmetric matrix A_m(p, q) = (pq|m) written as sum_l X[l][m] u_l u_l^T
// over one shared, growing set of vectors u_l, and the localisation of a
// set of vectors under sum_i sum_m A_m(i, i)^2. Prints only.
#pragma once

namespace qv {

// A_m packed at m N(N+1)/2 in the record Rnnm; at most Lmax (>= N) vectors,
// eigenvalues above thr counted; at most 32 cycles.
void decomp_Vijk(const char* Rnnm, int M, int N, int Lmax, double thr);
// Jacobi sweeps over the pairs of vectors that raise sum_i sum_m A_m(i, i)^2
// of the M packed N x N matrices R (rotated in place); C (N x N, rows) the
// accumulated rotation; at most 1024 sweeps. Prints one line.
void localmnn(double* R, double* C, int N, int M, double thr);

}  // namespace qv
