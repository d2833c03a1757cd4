// Coefficient functionals of bond orbitals: m orbitals C (n x m, not
// necessarily normalised or orthogonal), normalised inside (q_i = c_i/|c_i|),
// S = Q^T Q, W = Q^T F Q, with the locality penalty of locality_penalty.hpp
// on every q_i:
//   penalised (b >= 0): c sum_i>j S_ij^2 + a sum_i W_ii + b sum_i>j W_ij^2 + penalty,
//   subspace  (b < 0):  c sum_i>j S_ij^2 + tr(S^-1 W) + penalty.
// Gradients and Hessian products are with respect to C. Collective: the
// master holds every array and result.
#pragma once

#include <cstdint>

namespace qv {

struct BondCoefficients {
  double a, b, c, w, z, s;
};

void qm_t_EC0b(double* E, double* G, const double* F, const double* C, const int32_t* offsets, int natoms, int m,
               const BondCoefficients& p);
void qm_t_EC1b(double* E, double* G, const double* F, const double* C, const int32_t* offsets, int natoms, int m,
               const BondCoefficients& p);
void qm_t_ECb(double* E, double* G, const double* F, const double* C, const int32_t* offsets, int natoms, int m,
              const BondCoefficients& p);
// Hd = the derivative of the gradient along D.
void qm_t_ExC0b(double* Hd, const double* F, const double* C, const double* D, const int32_t* offsets, int natoms,
                int m, const BondCoefficients& p);
void qm_t_ExC1b(double* Hd, const double* F, const double* C, const double* D, const int32_t* offsets, int natoms,
                int m, const BondCoefficients& p);
void qm_t_ExCb(double* Hd, const double* F, const double* C, const double* D, const int32_t* offsets, int natoms, int m,
               const BondCoefficients& p);
// Restricted Newton steps (radius 0.0625) in the free coefficients until
// the largest gradient element is at most tol. Returns 0 converged, 1 at maxit (it says so).
int qm_t_ECb_opt2(const double* F, double* C, const int32_t* offsets, int natoms, int m, int maxit,
                  const BondCoefficients& p, double tol);
// Conjugate directions with a secant line search; T (n x m of 0/1, or null) masks C and G.
int qm_t_ECb_opt1(const double* F, double* C, const double* T, const int32_t* offsets, int natoms, int m, int maxit,
                  const BondCoefficients& p, double tol);
// Gradient and Hessian columns against central differences (step 2^-16).
void qm_t_ECb_test(const double* F, const double* C, const int32_t* offsets, int natoms, int m,
                   const BondCoefficients& p);
// The energy change of zeroing each orbital's atom block of squared norm below thr (Natoms x m).
void qm_t_ECb_c0_test(const double* F, const double* C, const int32_t* offsets, int natoms, int m,
                      const BondCoefficients& p, double thr);

}  // namespace qv
