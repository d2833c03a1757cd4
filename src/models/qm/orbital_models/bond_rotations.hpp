// The rotation functional of an orthonormal set of m bond orbitals C
// (n x m): the locality penalty of every orbital (locality_penalty.hpp),
// plus, with F, the energies of the first k orbitals and lam times the
// squared Fock couplings of every pair. Its variables are the m(m-1)/2
// angles of pairs (i, j), i > j, at i(i-1)/2 + j, applied by rotate, so the
// set stays orthonormal. Collective: the master holds C, F and the results.
#pragma once

#include <cstdint>

namespace qv {

struct BondPenalty {
  double lam, w, z, s;  // coupling weight and the locality penalty's weight, saturation, softening
};

// E and g = dE/dX at X = 0.
void qm_t_fCboo(double* E, double* g, const double* F, const double* C, const int32_t* offsets, int natoms, int m,
                int k, const BondPenalty& p);
// Hx = the Hessian of E(C exp(K(X))) at X = 0 applied to X.
void qm_t_fxCboo(double* Hx, const double* F, const double* C, const double* X, const int32_t* offsets, int natoms,
                 int m, int k, const BondPenalty& p);
// Restricted Newton steps (radius 0.03125 on the largest angle) until the
// largest gradient element is at most tol; C rotated in place. Returns 0
// converged, 1 at maxit (it says so).
int qm_t_fCboo_opt2(const double* F, double* C, const int32_t* offsets, int natoms, int m, int k, const BondPenalty& p,
                    double tol, int maxit);
// Conjugate directions with Hessian products and a secant line search; as opt2.
int qm_t_fCboo_opt1(const double* F, double* C, const int32_t* offsets, int natoms, int m, int k, const BondPenalty& p,
                    double tol, int maxit);
// Prints the gradient and the Hessian columns against central differences (angle step 2^-16).
void qm_t_fCboo_test(const double* F, const double* C, const int32_t* offsets, int natoms, int m, int k,
                     const BondPenalty& p);

}  // namespace qv
