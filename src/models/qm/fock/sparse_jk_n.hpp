// Two-centre J and K of the distributed QM model over pair lists, the
// tensors recomputed pair by pair and dropped (hartree, bohr): J with the
// short-range tensors only (range sign -1; the bare long-range part comes
// from the multipole terms), K with the full tensors over the pairs of the
// K pattern. Entries (i, i) are skipped; the union of the processes' lists
// holds every unordered pair once. J over diagonal-block tables by atom, K
// over block tables of the pair list itself (mixed matrices in pair form).
// direction < 1: the set-0 result from the mixed density; >= 1 the mixed
// result from the set-0 density. Gradients are added to; second densities
// (or null) give the symmetrised two-density products.
#pragma once

#include <cstdint>

namespace qv {

void qm_FJ0s(double* const* F, const double* const* D, const double* X, const int32_t* Z, const char* qmdata,
             const int32_t* cols, const int32_t* rs, int n);
void qm_FJ1s(double* const* F, const double* const* D, const double* X, const int32_t* Z, const char* qmdata,
             const int32_t* cols, const int32_t* rs, int n, int direction);
void qm_RxJ0s(double* G, const double* const* D, const double* const* D2, const double* X, const int32_t* Z,
              const char* qmdata, const int32_t* cols, const int32_t* rs, int n);
// The second pair (M2, D2) is used when D2 is given.
void qm_RxJ1s(double* G, const double* const* M, const double* const* D, const double* const* M2,
              const double* const* D2, const double* X, const int32_t* Z, const char* qmdata, const int32_t* cols,
              const int32_t* rs, int n);
void qm_FK0(double* const* F, const double* const* D, const double* X, const int32_t* Z, const char* qmdata,
            const int32_t* cols, const int32_t* rs, int n);
void qm_FK1(double* const* F, const double* const* D, const double* X, const int32_t* Z, const char* qmdata,
            const int32_t* cols, const int32_t* rs, int n, int direction);
void qm_RxK0(double* G, const double* const* D, const double* const* D2, const double* X, const int32_t* Z,
             const char* qmdata, double x, const int32_t* cols, const int32_t* rs, int n);
void qm_RxK1(double* G, const double* const* M, const double* const* D, const double* const* M2,
             const double* const* D2, const double* X, double x, const int32_t* Z, const char* qmdata,
             const int32_t* cols, const int32_t* rs, int n);

}  // namespace qv
