// The r^-6 contractions of the distributed QM model over a process's
// pattern (hartree, bohr): J on the function populations (the density
// diagonal), K elementwise on the off-diagonal atom blocks, as Fock
// contributions, density products for qm_R6xn, and gradients. Blocks of
// entry (i, k) are n_i rows of n_k, row-major, with k passed first to the
// kernel; s forms recompute them with the range sign -1, nd forms with +1,
// n forms read the stored table. Diagonal entries are skipped. Outputs are
// added to, but qm_D6Jn overwrites its product blocks.
#pragma once

#include <cstdint>

namespace qv {

void qm_F6Js(double* F, const double* D, const double* X, const int32_t* Z, const char* qmdata, const int32_t* off,
             const int32_t* cols, const int32_t* rs, int n);
void qm_R6xJs(double* G, const double* D, const double* D2, const double* X, const int32_t* Z, const char* qmdata,
              const int32_t* off, const int32_t* cols, const int32_t* rs, int n);
void qm_F6K(double* const* F, const double* const* D, const double* X, const int32_t* Z, const char* qmdata,
            const int32_t* cols, const int32_t* rs, int n);
void qm_R6xK(double* G, const double* const* D, const double* const* D2, const double* X, const int32_t* Z,
             const char* qmdata, double factor, const int32_t* cols, const int32_t* rs, int n);
void qm_F6Jn(double* const* F, const double* const* D, const double* const* R6, const int32_t* off, const int32_t* cols,
             const int32_t* rs, int n);
void qm_F6J0n(double* F, const double* D, const double* const* R6, const int32_t* off, const int32_t* cols,
              const int32_t* rs, int n);
void qm_D6Jn(const double* const* D, const double* const* D2, double* const* P, const int32_t* off, const int32_t* cols,
             const int32_t* rs, int n);
void qm_F6Kn(double* const* F, const double* const* D, const double* const* R6, const int32_t* off,
             const int32_t* colsA, const int32_t* colsB, const int32_t* rsA, const int32_t* rsB, int n);
void qm_D6Kn(const double* const* D, const double* const* D2, double* const* P, const int32_t* off,
             const int32_t* colsA, const int32_t* colsB, double factor, const int32_t* rsA, const int32_t* rsB, int n);
void qm_F6Jnd(double* const* F, const double* const* D, const double* X, const int32_t* Z, const char* qmdata,
              const int32_t* cols, const int32_t* rs, int n);
void qm_F6J0nd(double* F, const double* D, const double* X, const int32_t* Z, const char* qmdata, const int32_t* off,
               const int32_t* cols, const int32_t* rs, int n);
void qm_R6xJnd(double* G, const double* const* D, const double* X, const int32_t* Z, const char* qmdata,
               const int32_t* cols, const int32_t* rs, int n);
void qm_R6xKnd(double* G, const double* const* D, const double* X, const int32_t* Z, const char* qmdata,
               const int32_t* cols, double factor, const int32_t* rs, int n);

}  // namespace qv
