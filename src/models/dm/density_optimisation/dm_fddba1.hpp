// The per-pair-angle form of the DDb1 variables: no angle part; per pair j <
// i in row order [c] (two one-orbital atoms), [c, th] (a mixed pair, th the
// four-orbital atom's hybrid angle for this pair) or [c, th_j, th_i, w]
// (two four-orbital atoms); length dm_nt(n, n1, 1). The blocks and the bond
// and hybridisation term E_bba as in the per-atom form (dm_fddb1.hpp,
// dm_fbb1.hpp) with each pair's own angles; w: one weight per four-orbital
// atom, bd and wb as there.
#pragma once
#include <cstdint>

namespace qv {

void dm_fDDba1(double* D, const double* x, const double* R, const int32_t* o, int n);                     // overwrites
void dm_fxDDba1(double* Dv, const double* x, const double* v, const double* R, const int32_t* o, int n);  // overwrites
void dm_gDDba1(const double* W, double* g, const double* x, const double* R, const int32_t* o, int n);    // adds
void dm_yDDba1(const double* W, double* g, const double* x, const double* v, const double* R, const int32_t* o,
               int n);  // adds
// f += E_bba, g += its gradient when g is not null; g += its Hessian times v.
void dm_fbba1(double* f, double* g, const double* x, const double* bd, const double* R, const double* w,
              const double* wb, const int32_t* o, int n);
void dm_gbba1(double* g, const double* x, const double* v, const double* bd, const double* R, const double* w,
              const double* wb, const int32_t* o, int n);
// sin^2(a - b) and its first `order` derivatives (up to 3) in out[0 .. order].
void dm_fs2(double* out, int order, double a, double b);

}  // namespace qv
