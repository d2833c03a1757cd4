// The few lowest eigenpairs of a large symmetric matrix by a block Davidson
// iteration with the diagonal preconditioner, and the packed-matrix form.
// Local, no messages. Eigenvalues ascend; vector k is the n values from
// V + k n with its largest component positive (as diagm gives them).
#pragma once
#include <cstdint>
#include <functional>

namespace qv {

// Y (nv vectors of n, Y + j n) = A X for X likewise.
using BlockProduct = std::function<void(const double* X, double* Y, int nv)>;

// The k lowest eigenpairs of A (diagonal d) to residual norms below tol;
// false when the iteration stalls or reaches its limit (the last Ritz pairs stand).
// start (k vectors of n, or null) begins the subspace there, for a matrix
// close to one whose roots they were; without it, at the smallest of d.
bool davidson_low(const BlockProduct& product, const double* d, double* V, double* w, int64_t n, int k, double tol,
                  const double* start = nullptr);
// The same for A packed (A(I, J), J <= I, at I(I+1)/2 + J; not changed).
bool diagm_low(const double* A, double* V, double* w, int64_t n, int k, double tol);
// Y = A X for nv vectors and A packed.
void packed_products(const double* A, const double* X, double* Y, int64_t n, int nv);

}  // namespace qv
