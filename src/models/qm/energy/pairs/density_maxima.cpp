// Tests: tests/models/qm/energy/density_maxima_test.cpp.
#include "models/qm/energy/pairs/density_maxima.hpp"

#include <cmath>
#include <cstdio>

#include "runtime/arena.hpp"

namespace qv {
namespace {

// Two passes over the atom pairs i > j: the first sizes the bins from the largest distance, the
// second gathers each bin's largest block norm and pair count for printing. Both take the distance
// from this function, so no bin index can overrun the arrays.
double distance(const double* xyz, int i, int j) {
  const double dx = xyz[3 * i] - xyz[3 * j], dy = xyz[3 * i + 1] - xyz[3 * j + 1], dz = xyz[3 * i + 2] - xyz[3 * j + 2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void qm_Dnnmax(const double* P, const double* xyz, const int32_t* /*z*/, const int32_t* off, int n) {
  std::printf(" Dmax(r):\n");
  if (n < 2) {
    std::fflush(stdout);
    return;
  }
  int nb = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      // Truncation plus one: a largest distance of 3.7 gives nb = 4, bins 0 to 3.
      const int b = static_cast<int>(distance(xyz, i, j)) + 1;
      if (b > nb) nb = b;
    }
  double* top = arena_alloc<double>(nb);
  int32_t* count = arena_alloc<int32_t>(nb);
  for (int b = 0; b < nb; ++b) top[b] = 0.0, count[b] = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      // Rows of atom i lie above the columns of atom j, so every element is in the packed triangle.
      double s = 0.0;
      for (int k = off[i]; k < off[i + 1]; ++k)
        for (int l = off[j]; l < off[j + 1]; ++l) {
          // Row k starts at k(k+1)/2, so k = 3, l = 1 reads element 7.
          const double p = P[int64_t{k} * (k + 1) / 2 + l];
          s += p * p;
        }
      const int b = static_cast<int>(distance(xyz, i, j));
      const double t = std::sqrt(s);
      if (t > top[b]) top[b] = t;
      ++count[b];
    }
  // Bins without pairs are printed too, with zero norm and count.
  for (int b = 0; b < nb; ++b) std::printf(" %3d %12.10lf %9d\n", b, top[b], count[b]);
  std::fflush(stdout);
  arena_free(top);
}

}  // namespace qv
