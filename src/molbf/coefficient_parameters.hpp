// Parameters of orthogonal mixings within the per-row, per-l coefficient
// blocks (function j of a block at offset j n), the map from parameters to
// new blocks, block gradients to parameter gradients and the curvature term
// of the mixing; and the one-vector parameters of the rows' l = 0 vectors.
//
// Modes: 0 (no v) the remaining functions c+o .. n-1 against the core and
// occupied 0 .. c+o-1; 1 (no v) as 0, then the occupied c .. c+o-1 against
// the core 0 .. c-1; 2 or more (v given) the remaining c+o+v .. n-1 against
// the virtual c+o .. c+o+v-1. A block of row-side against column-side
// functions is stored by columns; rows in order (L < 0 skipped), l = 0 .. L.
#pragma once
#include <cstdint>

namespace qv {

// Kinds of mbf_clx: U = Gram-Schmidt of 1 + A + A^2/2 (a step), 1 + A, A.
constexpr int kMbfStep = 1;
constexpr int kMbfDisplacement = 0;
constexpr int kMbfDirection = -1;

// Number of parameters; map (when given) receives each parameter's row.
int64_t mbf_nx(int32_t* map, const int32_t* const* n, const int32_t* const* c, const int32_t* const* o,
               const int32_t* const* v, const int32_t* L, int count, int mode);
// Cout_{r,l} = Cin_{r,l} U(x_{r,l}), U chosen by kind; Cout may be Cin.
void mbf_clx(const double* x, double** const* Cout, double** const* Cin, const int32_t* const* n,
             const int32_t* const* c, const int32_t* const* o, const int32_t* const* v, const int32_t* L, int count,
             int mode, int kind);
// g += the gradient with respect to the parameters of the block gradient G.
void mbf_clg(double* g, double** const* G, double** const* C, const int32_t* const* n, const int32_t* const* c,
             const int32_t* const* o, const int32_t* const* v, const int32_t* L, int count, int mode);
// y += the second-order term of the mixing along x; x is overwritten.
void mbf_cly(double* y, double* x, double** const* G, double** const* C, const int32_t* const* n,
             const int32_t* const* c, const int32_t* const* o, const int32_t* const* v, const int32_t* L, int count,
             int mode);
// l = 0 parameters: b - 1 per row with a positive switch, L >= 0 and b >= 2.
int64_t mbf_n0x(int32_t* map, const int32_t* const* n, const int32_t* L, const int32_t* on, int count);
// Per taking row: C0out cleared first when it is not C0in; with x, column 0
// of C0out = (mode < 0 ? 0 : column 0 of C0out) + sum_k x_k column k of C0in.
void mbf_c0x(const double* x, double* const* C0out, double* const* C0in, const int32_t* const* n, const int32_t* L,
             const int32_t* on, int count, int mode);
// g (the row's b - 1 entries) += (columns 1 .. b-1 of C0)^T G0_row.
void mbf_c0g(double* g, double* const* G0, double* const* C0, const int32_t* const* n, const int32_t* L,
             const int32_t* on, int count);

}  // namespace qv
