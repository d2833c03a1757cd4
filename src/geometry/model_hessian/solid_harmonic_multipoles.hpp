// Interactions between multipoles of pure degree held as real solid
// harmonics S_lm = sqrt(4 pi) r^l Y_lm (components m = 0, +1, -1, +2, -2, +3,
// -3; l <= 3), built from the Cartesian derivative cube of
// multipole_tensors.hpp. A block of degrees (la, lb) holds (2la+1)(2lb+1)
// doubles, element (ma, mb) at ma + (2la+1) mb.
#pragma once
#include <cstdint>

namespace qv {

// Cartesian values of degree l (contiguous, Cartesian order) to the 2l + 1
// solid-harmonic values V[m stride].
void sh0n(double* V, const double* c, int stride);
void sh1n(double* V, const double* c, int stride);
void sh2n(double* V, const double* c, int stride);
void sh3n(double* V, const double* c, int stride);
// The same reading Cartesian value k from W[idx[k]].
void sh0i(double* V, const double* W, const int32_t* idx, int stride);
void sh1i(double* V, const double* W, const int32_t* idx, int stride);
void sh2i(double* V, const double* W, const int32_t* idx, int stride);
void sh3i(double* V, const double* W, const int32_t* idx, int stride);
using ShN = void (*)(double*, const double*, int);
using ShI = void (*)(double*, const double*, const int32_t*, int);
extern const ShN cnsh[4];
extern const ShI cish[4];
// Kl[l]: the offsets (edge 9) of the Cartesian components of degree l.
extern const int32_t* const Kl[4];
// V[ma + (2la+1) mb] = (-1)^lb S_lb,mb(d) S_la,ma(d) d_d (1/|R|) from a filled cube.
void mm_wmm(double* V, const double* W, int la, int lb, int d);
// The block of degrees la (first centre) and lb (second), R = first - second,
// with derivatives up to c (value; x, y, z; xx, xy, yy, xz, yz, zz).
void mm_v0ll(double* V, const double* R, int la, int lb, int c);

// The same operations under the names the DM model uses.
void dm_v0ll(double* V, const double* R, int la, int lb, int c);
void dm_f0(double* f, int n, double r2);
void dm_wmm(double* V, const double* W, int la, int lb, int d);
void dm_wxyz(double* W, const double* f, const double* R, int n);
void dm_sh0n(double* V, const double* c, int stride);
void dm_sh1n(double* V, const double* c, int stride);
void dm_sh2n(double* V, const double* c, int stride);
void dm_sh3n(double* V, const double* c, int stride);
void dm_sh0i(double* V, const double* W, const int32_t* idx, int stride);
void dm_sh1i(double* V, const double* W, const int32_t* idx, int stride);
void dm_sh2i(double* V, const double* W, const int32_t* idx, int stride);
void dm_sh3i(double* V, const double* W, const int32_t* idx, int stride);

}  // namespace qv
