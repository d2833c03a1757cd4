// Real solid harmonics S_lm of degrees 0..min(L, 9) at one point, with their
// Cartesian derivatives up to order D = 0, 1, 2, 3 (shval0 .. shval3).
//
// S_lm as in angular_index.hpp (sqrt(4 pi) r^l Y_lm, no Condon-Shortley sign).
// out: record h = l^2 + harmpos(m) at out[nc h], nc = cartoff(D + 1) = 1, 4,
// 10, 20; inside a record the derivative x^a y^b z^c sits at
// cartoff(a+b+c) + cartpos(a, b, c): value; x, y, z; xx, yy, zz, xy, xz, yz;
// xxx, yyy, zzz, xxy, xxz, xyy, yyz, xzz, yzz, xyz.
// w: Cartesian stack, x, y, z in w[1..3] on entry (read only); receives the
// monomials of degrees 2..L' at cartoff(n) + cartpos; w[0] is not used and w
// is not touched at all for L = 0. out and w must not overlap.
// L' = L for 0 <= L <= 8, 9 for L >= 9; a negative L writes record 0 only.
#pragma once

namespace qv {

constexpr int kShvalMaxDegree = 9;

void shval0(double* out, double* w, int L);  // 100 values at L' = 9
void shval1(double* out, double* w, int L);  // 400 doubles at L' = 9
void shval2(double* out, double* w, int L);  // 1000 doubles at L' = 9
void shval3(double* out, double* w, int L);  // 2000 doubles at L' = 9

}  // namespace qv
