// The printed check of a gradient and a Hessian against central differences,
// shared by the DM forms' check routines.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace qv {

// Prints g (N) and the packed lower Hessian H against central differences of
// value(k, sk, l, sl), the function moved by sk along variable k and by sl
// along l (-1: none), at the step 2^-12: "g(k) = ... (gap)  H(k) = ... (gap)",
// the off-diagonal "H(k,l) = ... (gap)" lines and the three largest gaps.
template <class Value>
void dm_print_difference_check(const double* g, const double* H, int64_t N, Value&& value) {
  constexpr double h = 0x1p-12;
  const double f0 = value(-1, 0, -1, 0);
  double gmax = 0, dmax = 0, omax = 0;
  for (int64_t k = 0; k < N; ++k) {
    const double ep = value(k, h, -1, 0), em = value(k, -h, -1, 0), hk = H[k * (k + 1) / 2 + k];
    const double dg = g[k] - (ep - em) * 0.5 * 4096, dh = hk - (ep + em - 2 * f0) * 16777216;
    gmax = std::fmax(gmax, std::fabs(dg));
    dmax = std::fmax(dmax, std::fabs(dh));
    std::printf("g(%2d) = %13.10lf (%13.10lf)  ", static_cast<int>(k + 1), g[k], dg);
    std::printf("H(%2d) = %13.10lf (%13.10lf)\n", static_cast<int>(k + 1), hk, dh);
  }
  std::printf("max=%5.0e\n", gmax);
  std::printf("max=%5.0e\n", dmax);
  for (int64_t l = 1; l < N; ++l)
    for (int64_t k = 0; k < l; ++k) {
      const double hv = H[l * (l + 1) / 2 + k];
      const double f =
          (value(k, h, l, h) - value(k, -h, l, h) - value(k, h, l, -h) + value(k, -h, l, -h)) * 0.25 * 16777216;
      omax = std::fmax(omax, std::fabs(hv - f));
      std::printf("H(%2d,%2d) = %13.10lf (%13.10lf)\n", static_cast<int>(k + 1), static_cast<int>(l + 1), hv, hv - f);
    }
  std::printf("max=%5.0e\n", omax);
}

}  // namespace qv
