// Fits of a model density F = sum_mu p_mu chi_mu over the functions of a fit
// basis to a density given on grid points, with the atoms' shares f_A / F
// (f_A the part of F on atom A's functions) and their multipoles. Point
// blocks: 3 coordinates, a full weight and the density per point.
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// Kernels over the sparse value lists of bfval0 (m values v, ascending
// function indices idx).
void add_bibi(double* acc, const double* v, const int32_t* idx, int m, double s);  // acc[idx_i] += s v_i^2
void add_bic(double* a, const double* v, const int32_t* idx, int m, double s);     // a[idx_i] += s v_i
void add_bibjc(double* H, const double* v, const int32_t* idx, int m, double s);   // packed H += s v v^T
void dot_cnbi(double* out, const double* c, const double* v, const int32_t* idx, int m);  // c[idx] . v
// Objective, gradient and packed Hessian in p over the points with rho > 0:
// kl != 0 the information distance (where F > 0), else (F - rho)^2 / 2 rho.
void atpart_intfb(double* E, double* g, double* H, const double* p, const BasisBlock* basis, const double* rho,
                  const double* xyz, const double* weight, int kl, int64_t npts);
// Fragment dipoles q (3 per atom, about the nuclei) and, when J is not null,
// their derivatives in p (column 3A + c of n values).
void atpart_intfqrb(double* q, double* J, const double* p, const double* coords, const BasisBlock* basis,
                    const double* rho, const double* xyz, const double* weight, int64_t npts);
// Fragment multipoles of degree 0 .. lmax ((lmax + 1)^2 per atom, solid
// harmonics about the nuclei): electron counts and raw moments.
void atpart_intqlb(double* Q, const double* p, const double* coords, const BasisBlock* basis, const double* rho,
                   const double* xyz, const double* weight, int lmax, int64_t npts);
// Newton fit of p (one quadratic step, then the information distance), the
// fragment dipoles held at zero to first order when constrained; collective,
// p on the master.
void atpart_optfb(double* p, const double* coords, const BasisBlock* basis, const double* xyz, const double* weight,
                  const double* rho, double tol, int natoms, int64_t npts, int constrained, int maxit);

}  // namespace qv
