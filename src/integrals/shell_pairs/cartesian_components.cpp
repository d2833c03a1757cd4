// Cartesian component lists for the multipole kernels: the exponent triples
// of degrees 0 .. n in the angular order of the integral code, and the
// additive offsets that index a cube of derivatives (the offset of a product
// of two components is the sum of their offsets).
//
// Tests: tests/geometry/model_hessian/multipole_tensors_test.cpp (the order
// against its rule, the offset table of degrees 0 .. 4).
#include "integrals/shell_pairs/cartesian_components.hpp"

#include "integrals/auxiliary/angular_index.hpp"

namespace qv {

void nlxyz(int32_t* T, int n) {
  int c = 0;
  for (int l = 0; l <= n; ++l) {
    const int8_t* list = cartlist(l);
    for (int k = 0; k < ncart(l); ++k, ++c)
      for (int s = 0; s < 3; ++s) T[3 * c + s] = list[3 * k + s];
  }
}

void klxyz(int32_t* K, const int32_t* T, int e, int n) {
  const int count = cartoff(n + 1);
  for (int c = 0; c < count; ++c) K[c] = T[3 * c] + e * T[3 * c + 1] + e * e * T[3 * c + 2];
}

void ilxyz(int32_t* I, const int32_t* T, int e, int n) {
  for (int k = 0; k < e * e * e; ++k) I[k] = -1;
  const int count = cartoff(n + 1);
  for (int c = 0; c < count; ++c) I[T[3 * c] + e * T[3 * c + 1] + e * e * T[3 * c + 2]] = c;
}

}  // namespace qv
