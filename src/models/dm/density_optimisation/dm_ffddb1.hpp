// The DDb1 functional F(x) = E_bb(x) + E00(block part) + sum_k wa_k tr(D_k^2),
// D the one-centre blocks of x (dm_fDDb1) corrected by the block part
// (dm_fD0b1, present when flags != 0, after the nt pair values). wa: n
// per-atom weights, then the angle weights; a, b the weights of E00; q the
// core charges. Outputs overwritten unless said otherwise.
#pragma once
#include <cstdint>

namespace qv {

// f = F(x), g = its gradient (nt + block part values).
void dm_ffDDb1(double* f, double* g, const double* x, const double* bd, const double* q, const double* R, double a,
               double b, const double* wa, const double* wb, const int32_t* o, int n, int flags);
// Hv = the Hessian of F at x applied to v.
void dm_fgDDb1(double* Hv, const double* x, const double* v, const double* bd, const double* q, const double* R,
               double a, double b, const double* wa, const double* wb, const int32_t* o, int n, int flags);
// T = the derivative along y of H(x) z (the third derivative of F contracted
// with z and y), without the block-variable energy.
void dm_fhDDb1(double* T, const double* x, const double* z, const double* y, const double* bd, const double* q,
               const double* R, const double* wa, const double* wb, const int32_t* o, int n, int flags);
// Coordinate forms at fixed x (3n coordinates, 3 per atom): p += the
// gradient of z . grad F; P += its Hessian (packed lower triangle, bond
// values held fixed in both); X += the rows dF/dx over each coordinate, Y +=
// the rows d(H z)/dR (rows of the full length of x). db: the coordinate
// derivatives of the bond values, one column of n(n-1)/2 + n1(n1-1)/2 per
// coordinate, or null for bond values held fixed.
void dm_ffDDb1g(double* p, const double* z, const double* x, const double* bd, const double* q, const double* R,
                const double* wa, const double* wb, const int32_t* o, int n, int flags);
void dm_ffDDb1h(double* P, const double* z, const double* x, const double* bd, const double* q, const double* R,
                const double* wa, const double* wb, const int32_t* o, int n, int flags);
void dm_ffDDb1x(double* X, const double* x, const double* bd, const double* db, const double* q, const double* R,
                const double* wa, const double* wb, const int32_t* o, int n, int flags);
void dm_fgDDb1x(double* Y, const double* x, const double* z, const double* bd, const double* db, const double* q,
                const double* R, const double* wa, const double* wb, const int32_t* o, int n, int flags);
// The same over the per-pair-angle layout (dm_fddba1.hpp).
void dm_ffDDba1(double* f, double* g, const double* x, const double* bd, const double* q, const double* R, double a,
                double b, const double* wa, const double* wb, const int32_t* o, int n, int flags);
void dm_fgDDba1(double* Hv, const double* x, const double* v, const double* bd, const double* q, const double* R,
                double a, double b, const double* wa, const double* wb, const int32_t* o, int n, int flags);
// f += sum_k wa_k tr(D_k D_k); G = 2 wa_k D_k.
void dm_ffDD(double* f, const double* D, const double* wa, const int32_t* o, int n);
void dm_fgDD(double* G, const double* D, const double* wa, const int32_t* o, int n);
// Doubles the off-diagonal elements of the four-orbital blocks of m block vectors.
void dm_wD0(double* G, const int32_t* o, int n, int m);

}  // namespace qv
