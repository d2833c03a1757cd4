// mov4m: adds one four-index block of an L^4 array of MO integrals into a
// record-shaped target, the direct element, minus the element with the
// first two indices exchanged, or both (the antisymmetrised <pq||rs>).
// Offsets in 64 bits: L^4 passes 2^31 well before the arena does.
// Tests: tests/correlation/mo_methods/mov4m_test.cpp.
#include "correlation/mo_methods/mov4m.hpp"

namespace qv {

void mov4m(double* dst, const double* src, int o1, int o2, int o3, int o4, int n1, int n2, int n3, int n4, int d1,
           int d2, int d3, int d4, int D1, int D2, int D3, int L, int sign) {
  const int64_t l1 = L, l2 = l1 * L, l3 = l2 * L;
  for (int i4 = 0; i4 < n4; ++i4)
    for (int i3 = 0; i3 < n3; ++i3)
      for (int i2 = 0; i2 < n2; ++i2) {
        double* t = dst + d1 + int64_t{D1} * ((d2 + i2) + int64_t{D2} * ((d3 + i3) + int64_t{D3} * (d4 + i4)));
        const int64_t rs = l2 * (o3 + i3) + l3 * (o4 + i4);
        if (sign >= 0) {
          const double* s = src + o1 + l1 * (o2 + i2) + rs;
          for (int i1 = 0; i1 < n1; ++i1) t[i1] += s[i1];
        }
        if (sign <= 0) {
          const double* s = src + (o2 + i2) + l1 * o1 + rs;
          for (int i1 = 0; i1 < n1; ++i1) t[i1] -= s[l1 * i1];
        }
      }
}

}  // namespace qv
