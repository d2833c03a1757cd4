// Doubles into quadruples: W is the sum over the six virtual and six
// occupied pair splits of T2(first pairs) Rvvoo(second pairs), all with sign
// + (each split row is an even permutation), accumulated from the last
// occupied and virtual rows down, occupied outer; the arrays are used as
// stored, so W is the antisymmetrised product only for antisymmetric inputs.
//
// Tests: tests/correlation/amplitude_terms/quadruples_terms_test.cpp.
#include "correlation/amplitude_terms/quadruples_terms.hpp"

#include <array>

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/signed_scatter.hpp"

namespace qv {

using amplitude::at4;
using amplitude::at8;
using amplitude::Index;
using amplitude::kPairSplits;

void sci_H4T2(double* R4, const double* T2, const double* Rvvoo, int No, int Nv) {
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
                  double w = 0;
                  for (int y = 5; y >= 0; --y) {
                    const int* q = kPairSplits[y];
                    for (int x = 5; x >= 0; --x) {
                      const int* p = kPairSplits[x];
                      w += T2[at4(v[p[0]], v[p[1]], o[q[0]], o[q[1]], nv, nv, no)] *
                           Rvvoo[at4(v[p[2]], v[p[3]], o[q[2]], o[q[3]], nv, nv, no)];
                    }
                  }
                  const Index at = at8(v, o, nv, no);
                  double t = R4[at] + w;
                  if (a == b || b == c || c == d || i == j || j == k || k == l) t = 0;
                  amplitude::scatter_quadruples(R4, v, o, t, nv, no);
                }
}

}  // namespace qv
