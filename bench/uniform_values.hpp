// Values in [-1, 1) from a linear congruential sequence for the kernels'
// benchmarks: no denormals, no structure a kernel could exploit, the same on
// every machine.
#pragma once
#include <cstdint>
#include <vector>

namespace bench {

inline std::vector<double> fill(int64_t count, uint64_t seed) {
  std::vector<double> v(count);
  for (auto& x : v) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    x = static_cast<double>(seed >> 11) * 0x1.0p-52 - 1.0;
  }
  return v;
}

}  // namespace bench
