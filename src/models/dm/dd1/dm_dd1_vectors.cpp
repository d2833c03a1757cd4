// Lengths of the dd1 state vectors, from the orbital codes alone.
#include "models/dm/dd1/dm_dd1_vectors.hpp"

#include "models/dm/electronic/dm_num.hpp"

namespace qv {

DmDd1Sizes dm_dd1_sizes(const int32_t* codes, int n) {
  DmDd1Sizes s;
  if (n <= 0) return s;
  s.n = n;
  s.n1 = dm_n1(codes, n);
  s.n11 = s.n1 * (s.n1 - 1) / 2;
  const int pairs = n * (n - 1) / 2;
  s.L = pairs + 3 * s.n11;
  s.Lb = pairs + s.n11;
  s.h = n + 9 * s.n1;
  s.angles = 2 * s.n1;
  s.axes = 3 * s.n11;
  s.weights = n + 3 * s.n1;
  return s;
}

}  // namespace qv
