// Line terms and start values of the DDb1 variables. Along x_p + t d_p (the
// pair part of the variables, angles th and block part held) every block is
// quadratic in t and E_bb (without its angle term, constant there) quartic.
// D3: per atom its value block and first and second t-derivatives (3 or 30
// values); F5: E_bb and its first four t-derivatives at t = 0. Both add (the
// callers clear them). Positions (x, y, z); bd, wb the bond values and
// weights of dm_fbb1.hpp.
#pragma once
#include <cstdint>

namespace qv {

// flag != 0: the value blocks gain the block-part correction Y Y - 2 Y + I
// of the block part y (as stored, no trace fixing).
void dm_f2DDb1(double* D3, const double* y, const double* xp, const double* dp, const double* th, const double* R,
               const int32_t* o, int n, int flag);
void dm_f4bb1(double* F5, const double* xp, const double* dp, const double* bd, const double* R, const double* wb,
              const int32_t* o, int n);
// Re-seeded variables into xn (a copy of x on entry): angles pi/3,
// amplitudes sqrt(b0), the pi vector of an 11 pair from the blocks D of x
// without the pair's own contribution (dm_t1db11). Per-atom layout, and the
// per-pair-angle layout.
void dm_t1DDb1(const double* D, double* xn, const double* x, const double* bd, const double* R, const int32_t* o,
               int n);
void dm_t1DDba1(const double* D, double* xn, const double* x, const double* bd, const double* R, const int32_t* o,
                int n);

}  // namespace qv
