// Perturbation-response kernels for analytic second derivatives, one spin,
// one orbital set of n orbitals with no occupied and nv = n - no virtual.
// Per perturbation i (0 .. count - 1): AO matrices packed at i N(N+1)/2 of
// their records; virtual x occupied blocks (nv x no, column by column) and
// packed occupied blocks at offset + i stride (counted in doubles). The
// first five are collective (master reads and writes); the Hessian pair
// kernels run on the master alone. Orbitals column by column, n x n.
#pragma once
#include <cstdint>

namespace qv {

// Y_i = Cv^T F_i Co - (Cv^T Sao_i Co) diag(e_occ); S_i = Co^T Sao_i Co;
// W_i = Co^T F_i Co - (e_p + e_q) S_i(p, q) / 2.
void scfF0nnx(const char* Y, const char* W, const char* S, const char* F, const char* Sao, const char* orbitals,
              const char* energies, int64_t offY, int64_t offW, int64_t strideY, int64_t strideW, int n, int no, int count);
// Y_i += Cv^T F1_i Co; W_i += Co^T F1_i Co / 2.
void scfF1nnx(const char* Y, const char* W, const char* F1, const char* orbitals, int64_t offY, int64_t offW, int64_t strideY,
              int64_t strideW, int n, int no, int count);
// D_i = -Co S_i Co^T.
void scfS0nnx(const char* D, const char* orbitals, const char* S, int64_t offset, int64_t stride, int n, int no, int count);
// D_i = Cv U_i Co^T + Co U_i^T Cv^T.
void scfDnnx(const char* D, const char* orbitals, const char* U, int64_t offset, int64_t stride, int n, int no, int count);
// G_i = Cv^T F1_i Co + (e_a - e_i) U_i(a, i).
void scfFnnx(const char* G, const char* U, const char* F1, const char* orbitals, const char* energies, int64_t offset,
             int64_t stride, int n, int no, int count);
// H(k, l) -= sigma (tr(S_k W_l) + tr(S_l W_k)), l <= k, occupied blocks.
void scfSooxWooy(const char* H, const char* S, const char* W, int64_t offset, int64_t stride, int no, double sigma,
                 int count);
// H(k, l) += sigma (X_l . Y_k + X_k . Y_l), l <= k, virtual x occupied blocks.
void scfDvoxFvoy(const char* H, const char* X, const char* Y, int64_t offset, int64_t stride, int nv, double sigma, int no,
                 int count);

}  // namespace qv
