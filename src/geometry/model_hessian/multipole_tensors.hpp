// Cartesian multipole interaction tensors.
//
// Components of degrees 0 .. n in the order of nlxyz (x, y, z, then xx, yy,
// zz, xy, xz, yz, then xxx, yyy, zzz, xxy, ...), ncomp(n) = (n+1)(n+2)(n+3)/6.
// A derivative cube of edge e holds at t + e u + e^2 v the derivative
// W_tuv = d^t/dX^t d^u/dY^u d^v/dZ^v (1/|R|). Moments of charges q_i at x_i
// about C: M_tuv = sum q (x - C_x)^t (y - C_y)^u (z - C_z)^v / (t! u! v!);
// potential coefficients are plain derivatives of the potential. The
// potential at P of moments M at C: V_i = sum_j (-1)^deg(j) M_j W_(i+j)(P - C).
// Interaction of M_A at A with M_B at B: E = sum M_A,i (-1)^deg(j) W_(i+j)(A - B) M_B,j.
// Derivative directions d: 1 x, 2 y, 3 z, 4 xx, 5 yy, 6 zz, 7 xy, 8 xz, 9 yz.
#pragma once
#include <cstdint>

namespace qv {

constexpr int kCubeEdge = 9;  // the cubes of this file: degrees up to 8

constexpr int mm_ncomp(int n) { return (n + 1) * (n + 2) * (n + 3) / 6; }

// Offsets t + 9u + 81v of the components of degrees 0 .. 4 (35 entries) and
// their parities (1 for odd degree).
extern const int32_t mm_K[35];
extern const int32_t mm_s[35];

// f[k] = (-1)^k (2k-1)!! r^-(2k+1), k = 0 .. n, for r^2 = r2.
void mm_f0(double* f, int n, double r2);
// The cube of edge 9 with every W_tuv, t + u + v <= n <= 8, from f[0 .. n] and R.
void mm_wxyz(double* W, const double* f, const double* R, int n);
// V[i ncomp(a) + j] = (-1)^deg(i) W[K(i) + K(j) + K(d)], i < ncomp(b), j < ncomp(a); a, b <= 3.
void mm_wnn(double* V, const double* W, int a, int b, int d);
// Interaction blocks of orders a (first centre) and b (second), R = first -
// second, with derivatives with respect to R up to c (value; x, y, z; xx,
// xy, yy, xz, yz, zz): 1, 4 or 10 blocks of ncomp(a) ncomp(b). a, b <= 3, c <= 2.
void mm_v0nn(double* V, const double* R, int a, int b, int c);
// V (ncomp(a)) += sign sum_j M_j W[K(i) + K(j)] for the ncomp(b) moments M:
// sign (-1)^deg(i) when mode < 0 (cube at C - P), (-1)^deg(j) when mode >= 0
// (cube at P - C). a <= 4, b <= 3.
void mm_wnnd(double* V, const double* W, const double* M, int a, int b, int mode);
// The kernels behind mm_wnnd, one per moment order: (V, W, M, K, s, n) for
// mode < 0, (V, W, M, K, n) for mode >= 0, n = ncomp(a).
using WnndNeg = void (*)(double*, const double*, const double*, const int32_t*, const int32_t*, int);
using WnndPos = void (*)(double*, const double*, const double*, const int32_t*, int);
void mm_wnnd0(double* V, const double* W, const double* M, const int32_t* K, const int32_t* s, int n);
void mm_wnnd1(double* V, const double* W, const double* M, const int32_t* K, const int32_t* s, int n);
void mm_wnnd2(double* V, const double* W, const double* M, const int32_t* K, const int32_t* s, int n);
void mm_wnnd3(double* V, const double* W, const double* M, const int32_t* K, const int32_t* s, int n);
void mm_wnnd0m(double* V, const double* W, const double* M, const int32_t* K, int n);
void mm_wnnd1m(double* V, const double* W, const double* M, const int32_t* K, int n);
void mm_wnnd2m(double* V, const double* W, const double* M, const int32_t* K, int n);
void mm_wnnd3m(double* V, const double* W, const double* M, const int32_t* K, int n);
extern const WnndNeg mm_wnndn[4];
extern const WnndPos mm_wnndm[4];
// The general form for a, b <= 4 and a further direction d (degree <= 4):
// V_i += sign sum_j M_j W[K(d) + K(i) + K(j)]; a + b + deg(d) <= 8.
void mm_wnnd_n(double* V, const double* W, const double* M, int a, int b, int mode, int d);

}  // namespace qv
