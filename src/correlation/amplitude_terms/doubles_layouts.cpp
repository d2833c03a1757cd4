// Doubles arrays in place and between layouts.
//   sci_sym2:  T(a,b,i,j) = ((T(abij) - T(baij)) - T(abji) + T(baji)) / 4 on every signed copy
//   rci_sym2:  T(a,b,i,j) = T(b,a,j,i) = (T(a,b,i,j) + T(b,a,j,i)) / 2
//   rci_pvopvo: W(a,b,i,j) = max(P(a,i), P(a,j)) max(P(b,i), P(b,j)), the mask of the
//               union of the domains of i and j
//   rci_X2vovo / rci_X2vvoo: M[q + p(p+1)/2] = X(b,a,j,i) for q = b + Nv j <= p = a + Nv i,
//               and back onto both X(b,a,j,i) and X(a,b,i,j)
// The packed matrix has (Nv No)(Nv No + 1)/2 elements: its positions are
// formed in 64 bits.
//
// Tests: tests/correlation/amplitude_terms/doubles_layouts_test.cpp.
#include "correlation/amplitude_terms/doubles_layouts.hpp"

#include <algorithm>

#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::for_vo_pairs;
using amplitude::at4;
using amplitude::Index;

void antisymmetrise_doubles(double* T2, int No, int Nv, bool zero_repeats) {
  const Index no = No, nv = Nv;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i <= j; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a <= b; ++a) {
          const Index abij = at4(a, b, i, j, nv, nv, no), baij = at4(b, a, i, j, nv, nv, no);
          const Index abji = at4(a, b, j, i, nv, nv, no), baji = at4(b, a, j, i, nv, nv, no);
          double x = ((T2[abij] - T2[baij]) - T2[abji] + T2[baji]) / 4;
          if (zero_repeats && (a == b || i == j)) x = 0;
          T2[abij] = x;
          T2[baij] = -x;
          T2[abji] = -x;
          T2[baji] = x;
        }
}

void sci_sym2(double* T2, int No, int Nv) { antisymmetrise_doubles(T2, No, Nv, true); }

void rci_sym2(double* T2, int No, int Nv) {
  const Index no = No, nv = Nv;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          const Index abij = at4(a, b, i, j, nv, nv, no), baji = at4(b, a, j, i, nv, nv, no);
          const double x = (T2[abij] + T2[baji]) / 2;
          T2[abij] = x;
          T2[baji] = x;
        }
}

void rci_move_uuoo(double* A, double* B, int No, int Nu, int Nw, int direction) {
  const Index no = No, nu = Nu, nw = Nw;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nw; ++b)
        for (Index a = 0; a < nw; ++a) {
          double& x = A[at4(a, b, i, j, nu, nu, no)];
          double& y = B[at4(a, b, i, j, nw, nw, no)];
          if (direction <= 0)
            x += y;
          else
            y += x;
        }
}

void rci_Raaii(double* D, const double* X, int No, int Nv) {
  const Index no = No, nv = Nv;
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) D[at2(a, i, nv)] = X[at4(a, a, i, i, nv, nv, no)];
}

void rci_pvopvo(double* W, const double* P, int No, int Nv) {
  const Index no = No, nv = Nv;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a)
          W[at4(a, b, i, j, nv, nv, no)] = std::max(P[at2(a, i, nv)], P[at2(a, j, nv)]) *
                                            std::max(P[at2(b, i, nv)], P[at2(b, j, nv)]);
}

void rci_X2vovo(double* M, const double* X, int No, int Nv) {
  const Index no = No, nv = Nv;
  for_vo_pairs(no, nv, [&](Index i, Index a, Index j, Index b, Index p, Index q) {
    M[packed_index(q, p)] = X[at4(b, a, j, i, nv, nv, no)];
  });
}

void rci_X2vvoo(double* X, const double* M, int No, int Nv) {
  const Index no = No, nv = Nv;
  for_vo_pairs(no, nv, [&](Index i, Index a, Index j, Index b, Index p, Index q) {
    const double v = M[packed_index(q, p)];
    X[at4(b, a, j, i, nv, nv, no)] = v;
    X[at4(a, b, i, j, nv, nv, no)] = v;
  });
}

}  // namespace qv
