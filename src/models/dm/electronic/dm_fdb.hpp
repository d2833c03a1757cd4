// Bond functions of the DM pair variables and the bond energy Eb of a dd1
// state. f(x) = x sqrt((1 + p) e), e = 1/(1 + p x^2) (f(1) = 1; the identity
// for p <= 0); on a packed 2x2 block M (M00, M10, M11) the sum of f over its
// eigenvalues (the trace for p <= 0) or f of the block as a matrix. Orders
// and layouts as the pair radial functions (dm_ftb1.hpp).
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

// 1, 2 or 3 doubles: f, f', f''.
void dm_fdb(double* out, int order, double x, double p);
// 1, 4 or 10 doubles: value, d/dM, packed second derivatives.
void dm_fdb1(double* out, const double* M, int order, double p);
// 3, 12 or 30 doubles: f(M) packed, then its derivatives (dm_ftb1m layout).
void dm_fdb1m(double* R, const double* M, int order, double p);
// Eb of the pair vector X (DmPairVector): E += and dEdX += (same layout).
void dm_ehb(double* E, double* dEdX, const double* X, const double* xyz, const int32_t* codes, const int32_t* elem,
            const DmData* b, int n);
// G (3n) += its coordinate gradient at fixed X.
void dm_ehbx(double* G, const double* X, const double* xyz, const int32_t* codes, const int32_t* elem, const DmData* b,
             int n);
// H (packed 3n x 3n) += its coordinate Hessian at fixed X; Q (3n rows of Nt)
// += the mixed second derivatives over coordinates and X, plus half the
// response dXdR (same layout, may be null) times the second derivatives over X.
void dm_ehbxx(double* H, double* Q, const double* X, const double* dXdR, const double* xyz, const int32_t* codes,
              const int32_t* elem, const DmData* b, int Nt, int n);

}  // namespace qv
