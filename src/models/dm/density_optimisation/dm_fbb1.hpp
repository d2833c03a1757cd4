// The bond and hybridisation term of the DDb1 functional, on the angle and
// pair parts x of the variables (layout of dm_fDDb1):
//   E_bb = sum_k w_k sin^2(th_k - pi/3) + sum_pairs wb0 (c^2 - b0)^2
//        + sum_11 pairs [wb1 (s - b1)^2 + wb2 (2 |w|^2 - s)],
// s the trace of the pair's pi block (dm_sddb11). bd: b0 per pair, b1 after
// it for an 11 pair; wb: wb0, then wb1, wb2 for an 11 pair; w: one weight per
// four-orbital atom. Coordinate matrices 3n rows of m (or nb) columns;
// Hessians packed 3n x 3n. Every member adds.
#pragma once
#include <cstdint>

namespace qv {

void dm_fbb1(double* f, double* g, const double* x, const double* bd, const double* R, const double* w,
             const double* wb, const int32_t* o, int n);
void dm_gbb1(double* g, const double* x, const double* v, const double* bd, const double* R, const double* w,
             const double* wb, const int32_t* o, int n);
void dm_ybb1(double* g, const double* x, const double* u, const double* v, const double* bd, const double* R,
             const double* w, const double* wb, const int32_t* o, int n);
// The bond-value derivatives of the gradient: along db, and of lambda . g;
// of the Hessian applied to v, along db.
void dm_fbb1b(double* g, const double* x, const double* db, const double* R, const double* wb, const int32_t* o, int n);
void dm_gbb1b(double* g, const double* v, const double* db, const double* R, const double* wb, const int32_t* o, int n);
void dm_fbb1p(const double* lambda, const double* x, double* gb, const double* R, const double* wb, const int32_t* o,
              int n);
void dm_fbb1px(const double* lambda, const double* x, double* Gb, const double* R, const double* wb, const int32_t* o,
               int n);
// Coordinate derivatives: of the gradient, of lambda . g (gradient and
// Hessian), of the Hessian applied to v.
void dm_fbb1x(double* Gx, const double* x, const double* bd, const double* R, const double* wb, const int32_t* o, int m,
              int n);
void dm_fbb1g(double* G, const double* lambda, const double* x, const double* bd, const double* R, const double* wb,
              const int32_t* o, int n);
void dm_fbb1h(double* H, const double* lambda, const double* x, const double* bd, const double* R, const double* wb,
              const int32_t* o, int n);
void dm_gbb1x(double* Gx, const double* x, const double* v, const double* bd, const double* R, const double* wb,
              const int32_t* o, int m, int n);

// Checks against central differences of the gradient of dm_fbb1 (step
// 2^-12, restored), print only; the angle weights are wa + n.
void dm_fbb1b_test(const double* x, double* bd, const double* db, const double* R, const double* wa, const double* wb,
                   const int32_t* o, int n);
void dm_fbb1p_test(const double* x, const double* lambda, double* bd, const double* R, const double* wa,
                   const double* wb, const int32_t* o, int n);
void dm_fbb1x_test(const double* x, const double* bd, double* R, const double* wa, const double* wb, const int32_t* o,
                   int n);
void dm_fbb1g_test(const double* x, const double* lambda, const double* bd, double* R, const double* wa,
                   const double* wb, const int32_t* o, int n);

}  // namespace qv
