// Explicit quadruples products of the in-core drivers that hold a full
// quadruples array:
//   sci_T22: for every a < b < c < d, i < j < k < l
//     T4(a,b,c,d,i,j,k,l) += x sum over the pair splits (p,q|r,s) of (a,b,c,d)
//       and (m,n|o,t) of (i,j,k,l) of sign sign' X(p,q,m,n) Y(r,s,o,t)
//     (36 products; only ascending-pair elements of X and Y are read), then
//     the canonical value is written on its 576 signed positions;
//   sci_T1T3: for every a < b < c < d, i < j < k < l
//     T4(a,b,c,d,i,j,k,l) += x sum over the single splits (s|t1,t2,t3) of
//       (a,b,c,d) and (u|w1,w2,w3) of (i,j,k,l) of sign sign' X1(s,u)
//       X3(t1,t2,t3,w1,w2,w3) (16 products, X3 read at ascending orders and
//       their rotations), written on its 576 signed positions; every set
//       with a repeated index is cleared on all its positions;
// The splits and permutations come from the generated tables; kept by hand
// since no term table reads through them. The doubles projection sci_S22T4
// is generated (gen/quadruples_products.cpp).
//
// Tests: tests/correlation/amplitude_terms/quadruples_products_test.cpp
// (the quadruples coefficients of T2^2 / 2 |0> and T1 T3 |0> on
// determinants; sci_T22 and sci_S22T4 adjoint to each other).
#include "correlation/amplitude_terms/quadruples_products.hpp"

#include <array>

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/gen/permutation_tables.hpp"
#include "correlation/amplitude_terms/signed_scatter.hpp"

namespace qv {

using amplitude::at4;
using amplitude::at6;
using amplitude::at8;
using amplitude::Index;
using amplitude::kSignedPairSplits;
using amplitude::kSingleSplits;
using amplitude::Permutation4;
using amplitude::scatter_quadruples;

void sci_T22(double* T4, const double* X, const double* Y, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  auto d2 = [&](const double* z, Index a, Index b, Index i, Index j) { return z[at4(a, b, i, j, nv, nv, no)]; };
  std::array<Index, 4> v{}, o{};
  for (v[3] = 3; v[3] < nv; ++v[3])
    for (v[2] = 2; v[2] < v[3]; ++v[2])
      for (v[1] = 1; v[1] < v[2]; ++v[1])
        for (v[0] = 0; v[0] < v[1]; ++v[0])
          for (o[3] = 3; o[3] < no; ++o[3])
            for (o[2] = 2; o[2] < o[3]; ++o[2])
              for (o[1] = 1; o[1] < o[2]; ++o[1])
                for (o[0] = 0; o[0] < o[1]; ++o[0]) {
                  double s = 0;
                  for (const Permutation4& p : kSignedPairSplits)
                    for (const Permutation4& q : kSignedPairSplits) {
                      const double z = d2(X, v[p.to[0]], v[p.to[1]], o[q.to[0]], o[q.to[1]]) *
                                       d2(Y, v[p.to[2]], v[p.to[3]], o[q.to[2]], o[q.to[3]]);
                      s += p.sign * q.sign > 0 ? z : -z;
                    }
                  scatter_quadruples(T4, v, o, T4[at8(v, o, nv, no)] + x * s, nv, no);
                }
}

void sci_T1T3(double* T4, const double* X1, const double* X3, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  std::array<Index, 4> v{}, o{};
  for (v[3] = 0; v[3] < nv; ++v[3])
    for (v[2] = 0; v[2] <= v[3]; ++v[2])
      for (v[1] = 0; v[1] <= v[2]; ++v[1])
        for (v[0] = 0; v[0] <= v[1]; ++v[0])
          for (o[3] = 0; o[3] < no; ++o[3])
            for (o[2] = 0; o[2] <= o[3]; ++o[2])
              for (o[1] = 0; o[1] <= o[2]; ++o[1])
                for (o[0] = 0; o[0] <= o[1]; ++o[0]) {
                  const bool repeated = v[0] == v[1] || v[1] == v[2] || v[2] == v[3] || o[0] == o[1] ||
                                        o[1] == o[2] || o[2] == o[3];
                  double y = 0;
                  if (!repeated) {
                    double s = 0;
                    for (const Permutation4& q : kSingleSplits)
                      for (const Permutation4& p : kSingleSplits) {
                        const double z = X1[v[p.to[0]] + nv * o[q.to[0]]] *
                                         X3[at6(v[p.to[1]], v[p.to[2]], v[p.to[3]], o[q.to[1]], o[q.to[2]],
                                                o[q.to[3]], nv, nv, nv, no, no)];
                        s += p.sign * q.sign > 0 ? z : -z;
                      }
                    y = x * s + T4[at8(v, o, nv, no)];
                  }
                  scatter_quadruples(T4, v, o, y, nv, no);
                }
}

}  // namespace qv
