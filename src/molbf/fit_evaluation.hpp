// The training molecules described in the settled fit functions: fit errors
// and fit coefficients of every molecule, and the charge-constrained density
// coefficients in a contracted basis.
#pragma once
#include <cstdint>

namespace qv {

// errors (2K) and X[i] (4 K_i per molecule, one arena block at X[0]) from
// mdf_FJ_1p on the owners, summed onto the master. All processes call it;
// the caller frees X[0].
void mdf_eval(double* errors, double** X, const double* const* C0, double** const* C, double** const* sdf,
              const double* const* a, const double* const* v, const int32_t* const* elements, const int32_t* Nq,
              const int32_t* electrons, const int32_t* owners, const int32_t* const* n, const int32_t* const* c,
              const int32_t* const* o, const int32_t* L, int K);
// mdf_Vo_1p on every owned molecule's a, w, v, s blocks; the others are left.
void mdf_Vo(double* const* a, double* const* w, double* const* v, double* const* s, const double* const* C0,
            double** const* C, const int32_t* const* elements, const int32_t* Nq, const int32_t* L,
            const int32_t* const* n, const int32_t* const* c, const int32_t* const* o, const int32_t* owners, int K,
            int mode);
// d (m values) = A^-1 v + ((N - s.A^-1 v) / (s.A^-1 s)) A^-1 s, so that
// s.d = N; A packed m x m, inverted through its eigenpairs with |lambda|^-1.
void mdf_do_1p(double* d, const double* A, const double* v, const double* s, int m, double N);
// d[i] for every owned molecule (null for the others) over its
// K_i = sum (2l+1) counts functions, from its contracted a, v, s blocks; one
// arena block, held by the first owned molecule's pointer (d[0] when this
// process owns none).
void mdf_do(double** d, const double* const* a, const double* const* v, const double* const* s,
            const int32_t* const* elements, const int32_t* Nq, const int32_t* electrons, const int32_t* owners,
            const int32_t* const* counts, const int32_t* L, int K);

}  // namespace qv
