// The pair energy of the DDb1 variables Y (angles, then per pair the
// amplitude h and, for two four-orbital atoms, the pi vector w):
//   Eb = sum over pairs of e1 h^2 (+ e2 S(w) for two four-orbital atoms),
// S(w) = |w|^2 + (w.e)^2 along the bond, e1, e2 the switched pair
// coefficients of the eb table. Coordinates bohr; gradients 3n, Hessians
// packed over the 3n coordinates; every routine adds into its outputs.
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

// E += Eb, dEdY += dEb/dY (the layout of Y; its angles untouched).
void dm_efb(double* E, double* dEdY, const double* Y, const double* xyz, const int32_t* codes, const int32_t* elem,
            const DmData* b, int n);
// G (3n) += the coordinate gradient at fixed Y.
void dm_efbx(double* G, const double* Y, const double* xyz, const int32_t* codes, const int32_t* elem,
             const DmData* b, int n);
// H += the coordinate Hessian at fixed Y; Q (3n rows of Nt) += the mixed
// second derivatives over coordinates and Y, plus half the response dYdR
// (same layout, may be null) times the second derivatives over Y.
void dm_efbxx(double* H, double* Q, const double* Y, const double* dYdR, const double* xyz, const int32_t* codes,
              const int32_t* elem, const DmData* b, int Nt, int n);
// Prints dm_efbx and dm_efbxx (no response) beside central differences
// (2^-12) of dm_efb and dm_efbx over each coordinate.
void dm_efbxx_test(const double* Y, const double* xyz, const int32_t* codes, const int32_t* elem, const DmData* b,
                   int n);

}  // namespace qv
