// Small fixtures of the orbital-functional tests: the arena and a
// four-atom molecule whose outer atoms sit inside the window's edge.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/arena.hpp"

namespace qv::functional_test {

inline void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{1} << 23, 0);
  made = true;
}

// Bohr; with d0 = 4 and d1 = 2 every atom but the first is in the switching zone seen from atom 0.
constexpr double kXyz[12] = {0.0, 0.0, 0.0, 2.3, 0.4, 0.0, -0.5, 2.6, 0.7, 1.9, 1.3, -2.1};
constexpr int kAtoms = 4;
constexpr double kD0 = 4.0, kD1 = 2.0;

// Functions per atom of the fixture molecule (6 in all).
constexpr int32_t kOffsets[kAtoms + 1] = {0, 2, 3, 5, 6};
constexpr int kN = 6;

// A reproducible sequence in [-0.5, 0.5).
inline std::vector<double> sequence(int64_t count, uint32_t seed) {
  std::vector<double> v(count);
  for (double& x : v) {
    seed = seed * 1103515245u + 12345u;
    x = ((seed >> 8) & 0xffff) / 65536.0 - 0.5;
  }
  return v;
}

// Packed symmetric n x n: a spread diagonal and smaller couplings.
inline std::vector<double> model_fock(int n, uint32_t seed) {
  std::vector<double> F = sequence(int64_t{n} * (n + 1) / 2, seed);
  for (int i = 0; i < n; ++i) F[int64_t{i} * (i + 1) / 2 + i] += -1.0 + 2.0 * i / (n - 1);
  return F;
}

// A six-hydrogen ring, one function per atom: F packed by rows of its lower
// triangle (nearest, next-nearest and opposite couplings, slightly unequal).
constexpr int kRingAtoms = 6;
constexpr int32_t kRingOffsets[kRingAtoms + 1] = {0, 1, 2, 3, 4, 5, 6};
constexpr double kRingF[21] = {-0.3000, -0.4000, -0.3200, -0.0800, -0.3900, -0.3400, 0.0300,
                               -0.0750, -0.3800, -0.3600, -0.0600, 0.0340,  -0.0700, -0.3700,
                               -0.3800, -0.3500, -0.0550, 0.0380,  -0.0650, -0.3600, -0.4000};

}  // namespace qv::functional_test
