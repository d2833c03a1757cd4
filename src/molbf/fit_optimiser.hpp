// Second-order optimisation of the contracted fit functions (and the fixed s
// functions) over the training molecules of the density-fitting task.
#pragma once
#include <cstdint>

namespace qv {

// Minimises F = sum_i w_i (e0_i + w1 e1_i) over orthogonal mixings of the
// contracted functions (c + o per element block; none when o is null) and,
// with include_c0, over the charge-free changes of the fixed functions.
// Molecule i: packed metric a[i], projections v[i] (N_f x 4), atoms
// elements[i] (Nq[i]), electrons[i], weight weights[i], owner owners[i];
// ref the 2K reference errors, errors scratch of 2K. Hessian analytic
// (numeric = 0) or by differences of the gradient; restricted steps bounded
// by trust in their largest element, converged when that is <= tol; up to
// halvings trials of the line search. All processes call it and end with the
// same C and C0; the master prints.
void mdf_opt(double* errors, const double* ref, double* const* C0, double** const* C, double** const* sdf,
             const double* const* a, double w1, double trust, double tol, const double* const* v,
             const double* weights, const int32_t* const* elements, const int32_t* Nq, const int32_t* electrons,
             const char* const* names, const int32_t* owners, const int32_t* qo, const int32_t* const* n,
             const int32_t* const* c, const int32_t* const* o, const int32_t* L, int K, int rows, int include_c0,
             int iterations, int halvings, int numeric, int print);

}  // namespace qv
