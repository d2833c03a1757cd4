// The one-centre energy Eda of the DDb1 state. Inner layer: E_da(x, y, R) on
// the blocks B = D(x, R) + Y Y - 2 Y of the block variables y (a
// DmBlockVector taken as independent); outer layer: E0(x, c, R) = E_da(x,
// t(x, c, R), R) with the projected blocks t (dm_tcddb1.hpp, weight 0) in
// place of y. cw: the weight pairs of dm_wea. Gradients over y and over
// blocks in the trace convention. x holds m = nt + n + 9 n1 values (its
// block part not read); rows of X, Z: m values; of Yy, Zy, Vy: N = n + 9 n1;
// of Y, Yk, Pc: n. All add; a null output is skipped.
#pragma once
#include <cstdint>

namespace qv {

// Inner layer: E += E_da, G += dE/dx, Gy += dE/dy.
void dm_efDDb1(double* E, double* G, const double* x, double* Gy, const double* y, const double* R, const double* cw,
               const int32_t* o, int n);
void dm_efDDb1g(double* P, const double* x, const double* y, const double* R, const double* cw, const int32_t* o,
                int n);
void dm_efDDb1h(double* H, const double* x, const double* y, const double* R, const double* cw, const int32_t* o,
                int n);
// X += d2E/dR dx, Yy += d2E/dR dy (3n rows).
void dm_efDDb1x(double* X, const double* x, double* Yy, const double* y, const double* R, const double* cw,
                const int32_t* o, int n);
// Along k directions (V_r in x or none, Vy_r in y): Z_r += the change of
// dE/dx, Zy_r += that of dE/dy.
void dm_efxDDb1(double* Z, const double* V, const double* x, double* Zy, const double* Vy, const double* y,
                const double* R, const double* cw, const int32_t* o, int n, int k);
// Outer layer: E += E0, G += dE0/dx, phi += dE0/dc; the coordinate gradient
// and Hessian at fixed x and c; X += d2E0/dR dx, Y += d2E0/dR dc; Z_r +=
// half the change of dE0/dx along (V_r, Pc_r), Yk_r += half that of dE0/dc.
void dm_ef0DDb1(double* E, double* G, const double* x, double* phi, const double* c, const double* R,
                const double* cw, const int32_t* o, int n);
void dm_ef0DDb1g(double* P, const double* x, const double* c, const double* R, const double* cw, const int32_t* o,
                 int n);
void dm_ef0DDb1h(double* H, const double* x, const double* c, const double* R, const double* cw, const int32_t* o,
                 int n);
void dm_ef0DDb1x(double* X, const double* x, double* Y, const double* c, const double* R, const double* cw,
                 const int32_t* o, int m, int n);
void dm_efx0DDb1(double* Z, const double* V, const double* x, double* Yk, const double* Pc, const double* c,
                 const double* R, const double* cw, const int32_t* o, int m, int n, int k);

// Checks against central differences (step 2^-12), print only: the inner
// layer's coordinate forms and its directional form (withx != 0: V read),
// the outer layer's coordinate forms, its Hessian term by term, and its
// directional form.
void dm_efDDb1g_test(const double* x, const double* y, const double* R, const double* cw, const int32_t* o, int n);
void dm_efxDDb1_test(const double* x, const double* V, const double* y, const double* Vy, const double* R,
                     const double* cw, const int32_t* o, int n, int k, int withx);
void dm_ef0DDb1g_test(const double* x, const double* c, const double* R, const double* cw, const int32_t* o, int n);
void dm_ef0DDb1h_test(const double* x, const double* c, const double* R, const double* cw, const int32_t* o, int n);
void dm_efx0DDb1_test(const double* x, const double* V, const double* c, const double* Pc, const double* R,
                      const double* cw, const int32_t* o, int n, int k);

}  // namespace qv
