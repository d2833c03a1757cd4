// Three-centre local-frame blocks: shells on the pair axis perturbed by a
// third centre at transverse position (x, y) in the pair's frame. The whole
// dependence on the direction and length of (x, y) is carried by
// C_n + i S_n = (x + iy)^n, n <= a + b <= 6; the values are what is left.
//
// Values of the ijk family for shells a (first) and b (second): j = 0..b
// outside, k = 0..a inside, one value when j = 0 or k = 0, two (p, q) when
// both are positive; (a+1) + b(2a+1) in all, each used with (-1)^(a-k).
// The ijk forms write every entry of their blocks; the iijk forms clear
// theirs first and take one coupling tensor at a time from the arena.
// Derivative forms hold the values fixed.
#pragma once

namespace qv {

// Shell a on the first centre, b on the second; returns the number of values.
int am_vmmijk(double* out, const double* values, int a, int b, double x, double y);
// d/dx and d/dy of that block.
int am_vmmijkx(double* out_x, double* out_y, const double* values, int a, int b, double x, double y);
// d2/dx2, d2/dxdy and d2/dy2 (= -d2/dx2).
int am_vmmijkxx(double* out_xx, double* out_xy, double* out_yy, const double* values, int a, int b, double x, double y);
// Values of a block whose third centre lies at (x, 0), x != 0.
int am_ummijk(double* values, const double* B, int a, int b, double x);

// Shells a and b of one atom, its pair axis and a third centre at (x, y): for
// L = |a-b|, |a-b|+2, ... <= min(a+b, Lmax) a row of degree L from the next
// L + 1 values, coupled to (a, b) by C(L, a, b); returns the sum of L + 1.
int am_vmmiijk(double* out, const double* values, int a, int b, int Lmax, double x, double y);
int am_vmmiijkx(double* out_x, double* out_y, const double* values, int a, int b, int Lmax, double x, double y);
int am_vmmiijkxx(double* out_xx, double* out_xy, double* out_yy, const double* values, int a, int b, int Lmax, double x,
                 double y);

// Containers over shell sets La x Lb (third centre at (x, 0)): degree pairs lb
// outside, la inside; idx (or null) receives each value's pair index.
int am_ullijk(double* values, const double* A, int* idx, int La, int Lb, double x);
int am_vllijk(double* A, const double* values, int La, int Lb, double x);
// Prints "L=La,Lb nu=... rmax=..." for a projection and rebuild of A.
void am_ullijk_test(const double* A, int La, int Lb, double x);
// Prints the central-difference check (step 1e-4) of the derivative forms.
void am_vmmijkx_test(const double* values, int a, int b, double x, double y);

}  // namespace qv
