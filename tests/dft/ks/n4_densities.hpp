// A second symmetric test density and the distance of two packed matrices,
// shared by the DFT_N4 build tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qv::test {

inline std::vector<double> other_density(int64_t n) {
  std::vector<double> D(n * n);
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j)
      D[i * n + j] = D[j * n + i] = 0.2 * std::sin(0.7 * i * j + 1.1 * i + 0.3) + (i == j ? 0.3 : 0.0);
  return D;
}

inline double max_diff(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

}  // namespace qv::test
