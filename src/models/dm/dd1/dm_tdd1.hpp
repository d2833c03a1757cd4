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
// gd (may be null) +=, gF +=, gphi (may be null) += the changes of the
// dm_tydd1 outputs along (dd, dF, dphi) at fixed w; dd and dphi may be null.
void dm_tyxdd1(double* gd, double* gF, double* gphi, const double* dd, const double* dF, const double* dphi,
               const double* w, const double* d, const double* F, const double* ang, const double* bond,
               const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
               const int32_t* codes, int n);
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
void dm_tdd1pb(double* hbond, const double* w, const double* dbond, const double* d, const double* F, const double* ang,
               const double* bond, const double* axes, const double* xyz, const double* atomw, const double* pairw,
               const double* consts, const int32_t* codes, int n);
// dgbond += the change of dm_tdd1p along (dF, dphi) at fixed d (dphi read).
void dm_txdd1p(double* dgbond, const double* w, const double* dF, const double* dphi, const double* d, const double* F,
               const double* ang, const double* bond, const double* axes, const double* xyz, const double* atomw,
               const double* pairw, const double* consts, const int32_t* codes, int n);
// Tx (3n pair vectors, cleared first): the coordinate derivatives of T at
// fixed d, F, angles, bond values and axes.
void dm_tdd1x(double* Tx, const double* d, const double* F, const double* ang, const double* bond, const double* axes,
              const double* xyz, const double* atomw, const double* pairw, const double* consts, const int32_t* codes,
              int n);
// gdx (3n pair vectors, may be null) +=, gFx (3n block vectors) +=, gphix
// (3n angle vectors, may be null) += the coordinate derivatives of the
// dm_tydd1 outputs at fixed w (the same fixed data); the own blocks are not
// differentiated over the positions (for these outputs their first-order
// part vanishes, so the result is the full derivative).
void dm_tydd1x(double* gdx, double* gFx, double* gphix, const double* w, const double* d, const double* F,
               const double* ang, const double* bond, const double* axes, const double* xyz, const double* atomw,
               const double* pairw, const double* consts, const int32_t* codes, int n);
// gxyz (3n) += the coordinate gradient of w . T (the same fixed data).
void dm_tdd1g(double* gxyz, const double* w, const double* d, const double* F, const double* ang, const double* bond,
              const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
              const int32_t* codes, int n);
// H (packed 3n x 3n) += the coordinate Hessian of w . T (the same fixed
// data), the own blocks moving with the atoms.
void dm_tdd1h(double* H, const double* w, const double* d, const double* F, const double* ang, const double* bond,
              const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
              const int32_t* codes, int n);
// gbondx (3n bond vectors) += the coordinate derivatives of dm_tdd1p.
void dm_tdd1px(double* gbondx, const double* w, const double* d, const double* F, const double* ang, const double* bond,
               const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
               const int32_t* codes, int n);

// Checks, print only: dm_tydd1x against central differences (2^-16) of
// dm_tydd1 over each coordinate ("%2d: max=..." with the pair, block and
// angle parts, then the analytic, numerical and difference rows of each);
// dm_tdd1h against second differences (2^-10) of w . T ("H(%2d) = ..." and
// "H(%2d,%2d) = ..." with the analytic value and analytic minus numerical).
// F is made from d with dm_fdd1 in the first; the axes are re-projected
// after every move; d, F, the angles and the bond values are held.
// dm_tydd1_test: the adjoint rows (block part through dm_2dd1) against the
// Jacobian built column by column with dm_txdd1 over the stacked state
// (pair values, blocks, angles), "max=%5.0e,%5.0e,%5.0e" and six rows per
// pair value; dm_tyxdd1_test: dm_tyxdd1 along each unit direction of the
// stacked state against central differences (2^-16) of dm_tydd1, an angle
// turned by rot2x2; dm_tydd1b_test: dm_tydd1b along each unit bond change
// against differences (2^-20) of dm_tydd1; dm_tdd1x_test: dm_tdd1x against
// differences (2^-16) of dm_tdd1 over the coordinates, then dm_tdd1g with
// each unit weight against the matching column; dm_tdd1px_test: dm_tdd1px
// against differences (2^-16) of dm_tdd1p. The first three make F with
// dm_fdd1 where they take none.
void dm_tydd1_test(const double* d, const double* ang, const double* bond, const double* axes, const double* xyz,
                   const double* atomw, const double* pairw, const double* consts, const int32_t* codes, int n);
void dm_tyxdd1_test(const double* w, const double* d, const double* ang, const double* bond, const double* axes,
                    const double* xyz, const double* atomw, const double* pairw, const double* consts,
                    const int32_t* codes, int n);
void dm_tydd1b_test(const double* w, const double* d, const double* F, const double* ang, const double* bond,
                    const double* axes, const double* xyz, const double* atomw, const double* pairw,
                    const double* consts, const int32_t* codes, int n);
void dm_tdd1x_test(const double* d, const double* ang, const double* bond, const double* axes, const double* xyz,
                   const double* atomw, const double* pairw, const double* consts, const int32_t* codes, int n);
void dm_tdd1px_test(const double* w, const double* d, const double* F, const double* ang, const double* bond,
                    const double* axes, const double* xyz, const double* atomw, const double* pairw,
                    const double* consts, const int32_t* codes, int n);
void dm_tydd1x_test(const double* w, const double* d, const double* ang, const double* bond, const double* axes,
                    const double* xyz, const double* atomw, const double* pairw, const double* consts,
                    const int32_t* codes, int n);
void dm_tdd1h_test(const double* w, const double* d, const double* F, const double* ang, const double* bond,
                   const double* axes, const double* xyz, const double* atomw, const double* pairw,
                   const double* consts, const int32_t* codes, int n);

}  // namespace qv
