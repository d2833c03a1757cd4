// The pair update of the dd1 map: the new pair variables T(d) from the
// atomic diagonal quantities F, the angles and the fixed pair data, one pair
// at a time through the pair kernels (dm_td01.hpp, dm_td11.hpp) on the
// reduced quantities, F less the pair's own density block (dm_dd01.hpp).
// Layouts in dm_dd1_vectors.hpp; consts the three kernel constants.
#pragma once
#include <cstdint>

namespace qv {

// T (every slot written once).
void dm_tdd1(double* T, const double* d, const double* F, const double* ang, const double* bond, const double* axes,
             const double* xyz, const double* atomw, const double* pairw, const double* consts, const int32_t* codes,
             int n);
// dT along (dd, dF, dphi); dd and dphi may be null (zero).
void dm_txdd1(double* dT, const double* dd, const double* dF, const double* dphi, const double* d, const double* F,
              const double* ang, const double* bond, const double* axes, const double* xyz, const double* atomw,
              const double* pairw, const double* consts, const int32_t* codes, int n);
// gd (may be null) +=, gF +=, gphi += the gradients of w . T.
void dm_tydd1(double* gd, double* gF, double* gphi, const double* w, const double* d, const double* F,
              const double* ang, const double* bond, const double* axes, const double* xyz, const double* atomw,
              const double* pairw, const double* consts, const int32_t* codes, int n);
// dT += the change of T along dbond.
void dm_tdd1b(double* dT, const double* dbond, const double* d, const double* F, const double* ang, const double* bond,
              const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
              const int32_t* codes, int n);
// gbond = the gradient of w . T over the bond values (written).
void dm_tdd1p(double* gbond, const double* w, const double* d, const double* F, const double* ang, const double* bond,
              const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
              const int32_t* codes, int n);
// gd (may be null) +=, gF +=, gphi += the gradients of w . (dm_tdd1b along dbond).
void dm_tydd1b(double* gd, double* gF, double* gphi, const double* dbond, const double* w, const double* d,
               const double* F, const double* ang, const double* bond, const double* axes, const double* xyz,
               const double* atomw, const double* pairw, const double* consts, const int32_t* codes, int n);
// hbond += the change of dm_tdd1p along dbond.
void dm_tdd1pb(double* hbond, const double* w, const double* dbond, const double* d, const double* F,
               const double* ang, const double* bond, const double* axes, const double* xyz, const double* atomw,
               const double* pairw, const double* consts, const int32_t* codes, int n);
// dgbond += the change of dm_tdd1p along (dF, dphi) at fixed d (dphi read).
void dm_txdd1p(double* dgbond, const double* w, const double* dF, const double* dphi, const double* d, const double* F,
               const double* ang, const double* bond, const double* axes, const double* xyz, const double* atomw,
               const double* pairw, const double* consts, const int32_t* codes, int n);
// Tx (3n pair vectors, cleared first): the coordinate derivatives of T at
// fixed d, F, angles, bond values and axes.
void dm_tdd1x(double* Tx, const double* d, const double* F, const double* ang, const double* bond, const double* axes,
              const double* xyz, const double* atomw, const double* pairw, const double* consts, const int32_t* codes,
              int n);
// gxyz (3n) += the coordinate gradient of w . T (the same fixed data).
void dm_tdd1g(double* gxyz, const double* w, const double* d, const double* F, const double* ang, const double* bond,
              const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
              const int32_t* codes, int n);
// gbondx (3n bond vectors) += the coordinate derivatives of dm_tdd1p.
void dm_tdd1px(double* gbondx, const double* w, const double* d, const double* F, const double* ang,
               const double* bond, const double* axes, const double* xyz, const double* atomw, const double* pairw,
               const double* consts, const int32_t* codes, int n);

}  // namespace qv
