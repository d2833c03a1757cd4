// Reference errors of one training molecule of the density-fitting task and
// its contributions to the accumulated blocks of the initial fit functions.
#pragma once
#include <cstdint>

namespace qv {

// For one molecule (atoms by element, element-indexed L and n, Nq atoms):
// A packed metric over its primitive fit functions, V = [v, p1, p2, p3]
// (N_f x 4, column after column). errors[0] = v^T A^-1 v / 2, errors[1] =
// sum_k p_k^T A^-1 p_k / 6, A^-1 from the eigenpairs with |lambda|^-1.
// With P given, adds w times the component-averaged element blocks of
// sum_k c_k c_k^T, c_0 = A^-1 v - c0 (c0 the atoms' fixed functions 0 of C0 on
// their s functions, when C0 is given), c_k = sqrt(w1/3) A^-1 p_k; with S
// given, w times those of A.
void mdf_DJm(double* errors, double** const* P, double** const* S, const double* const* C0, const double* A,
             const double* V, double w, double w1, const int32_t* elements, const int32_t* L, const int32_t* const* n,
             int natoms);

}  // namespace qv
