// Quadruples amplitude update of the spin-orbital CI and CC drivers. Only
// the canonical elements of R4 and T4 are read; every element of T4 is
// written, so inconsistent non-canonical contents are replaced.
//
// Tests: tests/correlation/amplitude_terms/quadruples_update_test.cpp.
#include "correlation/amplitude_terms/quadruples_update.hpp"

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/signed_scatter.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at8;
using amplitude::Index;

void sci_T4(double* T4, const double* R4, const double* Foo, const double* Fvv, int No, int Nv, double shift) {
  const Index no = No, nv = Nv;
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k <= l; ++k)
      for (Index j = 0; j <= k; ++j)
        for (Index i = 0; i <= j; ++i)
          for (Index d = 0; d < nv; ++d)
            for (Index c = 0; c <= d; ++c)
              for (Index b = 0; b <= c; ++b)
                for (Index a = 0; a <= b; ++a) {
                  const std::array<Index, 4> v{a, b, c, d}, o{i, j, k, l};
                  const Index at = at8(v, o, nv, no);
                  const double D = Foo[at2(i, i, no)] + Foo[at2(j, j, no)] + Foo[at2(k, k, no)] + Foo[at2(l, l, no)] -
                                   Fvv[at2(a, a, nv)] - Fvv[at2(b, b, nv)] - Fvv[at2(c, c, nv)] - Fvv[at2(d, d, nv)] +
                                   shift;
                  double t = T4[at] + R4[at] / D;
                  if (a == b || b == c || c == d || i == j || j == k || k == l) t = 0;
                  amplitude::scatter_quadruples(T4, v, o, t, nv, no);
                }
}

}  // namespace qv
