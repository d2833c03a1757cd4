// Preconditioned subspace (Davidson) steps for the lowest eigenpairs of a
// symmetric operator the caller applies, by reverse communication over
// records on the master (vectors of n doubles, slot k at byte 8 k n):
// eigenvectors, orthonormal trial vectors b_k, products A b_k, the
// preconditioning diagonal D, and the packed subspace matrix ((k, j),
// j <= k, at k(k+1)/2 + j, = b_j . A b_k).
#pragma once

#include <vector>

namespace qv {

// The Gram matrix of the products that the lowest-roots guard reads,
// (k, j), j <= k, at k(k+1)/2 + j = A b_j . A b_k (packed as the subspace
// matrix), for its first rows products; held by the caller of SecEq1 from
// step to step of one subspace (the products of old trial vectors do not
// change), so that a step forms only the rows of the products added since.
// Rows beyond a call's old subspace are a new subspace's: all are formed
// again. Master only.
struct ProductGram {
  int rows = 0;
  std::vector<double> packed;
};

// One step: absorbs the products of the nnew newest trial vectors, writes
// the nroots lowest eigenvalues (ascending), eigenvectors and residual
// norms |A x - e x|, and appends the residuals divided by D (mode 2: by
// D^2), orthogonal to every trial vector, for the roots whose norms exceed
// *threshold. At most batch vectors of n are held at once. capacity > 0:
// the trial record holds that many slots and vectors beyond them are not
// appended (the caller sees unconverged norms with nnew = 0). On return
// nsub = the old nsub + nnew, nnew = the vectors appended, broadcast from
// the master. watch > 0: the next watch Ritz pairs above the roots are
// corrected too while their intervals (eigenvalue -+ residual norm) reach
// below the last root (the lowest-roots guard; nothing of them is written),
// from the Gram matrix of the products kept in *gram (null: formed whole
// for the call). Every process calls it.
void SecEq1(const char* eigenvectors, const char* trial, const char* products, const char* diagonal,
            const char* subspace, double* eigenvalues, double* rnorm, const double* threshold, int* nsub, int* nnew,
            int n, int nroots, int batch, int mode, int capacity = 0, int watch = 0, ProductGram* gram = nullptr);

// The lowest-roots guard's check once SecEq1 adds nothing more
// (numlib/numerics/root_guard.hpp): appends after the nsub trial vectors,
// orthonormal to them, unit vectors at the configurations of diagonal below
// wn (the last root) plus the shift of the diagonal over the matrix's own
// (from the unit trial vectors) that the trial space does not hold, and at
// the lowest configurations of symmetries the trial vectors and products
// never reached; at most max, within capacity (> 0). Returns how many
// (broadcast): 0, no lower root was missed. Every process calls it.
int SecEqGuard(const char* trial, const char* products, const char* diagonal, const char* subspace, int n, int nsub,
               double wn, int max, int capacity);

// The diagonal of single excitations e_a - e_i (alpha block, then, unless
// restricted, the beta block; excitation (i, a) at i nv + a) from the
// orbital energies of eps_a and eps_b after ncore core orbitals, and count
// unit start vectors at the smallest of them (the first on ties), with
// print != 0 listed under " initial vectors:". Master only.
void T0CISu(const char* vectors, const char* diagonal, const char* eps_a, const char* eps_b, int ncore, int noa,
            int nob, int nva, int nvb, int restricted, int count, int print);

}  // namespace qv
