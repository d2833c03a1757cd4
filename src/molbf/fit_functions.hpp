// Starting fit functions of the density-fitting task and the reference
// errors of its training molecules. Molecules i = 0 .. K-1 are worked on by
// their owners[i]; errors (2K: e0, e1 per molecule) and the element blocks
// are summed onto the master, which prints; element rows as in
// fit_orientation.hpp.
#pragma once
#include <cstdint>

namespace qv {

// Reference errors of every molecule ("a" packed metric, "v" the N_f x 4
// projection columns) on the master, printed " name E=e0,e1" per molecule.
// All processes call it.
void mdf_E0(double* errors, const double* const* a, const double* const* v, const int32_t* const* elements,
            const int32_t* Nq, const char* const* names, double w1, const int32_t* owners, const int32_t* const* n,
            const int32_t* L, int K, int rows);
// Initial contracted functions: the element blocks of the weighted fitted
// densities P and metrics S, each divided by the element's atom weight, give
// (S P S) c = mu S c; the eigenvectors by descending mu become the blocks of
// C, mu the vectors eps. With keep_c0 = 0, C0 is derived from the new l = 0
// blocks; otherwise the current C0 is subtracted from the fitted densities.
// The master prints the reference errors and the blocks; C (and C0 when
// derived) are broadcast. All processes call it.
void mdf_C0(double* errors, double** const* C, double** const* eps, double* const* C0, double** const* sdf,
            const double* const* a, const double* const* v, double w1, const double* weights,
            const int32_t* const* elements, const int32_t* Nq, const char* const* names, const int32_t* owners,
            const int32_t* qo, const int32_t* const* n, const int32_t* L, int K, int rows, int keep_c0);

// Read-in functions made orthonormal in the weighted element metrics (S of
// the molecules' component-averaged metric blocks over the element's atom
// weight), keeping the span of each block's first c + o functions; C0 is
// re-derived turned onto the read fixed functions. Broadcast from the master.
// All processes call it.
void mdf_C1(double** const* C, double* const* C0, double** const* sdf, const double* const* a, const double* weights,
            const int32_t* const* elements, const int32_t* Nq, const int32_t* owners, const int32_t* qo,
            const int32_t* const* n, const int32_t* const* c, const int32_t* const* o, const int32_t* L, int K,
            int rows);

}  // namespace qv
