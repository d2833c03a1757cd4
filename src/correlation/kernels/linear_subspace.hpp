// Preconditioned subspace solver of (A + lambda_i) x_i = -g_i for m
// right-hand sides, by reverse communication over records on the master:
// the caller applies the symmetric A to the trial vectors it is handed.
// Records (vectors of n doubles, slot k at byte 8 k n): solutions,
// right-hand sides, orthonormal trial vectors b_k, products A b_k,
// preconditioner (multiplied in element by element), subspace matrix
// (packed, (j, i) = b_i . A b_j) and subspace right-hand sides ((k, i) at
// i K + k = b_k . g_i).
#pragma once

namespace qv {

// One step. nsub: trial vectors whose rows are stored; nnew: vectors added by
// the last call, whose products the caller has now formed. First call with
// nsub = nnew = 0: the preconditioned right-hand sides, orthonormalised
// (norms not above *threshold dropped), become the trial vectors. Later
// calls absorb the new products, solve the subspace problem (plain, or with
// |x_i| <= *steplimit when steplimit is given), write x, xnorm (may be null)
// and the residual norms rnorm, and append the preconditioned residuals
// orthogonal to the trial space whose norms exceed *threshold. On return
// nsub = the old nsub + nnew and nnew = the vectors appended (0: converged);
// both are broadcast from the master. Every process calls it.
void LinEq1(const char* solutions, const char* rhs, const char* trial, const char* products,
            const char* preconditioner, const char* subspace, const char* subspace_rhs, double* xnorm, double* rnorm,
            const double* threshold, const double* steplimit, int* nsub, int* nnew, int m, int n);

}  // namespace qv
