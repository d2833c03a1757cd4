// Per-atom sums of the pair blocks of the dd1 state and of their squares
// (DmPairSquareVector, 6h doubles: per atom six blocks B0..B5 of its block
// size, at 6 times its block offset):
//   B0 = sum X, B1 = sum X X over the atom's pairs (X its pair block),
//   B2 = sum Y, B3 = sum Y Y, B4 = sum Z, B5 = sum Z Z over its pairs with
//   another four-orbital atom (Y the shared block, W = Y Y - Y, Z = 8 W W).
// Gradients G of the same layout are in the trace convention. Outputs are
// added to; the pair axes follow the bond in the coordinate forms.
#pragma once
#include <cstdint>

namespace qv {

void dm_odd1(double* O, const double* d, const double* ang, const double* axes, const double* xyz, const int32_t* codes,
             int n);
// gd (may be null) += and gphi += the gradients of G . O over d and the angles.
void dm_ody1(double* gd, double* gphi, const double* G, const double* d, const double* ang, const double* axes,
             const double* xyz, const int32_t* codes, int n);
// g (3n) += the coordinate gradient of G . O at fixed d and angles.
void dm_odd1g(double* g, const double* G, const double* d, const double* ang, const double* axes, const double* xyz,
              const int32_t* codes, int n);

// dO (6h) += the change of O along (dd, dphi); dd may be null (angles alone).
void dm_odx1(double* dO, const double* dd, const double* dphi, const double* d, const double* ang, const double* axes,
             const double* xyz, const int32_t* codes, int n);
// dgd (may be null) +=, dgphi += the changes of the dm_ody1 outputs along
// (dd, dphi) at fixed G; dd may be null.
void dm_odyx1(double* dgd, double* dgphi, const double* G, const double* dd, const double* dphi, const double* d,
              const double* ang, const double* axes, const double* xyz, const int32_t* codes, int n);
// OX (3n vectors of 6h) += the coordinate derivatives of O at fixed d and angles.
void dm_odd1x(double* OX, const double* d, const double* ang, const double* axes, const double* xyz,
              const int32_t* codes, int n);
// gdX (3n pair vectors, may be null) +=, gphiX (3n angle vectors) += the
// coordinate derivatives of the dm_ody1 outputs at fixed G.
void dm_ody1x(double* gdX, double* gphiX, const double* G, const double* d, const double* ang, const double* axes,
              const double* xyz, const int32_t* codes, int n);
// H (packed 3n x 3n) += the coordinate Hessian of G . O at fixed d and angles.
void dm_odd1h(double* H, const double* G, const double* d, const double* ang, const double* axes, const double* xyz,
              const int32_t* codes, int n);

// Checks, print only. dm_odyx1_test: per unit direction of (d, angles)
// dm_odx1 against differences (2^-16) of dm_odd1 and dm_odyx1 against those
// of dm_ody1. dm_odd1g_test: dm_odd1g, the diagonal and the columns of
// dm_odd1h and the columns of dm_ody1x against differences (2^-16) over each
// coordinate. dm_odd1h_test: dm_odd1h against second differences (2^-12)
// of G . O. The axes are re-projected after every move of a coordinate.
void dm_odyx1_test(const double* G, const double* d, const double* ang, const double* axes, const double* xyz,
                   const int32_t* codes, int n);
void dm_odd1g_test(const double* G, const double* d, const double* ang, const double* axes, const double* xyz,
                   const int32_t* codes, int n);
void dm_odd1h_test(const double* G, const double* d, const double* ang, const double* axes, const double* xyz,
                   const int32_t* codes, int n);

}  // namespace qv
