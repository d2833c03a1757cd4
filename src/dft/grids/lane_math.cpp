// Exponentials and logarithms in vector lanes.
//
// exp(x) = 2^k exp(r), k the integer nearest x / ln 2, r = x - k ln 2 taken
// in two parts (ln 2 = c1 + c2, c1 with 32 significant bits, so k c1 is exact
// and |r| <= ln 2 / 2 + a few ulps), exp(r) = 1 + r + r^2 (1/2 + r/6 + ...)
// up to r^13 (the first omitted term is below 5e-18 relative), and 2^k
// applied in two halves so that subnormal results need no special path. k
// comes from the rounding of x / ln 2 + 1.5 2^52, whose low bits then hold it.
// log(x) = e ln 2 + log m with x = m 2^e, m in [sqrt(1/2), sqrt(2)), and
// log m = 2 atanh(s), s = (m - 1)/(m + 1), |s| <= 0.1716: 2 s (1 + s^2/3 +
// s^4/5 + ...) up to s^24/25 (the next term is below 1e-19 relative).
// The polynomials by Estrin's scheme (short chains of dependent operations).
// Plain multiplies and adds of fixed eight-wide vectors (vector_lanes.hpp):
// each lane does the same operations on every instruction set.
// Tests: tests/dft/grids/partition_test.cpp (against long double expl and
// logl over their ranges, the limits; the construction's partition against
// apfe).
#include "dft/grids/lane_math.hpp"

#include <cstdint>

#include "numlib/numerics/vector_lanes.hpp"

namespace qv {

namespace {

using i8 = int64_t __attribute__((vector_size(64)));

constexpr double kLog2e = 1.4426950408889634074;     // 1 / ln 2
constexpr double kLn2Hi = 6.93147180369123816490e-1;  // 0x3fe62e42fee00000
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kShifter = 6755399441055744.0;  // 1.5 2^52
constexpr double kLowest = -745.2;                // exp below: 0
constexpr double kHighest = 709.79;               // exp above: +infinity
// 1/n! for n = 13 down to 2.
constexpr double kInverseFactorial[12] = {
    1.0 / 6227020800.0, 1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0, 1.0 / 40320.0,
    1.0 / 5040.0,       1.0 / 720.0,       1.0 / 120.0,      1.0 / 24.0,      1.0 / 6.0,      1.0 / 2.0};

// sum_m c[11 - m] r^m, m = 0..11 (Estrin).
[[gnu::always_inline]] inline void poly12(v8& p, const double* c, const v8& r) {
  const v8 r2 = r * r;
  const v8 r4 = r2 * r2;
  const v8 a0 = c[11] + c[10] * r, a1 = c[9] + c[8] * r, a2 = c[7] + c[6] * r;
  const v8 a3 = c[5] + c[4] * r, a4 = c[3] + c[2] * r, a5 = c[1] + c[0] * r;
  const v8 b0 = a0 + r2 * a1, b1 = a2 + r2 * a3, b2 = a4 + r2 * a5;
  p = b0 + r4 * (b1 + r4 * b2);
}

// 1/(2 m + 3) for m = 11 down to 0.
constexpr double kInverseOdd[12] = {1.0 / 25, 1.0 / 23, 1.0 / 21, 1.0 / 19, 1.0 / 17, 1.0 / 15,
                                    1.0 / 13, 1.0 / 11, 1.0 / 9,  1.0 / 7,  1.0 / 5,  1.0 / 3};
constexpr double kSqrtHalf = 0.70710678118654752440;

[[gnu::always_inline]] inline void log8(double* out, const double* in) {
  v8 x;
  load(x, in);
  const i8 bits = reinterpret_cast<i8>(x);
  i8 e = ((bits >> 52) & 0x7ff) - 1023;
  v8 m = reinterpret_cast<v8>((bits & 0xfffffffffffffLL) | (int64_t{1023} << 52));  // [1, 2)
  const i8 big = m > 1.0 / kSqrtHalf;
  m = big ? m * 0.5 : m;
  e = big ? e + 1 : e;
  const v8 s = (m - 1.0) / (m + 1.0);
  const v8 s2 = s + s;
  const v8 z = s * s;
  // log m = 2 s (1 + z q), q = sum_m z^m / (2 m + 3).
  v8 q;
  poly12(q, kInverseOdd, z);
  q = z * q;
  const v8 logm = s2 + s2 * q;
  v8 shift;
  splat(shift, kShifter);
  const v8 k = reinterpret_cast<v8>(e + reinterpret_cast<i8>(shift)) - shift;  // e exactly
  store(out, k * kLn2Hi + (logm + k * kLn2Lo));
}

[[gnu::always_inline]] inline void exp8(double* out, const double* in) {
  v8 x;
  load(x, in);
  v8 lo, hi;
  splat(lo, kLowest);
  splat(hi, kHighest);
  const i8 under = x < lo, over = x > hi;
  x = under ? lo : x;
  x = over ? hi : x;
  v8 shift;
  splat(shift, kShifter);
  const v8 t = x * kLog2e + shift;
  const v8 k = t - shift;
  const v8 r = (x - k * kLn2Hi) - k * kLn2Lo;
  // exp(r) = 1 + r + r^2 p, p = sum_m r^m / (m + 2)!.
  v8 p;
  poly12(p, kInverseFactorial, r);
  const v8 e = 1.0 + (r + (r * r) * p);
  // 2^k as 2^(k/2) 2^(k - k/2), each a normal number for |k| <= 1100.
  const i8 ki = reinterpret_cast<i8>(t) - reinterpret_cast<i8>(shift);
  const i8 k1 = ki >> 1, k2 = ki - k1;
  const v8 s1 = reinterpret_cast<v8>((k1 + 1023) << 52), s2 = reinterpret_cast<v8>((k2 + 1023) << 52);
  v8 y = (e * s1) * s2;
  v8 zero, inf;
  splat(zero, 0.0);
  splat(inf, __builtin_inf());
  y = under ? zero : y;
  y = over ? inf : y;
  store(out, y);
}

}  // namespace

__attribute__((target_clones("avx512f", "avx2", "default"))) void lane_exp(double* y, const double* x, int groups) {
  for (int g = 0; g < groups; ++g) exp8(y + 8 * g, x + 8 * g);
}

__attribute__((target_clones("avx512f", "avx2", "default"))) void lane_log(double* y, const double* x, int groups) {
  for (int g = 0; g < groups; ++g) log8(y + 8 * g, x + 8 * g);
}

}  // namespace qv
