// The one-centre energy Eha of the DDb1 state, evaluated on the projected
// blocks t(x, c, R) (dm_tcddb1.hpp, weight 0) with the per-atom weights w of
// dm_wha; Eha is linear in t, so every form is its block derivative handed
// through the projection. x: the variables with their block part (m = nt +
// n + 9 n1 values, the block part not read); c: the charges of the
// projection. All add. Rows of X, Z: m values; of Y, Yk: n values; V holds k
// directions in x (rows of m), Pc the matching ones in c (rows of n).
#pragma once
#include <cstdint>

namespace qv {

// E += Eha (E may be null), G += dEha/dx, phi += dEha/dc.
void dm_ehDDb1(double* E, double* G, const double* x, double* phi, const double* c, const double* R, const double* w,
               const int32_t* o, int n);
// P += dEha/dR, H += d2Eha/dR2 (packed) at fixed x and c.
void dm_ehDDb1g(double* P, const double* x, const double* c, const double* R, const double* w, const int32_t* o,
                int n);
void dm_ehDDb1h(double* H, const double* x, const double* c, const double* R, const double* w, const int32_t* o,
                int n);
// X += d2Eha/dR dx, Y += d2Eha/dR dc (3n rows).
void dm_ehDDb1x(double* X, const double* x, double* Y, const double* c, const double* R, const double* w,
                const int32_t* o, int m, int n);
// Z_r += half the derivative of dEha/dx along (V_r, Pc_r), Yk_r += the whole
// derivative of dEha/dc along it.
void dm_ehxDDb1(double* Z, const double* V, const double* x, double* Yk, const double* Pc, const double* c,
                const double* R, const double* w, const int32_t* o, int m, int n, int k);
// Checks against central differences (step 2^-12), print only.
void dm_ehDDb1g_test(const double* x, const double* c, const double* R, const double* w, const int32_t* o, int n);
void dm_ehxDDb1_test(const double* x, const double* V, const double* c, const double* Pc, const double* R,
                     const double* w, const int32_t* o, int n, int k);

}  // namespace qv
