// Orbital-response kernels over three orbital groups of one orbital set:
// after s skipped (core) orbitals, h1 closed, h2 open and h3 virtual ones.
// ThreeGroupVector (R3 = h2 h1 + h3 h1 + h3 h2 doubles): blocks 21 (h2 x h1),
// 31 (h3 x h1), 32 (h3 x h2), each column by column -- the restricted
// open-shell RotationVector of step_kernels.hpp. Y is an n x n record whose
// column j belongs to orbital j; Fock and density matrices are packed.
// All kernels but scfXdiv are collective (the master reads and writes).
#pragma once
#include <cstdint>

namespace qv {

int64_t three_group_count(int h1, int h2, int h3);

// Y (n x k, at the start of its record) = alpha F C_k + beta Y; beta = 0
// reads no old Y.
void scfFnnCno(const char* F, const char* orbitals, const char* Y, int n, int k, double alpha, double beta);
// G21 = C2^T Y1 - Y2^T C1, G31 = C3^T Y1 - Y3^T C1, G32 = C3^T Y2 - Y3^T C2.
void scfCnvYno(const char* G, const char* Y, const char* orbitals, int n, int s, int h1, int h2, int h3);
// Master: X = sigma G over orbital-energy differences (block 31 halved).
void scfXdiv(const char* X, const char* G, const char* energies, int s, int h1, int h2, double sigma, int h3);
// Y = the Fock-matrix part of the orbital Hessian applied to X.
void scfY0vo(const char* Y, const char* X, const char* Fa, const char* Fb, const char* orbitals, int n, int s, int h1,
             int h2, int h3);
// First-order alpha and beta densities of the rotation X, times sigma.
void scfD1vo(const char* Da1, const char* Db1, const char* orbitals, const char* X, int n, int s, double sigma, int h1,
             int h2, int h3);
// Y += the two-electron part of the Hessian product from the Fock matrices
// F1a, F1b of the first-order densities.
void scfF1vo(const char* Y, const char* F1a, const char* F1b, const char* orbitals, int n, int s, int h1, int h2,
             int h3);
// Columns s .. s + h1 + h2 + h3 - 1 of Y += sigma times the first-order
// change of the generalised Fock product under the rotation X.
void scfY1vo(const char* Y, const char* orbitals, const char* X, const char* Fa, const char* Fb, int n, double sigma,
             int s, int h1, int h2, int h3);

}  // namespace qv
