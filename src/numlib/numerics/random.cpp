// Pseudo-random numbers and the inverse error function.
//
// frand48: multiplicative congruential generator
//   state <- state * 44485709377909 mod 2^48, result state * 2^-48 in [0, 1),
// no additive constant; the product is formed in 64-bit unsigned arithmetic
// (wrapping mod 2^64) and the low 48 bits kept. The multiplier is odd, so a
// non-zero state never reaches zero.
//
// erfinv1: closed-form approximation of the inverse error function (the
// Winitzki form, a = 0.1400122886866666):
//   L = ln(1 - x^2), b = L/2 + 2/(pi a), r = sqrt(sqrt(b^2 - L/a) - b), sign of x.
// erfinv: Newton steps on erf(y) = x from erfinv1, erf'(y) = 2/sqrt(pi) exp(-y^2);
// at most 4, ending after the first step of size <= 1e-8 (the remaining error
// is then about |y| delta^2, below rounding).
//
// Tests: tests/numlib/numerics/random_test.cpp (the generator against the recurrence
// in exact integer arithmetic, erfinv against erf and high-precision values).
#include "numlib/numerics/random.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace qv {

namespace {

constexpr uint64_t kMultiplier = 0x2875A2E7B175;  // 44485709377909
constexpr uint64_t kMask48 = (uint64_t{1} << 48) - 1;
constexpr double kTwoToMinus48 = 0x1p-48;

constexpr double kTwoOverPiA = 4.546884979448285;  // 2 / (pi a)
constexpr double kOneOverA = 7.142230224076254;    // 1 / a
constexpr double kTwoOverSqrtPi = 1.1283791670955126;
constexpr int kNewtonSteps = 4;
constexpr double kNewtonTol = 1e-8;

uint64_t state = 1;  // one per process; processes are single-threaded

}  // namespace

double frand48(uint32_t seed) {
  if (seed != 0) state = seed;
  state = (state * kMultiplier) & kMask48;
  return static_cast<double>(state) * kTwoToMinus48;
}

double erfinv1(double x) {
  const double L = std::log1p(-x * x);
  const double b = 0.5 * L + kTwoOverPiA;
  const double r = std::sqrt(std::sqrt(b * b - kOneOverA * L) - b);
  return x < 0.0 ? -r : r;
}

double erfinv(double x) {
  double y = erfinv1(x);
  for (int step = 0; step < kNewtonSteps; ++step) {
    const double d = (x - std::erf(y)) / (kTwoOverSqrtPi * std::exp(-y * y));
    y += d;
    if (std::fabs(d) <= kNewtonTol) break;
  }
  return y;
}

void erfinv_test(int n, double h) {
  for (int i = 0; i <= n; ++i) {
    const double a = std::expm1(-i * h);
    if (a <= -1.0) break;
    const double y = -a;
    const double g = erfinv(y);
    std::printf("x=%18.15lf y=%18.15lf d=%18.15lf\n", g, y, y - std::erf(g));
  }
}

}  // namespace qv
