// The density-fitted form of the restricted transformation: the Fock blocks
// and the six final blocks of rsd_Rnnnn (same names, layouts and slicing),
// the four-index values being fitted, (xy|zw) = sum_k Q[k, x, y] Q[k, z, w]
// with Q = V' (m|xy), V' the second packed matrix of the metric record: a
// symmetric V' with V' V' = V^-1, or the L D L^T factor of -V, which gives
// V' = D^-1/2 L^-1 (scf/ri/metric_factor.hpp).
//
// Fit-index records ("ci.R" + m + orbital letters), sliced over the last
// index, every slice holding all M fit functions: Rmoo [m, j, i] (m|ji),
// Rmvo [m, a, i] (m|ai), Rmvv [m, a, b] (m|ab); Q in their place after
// riQmvo. Rmno, Rmnv are the per-process half transforms of riRmon.
#pragma once

namespace qv {

// Collective. Names: three-index index and value records, metric ("VMM"),
// AO Fock, orbitals; Fno, Fnv, Foo, Fvo, Fvv, eo, ev; Rmno, Rmnv, Rmoo,
// Rmvo, Rmvv; Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv. singles: Fvo, Rvooo
// and Rvvvo; Rvvvv is always made. Each step's time is printed.
void rsd_ri_Roooo(const char* index, const char* values, const char* metric, const char* fock, const char* orbitals,
                  const char* Fno, const char* Fnv, const char* Foo, const char* Fvo, const char* Fvv, const char* eo,
                  const char* ev, const char* Rmno, const char* Rmnv, const char* Rmoo, const char* Rmvo,
                  const char* Rmvv, const char* Roooo, const char* Rvooo, const char* Rvvoo, const char* Rvovo,
                  const char* Rvvvo, const char* Rvvvv, int M, int N, int Nc, int No, int Nv, int singles);

// Every owned slice (M x count) of in replaced by V' slice into out (sized
// here; out may be in), V' from the second packed M x M matrix of metric.
void riQmvo(const char* out, const char* in, const char* metric, int M, int count, int slices);
// Q: slices of M x b. out[x, y, j, i] = sum_k Q[k, x, j] Q[k, y, i].
void riRvvoo(const char* out, const char* Q, int M, int slices, int b);
// X: n slices of M x n; Y: slicesY slices of M x slicesY.
// out[x, y, z, i] = sum_k X[k, x, y] Y[k, z, i].
void riRvovo(const char* out, const char* X, const char* Y, int M, int slicesY, int n);
// X: n slices of M x b; Y: n slices of M x n.
// out[x, y, k, j] = sum_m X[m, x, k] Y[m, y, j], x < b, y, k < n.
void riRvooo(const char* out, const char* X, const char* Y, int M, int n, int b);
// X: n slices of M x n; Y: nY slices of M x n.
// out[x, y, j, i] = sum_m X[m, x, j] Y[m, y, i], i < nY.
void riRvvvo(const char* out, const char* X, const char* Y, int M, int nY, int n);

}  // namespace qv
