// Real spherical harmonics of a direction, all degrees 0..L, with first and
// second Cartesian derivatives, by recurrences in the degree (no upper limit).
//
// F_lm(x, y, z) = n_lk T_lk(z) A_m(x, y), k = |m|, T_lk = (-1)^k d^k P_l/dz^k,
// A_m = Re (m >= 0) or Im (m < 0) of (x + iy)^k,
// n_lk = sqrt((2l+1) (2 - delta_k0) (l-k)!/(l+k)!). For a unit vector F_lm =
// (-1)^m S_lm of angular_index.hpp (sqrt(4 pi) Y_lm with the Condon-Shortley
// phase); elsewhere it is this polynomial as written (the point is not
// normalised). Derivatives are those of the polynomial.
//
// Each array holds (L+1)^2 doubles, (l, m) at l(l+1) + m, m ascending -l..l.
#pragma once

namespace qv {

// nder <= 0: F only (the other nine may be null); 1: also Fx, Fy, Fz;
// >= 2: also the second derivatives xx, xy, yy, xz, yz, zz. L < 0 writes nothing.
void sharm(double* F, double* Fx, double* Fy, double* Fz, double* Fxx, double* Fxy, double* Fyy,
           double* Fxz, double* Fyz, double* Fzz, double x, double y, double z, int L, int nder);

}  // namespace qv
