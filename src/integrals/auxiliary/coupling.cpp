// C0LLL and R0MLL: copies of the generated coupling tables.
//
// C0LLL sorts the three degrees, carrying each one's stride in the caller's
// layout, and scatters the sparse records of the sorted triple; R0MLL uses
// R(l1, l2, k) = (-1)^(l1+l2) R(l2, l1, k) for l1 > l2.
// Tests: tests/integrals/auxiliary/coupling_test.cpp (sphere averages over monomials,
// the closed form of R).
#include "integrals/auxiliary/coupling.hpp"

#include <utility>

#include "integrals/auxiliary/gen/coupling_tables.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

void C0LLL(double* out, int l1, int l2, int l3) {
  const int n1 = 2 * l1 + 1, n2 = 2 * l2 + 1;
  const int size = n1 * n2 * (2 * l3 + 1);
  for (int i = 0; i < size; ++i) out[i] = 0.0;
  int deg[3] = {l1, l2, l3};
  int stride[3] = {1, n1, n1 * n2};
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2 - a; ++b)
      if (deg[b] > deg[b + 1]) {
        std::swap(deg[b], deg[b + 1]);
        std::swap(stride[b], stride[b + 1]);
      }
  const int t = deg[0] + deg[1] * (deg[1] + 1) / 2 + deg[2] * (deg[2] + 1) * (deg[2] + 2) / 6;
  const int count = c0lll_tables::nn[t];
  if (count == 0) return;
  const int32_t* rec = c0lll_tables::nc[t];
  const double* mag = c0lll_tables::cn[t];
  for (int r = 0; r < count; ++r, rec += 4) {
    const int j = rec[3];
    const double value = j > 0 ? mag[j - 1] : -mag[-j - 1];
    out[rec[0] * stride[0] + rec[1] * stride[1] + rec[2] * stride[2]] = value;
  }
}

double* R0MLL(double* out, int l1, int l2) {
  if (l1 < 0 || l2 < 0) return out;
  const int a = l1 < l2 ? l1 : l2, b = l1 < l2 ? l2 : l1;
  const double* row = r0mll_tables::cn[a + packed_size(b)];
  const double sign = (l1 > l2 && (l1 + l2) % 2 != 0) ? -1.0 : 1.0;
  for (int k = 0; k <= a; ++k) out[k] = sign * row[k];
  return out;
}

}  // namespace qv
