// Adders of 3 x 3 atom blocks into a packed lower-triangle Hessian of 3N
// coordinates (element (r, c), c <= r, at r (r + 1)/2 + c). Each source file
// that includes this keeps its own copy (internal linkage): the model-Hessian
// library has routines of the same names for its own ordered blocks.
#pragma once
#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace hessian_blocks {
inline int64_t at(int64_t r, int64_t c) { return packed_size(r) + c; }
constexpr int kPacked[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};
}  // namespace hessian_blocks

// x times the symmetric block S (xx, xy, yy, xz, yz, zz) at atoms a, b: the
// full block for a != b (either order), the lower triangle once for a = b.
static inline void mm_add6c(double* H, const double* S, int a, int b, double x) {
  using namespace hessian_blocks;
  if (a == b) {
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l <= k; ++l) H[at(3 * a + k, 3 * a + l)] += x * S[kPacked[k][l]];
    return;
  }
  const int hi = a > b ? a : b, lo = a > b ? b : a;
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l) H[at(3 * hi + k, 3 * lo + l)] += x * S[kPacked[k][l]];
}

// x times the general block B, m[3k + l] = B_kl with k a coordinate of atom
// b and l one of atom a (either order); for a = b the lower triangle
// receives x (B + B^T).
static inline void mm_add9c(double* H, const double* m, int a, int b, double x) {
  using namespace hessian_blocks;
  if (a == b) {
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l <= k; ++l) H[at(3 * a + k, 3 * a + l)] += x * (m[3 * k + l] + m[3 * l + k]);
    return;
  }
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l) {
      if (a < b)
        H[at(3 * b + k, 3 * a + l)] += x * m[3 * k + l];
      else
        H[at(3 * a + l, 3 * b + k)] += x * m[3 * k + l];
    }
}

}  // namespace qv
