// Gradient of <W, D> by the a0 values and the sensitivities to F of <W, D>
// and of the weighted residual S = lambda . r, one total N with optional pair
// weights z and shifts zc (a0_residual.hpp). <W, D> and dS = sum P dF run
// over both triangles of the packed symmetric W, P. flag 1: density mode;
// flag 0: F is read as a change of F (no I/2, N unused, sum tr D_ii = 0).
#pragma once

#include <cstdint>

namespace qv {

// g = d<W, D>/da (written).
void qm_t_GDa0Q(double* g, const double* a, const double* W, const double* F, const double* z, const double* zc,
                double N, const int32_t* offsets, int L, int flag);
// P = d<W, D>/dF at fixed a (every block written).
void qm_t_PDa0Q(double* P, const double* W, const double* a, const double* z, const double* zc, const int32_t* offsets,
                int L);
// P += dS/dF at fixed a.
void qm_t_PDDa0Q(double* P, const double* F, const double* lambda, const double* a, const double* z, const double* zc,
                 double N, const int32_t* offsets, int L, int flag);
// Their changes along a direction x of a (density mode; W, F, lambda
// fixed): g and P written, the last added into P.
void qm_t_GXa0Q(double* g, const double* a, const double* x, const double* W, const double* F, const double* z,
                const double* zc, double N, const int32_t* offsets, int L);
void qm_t_PXa0Q(double* P, const double* W, const double* a, const double* x, const double* z, const double* zc,
                const int32_t* offsets, int L);
void qm_t_PDXa0Q(double* P, const double* F, const double* lambda, const double* a, const double* x, const double* z,
                 const double* zc, double N, const int32_t* offsets, int L);

}  // namespace qv
