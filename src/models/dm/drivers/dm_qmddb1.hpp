// The atomic multipoles mu of the DDb1 state (components beyond the
// charges): the one-centre part of the projected blocks t(x, c, R)
// (dm_tcddb1.hpp, weight 0; dm_qma) and the pair part of the pair variables
// (dm_qmb.hpp). U: multipole potentials in the layout of mu; x: the
// variables with their block part (m values, the block part not read); c:
// the charges of the projection. Rows of muX, muZ: the multipole length; of
// X, Z: m; of Y, Yk, Pc: n; V holds k directions in x (rows of m). All add,
// except dm_qmDDb1, which writes mu.
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

void dm_qmDDb1(double* mu, const double* x, const double* c, const double* R, const int32_t* o, const int32_t* Ls,
               const int32_t* e, const DmData* P, int n);
// G += d(U . mu)/dx, phi += d(U . mu)/dc.
void dm_umDDb1(const double* U, double* G, const double* x, double* phi, const double* c, const double* R,
               const int32_t* o, const int32_t* Ls, const int32_t* e, const DmData* P, int n);
// The coordinate gradient and Hessian of U . mu at fixed x, c and U.
void dm_qmDDb1g(double* Pg, const double* U, const double* x, const double* c, const double* R, const int32_t* o,
                const int32_t* Ls, const int32_t* e, const DmData* P, int n);
void dm_qmDDb1h(double* H, const double* U, const double* x, const double* c, const double* R, const int32_t* o,
                const int32_t* Ls, const int32_t* e, const DmData* P, int n);
// muX (3n rows) += dmu/dR; muZ_r += the derivative of mu along (V_r, Pc_r).
void dm_qmDDb1x(double* muX, const double* x, const double* c, const double* R, const int32_t* o, const int32_t* Ls,
                const int32_t* e, const DmData* P, int n);
void dm_qmxDDb1(double* muZ, const double* V, const double* x, const double* Pc, const double* c, const double* R,
                const int32_t* o, const int32_t* Ls, const int32_t* e, const DmData* P, int m, int n, int k);
// X += d2(U . mu)/dR dx, Y += d2(U . mu)/dR dc; Z_r, Yk_r += half the
// derivatives of d(U . mu)/dx and d(U . mu)/dc along (V_r, Pc_r).
void dm_umDDb1x(const double* U, double* X, const double* x, double* Y, const double* c, const double* R,
                const int32_t* o, const int32_t* Ls, const int32_t* e, const DmData* P, int m, int n);
void dm_umxDDb1(const double* U, double* Z, const double* V, const double* x, double* Yk, const double* Pc,
                const double* c, const double* R, const int32_t* o, const int32_t* Ls, const int32_t* e,
                const DmData* P, int m, int n, int k);

}  // namespace qv
