// Scalars of amplitude arrays.
//   rci_S1: s = 2 sum_ai X(a,i) Y(a,i)
//   rci_S2: s = sum_abij (2 X(a,b,i,j) - X(b,a,i,j)) Y(a,b,i,j)
//   rci_S3: s = sum_abcijk X Y / 2 + Cx Cy / 18, Cx = X(a,b,c,..) + X(b,c,a,..) + X(c,a,b,..)
// With the restricted storage (alpha singles, the alpha-beta doubles block
// with electron-exchange symmetry, the aab triples block) these are the
// spin-orbital products sum X Y, 1/4 sum X Y and 1/36 sum X Y of the vectors
// the storage stands for: X Y / 2 carries the mixed-spin triples, Cx Cy / 18
// the same-spin ones.
//
// Tests: tests/correlation/amplitude_terms/scalar_products_test.cpp (against
// the spin-orbital images, and the all-ones closed forms).
#include "correlation/amplitude_terms/scalar_products.hpp"

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::at6;
using amplitude::Index;

void rci_S1(const double* X, const double* Y, double* s, int No, int Nv) {
  *s = 0;
  if (No <= 0 || Nv <= 0) return;
  const Index n = Index{No} * Nv;
  for (Index p = 0; p < n; ++p) *s += 2 * X[p] * Y[p];
}

void rci_S2(const double* X, const double* Y, double* s, int No, int Nv) {
  *s = 0;
  const Index no = No, nv = Nv;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          const Index p = at4(a, b, i, j, nv, nv, no);
          *s += (2 * X[p] - X[at4(b, a, i, j, nv, nv, no)]) * Y[p];
        }
}

void rci_S3(const double* X, const double* Y, double* s, int No, int Nv) {
  *s = 0;
  const Index no = No, nv = Nv;
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b < nv; ++b)
            for (Index a = 0; a < nv; ++a) {
              const Index abc = at6(a, b, c, i, j, k, nv, nv, nv, no, no);
              const Index bca = at6(b, c, a, i, j, k, nv, nv, nv, no, no);
              const Index cab = at6(c, a, b, i, j, k, nv, nv, nv, no, no);
              const double cx = X[abc] + X[bca] + X[cab];
              const double cy = Y[abc] + Y[bca] + Y[cab];
              *s += X[abc] * Y[abc] / 2 + cx * cy / 18;
            }
}

double sci_asym2(const double* T2, int No, int Nv) {
  double worst = 0;
  const Index no = No, nv = Nv;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          const double t = T2[at4(a, b, i, j, nv, nv, no)];
          worst = std::max(worst, std::fabs(t + T2[at4(b, a, i, j, nv, nv, no)]));
          worst = std::max(worst, std::fabs(t + T2[at4(a, b, j, i, nv, nv, no)]));
        }
  return worst;
}

void rci_Avvoo(const double* X, const double* Foo, const double* Fvv, double* e, int No, int Nv) {
  *e = 0;
  const Index no = No, nv = Nv;
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a)
      *e += X[at4(a, a, i, i, nv, nv, no)] / (Foo[at2(i, i, no)] - Fvv[at2(a, a, nv)]);
}

}  // namespace qv
