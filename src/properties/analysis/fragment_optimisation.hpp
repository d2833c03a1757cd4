// Optimisation of the fragment functions on a fixed grid (layouts in
// fragment_functions.hpp). Collective: every process passes its own shells
// and points; the result is left in F on the master.
#pragma once
#include <cstdint>

namespace qv {

// Self-consistent tables F = P(F), the spherical projection of the shares,
// by a fixed-point iteration with a five-vector DIIS history; init 1 starts
// from exp(-r) for every atom. Ends when the radially weighted residual norm
// is at most tol, or after maxit iterations.
void atpart_proj(double* F, const double* coords, const double* r, const double* w, const double* rho,
                 const double* xyz, double s, double tol, const double* W, const int32_t* N, int m, int nrad, int n,
                 int lF, int natoms, int start, int count, int init, int maxit);
// The information distance over the points of weights Wt, plus lambda/2 times
// the squared first moments of the shares (lambda > 0), minimised by truncated
// Newton steps with a preconditioned conjugate-gradient inner loop.
void atpart_minf(double* F, const double* coords, const double* rho, const double* xyz, const double* W,
                 const double* Wt, double s, double lambda, const double* w, const int32_t* N, int m, int nrad, int n,
                 int lF, int sq, int natoms, int start, int count, int maxouter, int maxinner);
// The information distance minimised with the atoms' first moments held at
// zero to first order (every step projected); the arguments of atpart_minf,
// lambda unused.
void atpart_opt(double* F, const double* coords, const double* rho, const double* xyz, const double* W,
                const double* Wt, double s, double lambda, const double* w, const int32_t* N, int m, int nrad, int n,
                int lF, int sq, int natoms, int start, int count, int maxouter, int maxinner);

}  // namespace qv
