// The pair part of the atomic multipoles of the DDb1 state: every pair puts
// its squared amplitude times weighted bond columns T_l(R_a - R_b) on both
// atoms, and a pair of two four-orbital atoms also the scalar, quadrupole and
// octupole of its three-vector (dm_qddb11.hpp; the octupole with opposite
// signs at the two ends). Weights from the qb record of (the receiving
// atom's element, the other's). X: the DDb1 pair vector with per-atom angles
// (not read) and possibly more entries after it (not touched). Multipole
// vectors as in dm_cmdd1.hpp. All add; nothing for n < 2.
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

void dm_qmb(double* Q, const double* X, const double* R, const int32_t* oc, const int32_t* L, const int32_t* el,
            const DmData* P, int n);
// Gx += the gradient over X of U . Q_pair(X).
void dm_umb(const double* U, double* Gx, const double* X, const double* R, const int32_t* oc, const int32_t* L,
            const int32_t* el, const DmData* P, int n);
// Qd += the derivative of Q_pair along Xd; Gx += that of dm_umb's gradient.
void dm_qmxb(double* Qd, const double* X, const double* Xd, const double* R, const int32_t* oc, const int32_t* L,
             const int32_t* el, const DmData* P, int n);
void dm_umxb(const double* U, double* Gx, const double* X, const double* Xd, const double* R, const int32_t* oc,
             const int32_t* L, const int32_t* el, const DmData* P, int n);

// Coordinate forms: Qx (3n rows of the multipole length) += dQ_pair/dR; G
// += d(U . Q_pair)/dR; H (packed) += its Hessian; Mx (3n rows of nx) +=
// d2(U . Q_pair)/dR dX.
void dm_qmbx(double* Qx, const double* X, const double* R, const int32_t* oc, const int32_t* L, const int32_t* el,
             const DmData* P, int n);
void dm_embx(double* G, const double* U, const double* X, const double* R, const int32_t* oc, const int32_t* L,
             const int32_t* el, const DmData* P, int n);
void dm_embxx(double* H, const double* U, const double* X, const double* R, const int32_t* oc, const int32_t* L,
              const int32_t* el, const DmData* P, int n);
void dm_umbx(const double* U, double* Mx, const double* X, const double* R, const int32_t* oc, const int32_t* L,
             const int32_t* el, const DmData* P, int nx, int n);
// Prints dm_umbx beside central differences of dm_umb over each coordinate
// (step 2^-12; R restored).
void dm_qmb_test(const double* U, const double* X, double* R, const int32_t* oc, const int32_t* L, const int32_t* el,
                 const DmData* P, int n);

}  // namespace qv
