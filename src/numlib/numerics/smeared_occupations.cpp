// Smeared occupations: the step f1frocc is 1 below -1 and 0 above 1, a
// degree-7 polynomial between with three vanishing derivatives at both
// ends; frocc bisects the Fermi level until the occupations hold N.
//
// Tests: tests/scf/kernels/record_arithmetic_test.cpp.
#include "numlib/numerics/smeared_occupations.hpp"

#include <cmath>
#include <cstdint>

namespace qv {

double f1frocc(double x) {
  if (x < -1.0) return 1.0;
  if (x > 1.0) return 0.0;
  const double x2 = x * x;
  return 0.5 - x * (1.09375 - x2 * (1.09375 - x2 * (0.65625 - x2 * 0.15625)));
}

double fnfrocc(double* occupations, const double* e, int count, double mu, double width) {
  double sum = 0.0;
  for (int p = 0; p < count; ++p) {
    occupations[p] = f1frocc((e[p] - mu) / width);
    sum += occupations[p];
  }
  return sum;
}

int frocc(double* occupations, const double* e, int count, int mode, double width, double N) {
  if (count <= 0) return 0;
  double lo = 0.0, hi = 0.0;
  const bool absolute = mode == 2;
  auto fill = [&](double mu) {
    // In relative mode the width follows |mu|, so every trial level also changes the steepness of
    // the step.
    return fnfrocc(occupations, e, count, mu, absolute ? width : std::fabs(width * mu));
  };
  if (absolute) {
    // The ends bracket N: at lo, level K-1 and those above it are empty; at hi, levels 0 to K are
    // full. N = 2.5 with count > 2 gives K = 2, sums at most 1 and at least 3.
    const int64_t K = static_cast<int64_t>(N);
    lo = (K < 2 ? e[0] : e[K - 1]) - width;
    hi = (K >= count ? e[count - 1] : e[K]) + width;
  } else {
    const double K = std::fabs(N) >= 4503599627370496.0 ? N : std::ceil(N);
    int k = static_cast<int>((K < count ? K : count) - 1);
    if (k < 0) k = 0;
    // N = 2.5 with count > 2 gives k = 2, occupations 1, 1, 0.5 and return value 3; entries past k
    // are not written.
    if (e[k] >= 0.0) {
      for (int p = 0; p < k; ++p) occupations[p] = 1.0;
      occupations[k] = N - k;
      return k + 1;
    }
    double step = 0.1;
    lo = -0.1;
    for (int t = 0; t < 25 && fill(lo) >= N; ++t) {
      lo -= step;
      step *= 1.25;
    }
    step = 0.1;
    hi = -0.1;
    for (int t = 0; t < 25 && fill(hi) < N; ++t) {
      hi += step;
      step *= 1.25;
    }
  }
  for (;;) {
    const double mu = 0.5 * (lo + hi);
    const double sum = fill(mu);
    // Tested after fill, so occupations already belong to the final mu; equality means no double
    // is left between lo and hi.
    if (mu == lo || mu == hi) break;
    if (sum < N)
      lo = mu;
    else
      hi = mu;
  }
  int positive = 0;
  while (positive < count && occupations[positive] > 0.0) ++positive;
  return positive;
}

}  // namespace qv
