// J and K of the distributed QM model with the repulsion tensors recomputed
// entry by entry (full tensors, range sign +1) over a process's share of
// the atom pairs, entries (i, i) included (hartree, bohr). Modes, layouts
// and factors as in coulomb_n.hpp and exchange_n.hpp: J over diagonal-block
// tables by atom; K over block tables of the pair pattern itself, mixed
// matrices in pair form (|mode| 1). Partial sums: the caller clears F and
// adds F and the gradient over the processes.
#pragma once

#include <cstdint>

namespace qv {

// The neighbour pattern enters the term-0 one-centre tensors; it may be
// null when mode != 0.
void qm_FJnd(double* const* F, const double* const* D, const double* X, const int32_t* Z, const char* qmdata,
             const int32_t* cols, const int32_t* rs, const int32_t* near_cols, const int32_t* near_rs, int mode, int n);
void qm_FKnd(double* const* F, const double* const* D, const double* X, const int32_t* Z, const char* qmdata,
             const int32_t* cols, const int32_t* rs, const int32_t* near_cols, const int32_t* near_rs, int mode, int n);
// Gradient of the J energy: term 0 from D, term 1 (mode != 0) from D and
// the mixed M.
void qm_RxJnd(double* G, const double* const* D, const double* const* M, const double* X, const int32_t* Z,
              const char* qmdata, const int32_t* cols, const int32_t* rs, const int32_t* near_cols,
              const int32_t* near_rs, int mode, int n);
// Gradient of the K energy with the factor x of the K density products.
void qm_RxKnd(double* G, const double* const* D, const double* const* M, const double* X, const int32_t* Z,
              const char* qmdata, double x, const int32_t* cols, const int32_t* rs, const int32_t* near_cols,
              const int32_t* near_rs, int mode, int n);

}  // namespace qv
