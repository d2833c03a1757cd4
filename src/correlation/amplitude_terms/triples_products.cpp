// Doubles-doubles product term into triples: K(X2, Y2) with X2 contracted
// into eight intermediates with Fvo, Rvooo, Rvvvo and Y2 open,
//   WvvvoP(d,b,c,i) = sum_el X2(c,e,i,l) Rvvvo(d,e,b,l), IvoP(c,i) = sum_d WvvvoP(d,c,d,i),
//   WvoooP(c,l,j,k) = sum_de X2(d,e,j,k) Rvvvo(d,e,c,l),
//   WvoooH(c,j,k,l) = sum_dm X2(d,c,m,j) Rvooo(d,k,m,l),
//   WvvvoH(a,b,d,i) = sum_lm X2(a,b,l,m) Rvooo(d,i,l,m), IvoH(b,i) = sum_d WvvvoH(d,b,d,i),
//   IvoF(a,i) = sum_el X2(a,e,i,l) Fvo(e,l), WvoooF(c,l,j,k) = sum_e X2(c,e,j,k) Fvo(e,l),
// U = 2 IvoF + IvoP - IvoH, G = 2 WvoooF + WvoooP; on every canonical set
//   R3 += x [ A(a/bc) A(i/jk) U(a,i) Y2(b,c,j,k)
//           + A(ab/c) A(i/jk) sum_l Y2(a,b,i,l) G(c,l,j,k)
//           + 2 A(ab/c) S(ijk) sum_l Y2(a,b,i,l) WvoooH(c,j,k,l)
//           + 2 A(i/jk) S(abc) sum_d Y2(a,d,j,k) WvvvoP(d,b,c,i)
//           + A(ab/c) A(i/jk) sum_d WvvvoH(a,b,d,i) Y2(c,d,j,k) ]
// with A(a/bc) the signed choice of the distinguished index (+, -, +), A(ab/c)
// that of the pair, S the signed sum over the six orderings. For
// antisymmetric inputs K(X2, Y2) + K(Y2, X2) = 2 Proj3(X2 ^ Y2), so
// K(T2, T2) with x = 1/2 is the triples projection of H T2^2 / 2.
// Scratch: 3 Nv No^3 + 2 Nv^3 No + 3 Nv No doubles.
//
// Tests: tests/correlation/amplitude_terms/triples_products_test.cpp
// (<T| H T2^2 / 2 |0> and <T| H T2 T2' |0> on determinants).
#include "correlation/amplitude_terms/triples_products.hpp"

#include <array>

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/gen/permutation_tables.hpp"
#include "correlation/amplitude_terms/signed_scatter.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::at6;
using amplitude::Index;
using amplitude::kPermutations3;
using amplitude::Permutation3;
using amplitude::scatter_triples;

namespace {

// A(p/qr): the distinguished position first, the other two ascending, with
// the sign of that ordering; the same rows read as A(qr/p) with the pair last.
constexpr std::array<Permutation3, 3> kSingleOut = {{{{0, 1, 2}, 1}, {{1, 0, 2}, -1}, {{2, 0, 1}, 1}}};
// A(pq/r): the pair first, ascending, then the third position.
constexpr std::array<Permutation3, 3> kPairOut = {{{{0, 1, 2}, 1}, {{0, 2, 1}, -1}, {{1, 2, 0}, 1}}};

// Calls f(v, o) for every canonical set a < b < c, i < j < k and writes
// R3 + x f on its 36 positions.
template <class F>
void canonical_triples(double* R3, double x, Index no, Index nv, F f) {
  std::array<Index, 3> v{}, o{};
  for (o[2] = 2; o[2] < no; ++o[2])
    for (o[1] = 1; o[1] < o[2]; ++o[1])
      for (o[0] = 0; o[0] < o[1]; ++o[0])
        for (v[2] = 2; v[2] < nv; ++v[2])
          for (v[1] = 1; v[1] < v[2]; ++v[1])
            for (v[0] = 0; v[0] < v[1]; ++v[0]) {
              const Index at = at6(v[0], v[1], v[2], o[0], o[1], o[2], nv, nv, nv, no, no);
              scatter_triples(R3, v, o, R3[at] + x * f(v, o), nv, no);
            }
}

}  // namespace

void sci_H3T22(double* R3, const double* X2, const double* Y2, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Index n3 = nv * no * no * no, m3 = nv * nv * nv * no, n1 = nv * no;
  const Index sizes[8] = {n3, n3, n3, m3, m3, n1, n1, n1};
  double* w[8];
  double* block = arena_carve(w, 8, [&](int k) { return sizes[k]; });
  double *WvoooP = w[0], *WvoooH = w[1], *WvoooF = w[2], *WvvvoP = w[3], *WvvvoH = w[4], *IvoP = w[5],
         *IvoH = w[6], *IvoF = w[7];
  auto x2 = [&](Index a, Index b, Index i, Index j) { return X2[at4(a, b, i, j, nv, nv, no)]; };
  auto y2 = [&](Index a, Index b, Index i, Index j) { return Y2[at4(a, b, i, j, nv, nv, no)]; };
  auto f = [&](Index a, Index i) { return Fvo[at2(a, i, nv)]; };
  auto ooo = [&](Index a, Index i, Index j, Index k) { return Rvooo[at4(a, i, j, k, nv, no, no)]; };
  auto vvo = [&](Index a, Index b, Index c, Index i) { return Rvvvo[at4(a, b, c, i, nv, nv, nv)]; };
  auto vooo_at = [&](Index c, Index l, Index j, Index k) { return at4(c, l, j, k, nv, no, no); };
  auto vvvo_at = [&](Index a, Index b, Index c, Index i) { return at4(a, b, c, i, nv, nv, nv); };

  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < nv; ++b)
        for (Index d = 0; d < nv; ++d) {
          double s = 0;
          for (Index l = 0; l < no; ++l)
            for (Index e = 0; e < nv; ++e) s += x2(c, e, i, l) * vvo(d, e, b, l);
          WvvvoP[vvvo_at(d, b, c, i)] = s;
        }
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c) {
      double s = 0;
      for (Index d = 0; d < nv; ++d) s += WvvvoP[vvvo_at(d, c, d, i)];
      IvoP[at2(c, i, nv)] = s;
    }
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index l = 0; l < no; ++l)
        for (Index c = 0; c < nv; ++c) {
          double p = 0, q = 0;
          for (Index e = 0; e < nv; ++e) {
            for (Index d = 0; d < nv; ++d) p += x2(d, e, j, k) * vvo(d, e, c, l);
            q += x2(c, e, j, k) * f(e, l);
          }
          WvoooP[vooo_at(c, l, j, k)] = p;
          WvoooF[vooo_at(c, l, j, k)] = q;
        }
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k)
      for (Index j = 0; j < no; ++j)
        for (Index c = 0; c < nv; ++c) {
          double s = 0;
          for (Index m = 0; m < no; ++m)
            for (Index d = 0; d < nv; ++d) s += x2(d, c, m, j) * ooo(d, k, m, l);
          WvoooH[vooo_at(c, j, k, l)] = s;
        }
  for (Index i = 0; i < no; ++i)
    for (Index d = 0; d < nv; ++d)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          for (Index m = 0; m < no; ++m)
            for (Index l = 0; l < no; ++l) s += x2(a, b, l, m) * ooo(d, i, l, m);
          WvvvoH[vvvo_at(a, b, d, i)] = s;
        }
  for (Index i = 0; i < no; ++i)
    for (Index b = 0; b < nv; ++b) {
      double s = 0, t = 0;
      for (Index d = 0; d < nv; ++d) s += WvvvoH[vvvo_at(d, b, d, i)];
      for (Index l = 0; l < no; ++l)
        for (Index e = 0; e < nv; ++e) t += x2(b, e, i, l) * f(e, l);
      IvoH[at2(b, i, nv)] = s;
      IvoF[at2(b, i, nv)] = t;
    }
  auto u = [&](Index a, Index i) { return 2 * IvoF[at2(a, i, nv)] + IvoP[at2(a, i, nv)] - IvoH[at2(a, i, nv)]; };
  auto g = [&](Index c, Index l, Index j, Index k) {
    return 2 * WvoooF[vooo_at(c, l, j, k)] + WvoooP[vooo_at(c, l, j, k)];
  };

  canonical_triples(R3, x, no, nv, [&](const std::array<Index, 3>& v, const std::array<Index, 3>& o) {
    double t = 0;
    for (const Permutation3& q : kSingleOut) {
      const Index i = o[q.to[0]], j = o[q.to[1]], k = o[q.to[2]];
      for (const Permutation3& p : kSingleOut) {
        const double z = u(v[p.to[0]], i) * y2(v[p.to[1]], v[p.to[2]], j, k);
        t += p.sign * q.sign > 0 ? z : -z;
      }
      for (const Permutation3& p : kPairOut) {
        const Index a = v[p.to[0]], b = v[p.to[1]], c = v[p.to[2]];
        double z = 0;
        for (Index l = 0; l < no; ++l) z += y2(a, b, i, l) * g(c, l, j, k);
        for (Index d = 0; d < nv; ++d) z += WvvvoH[vvvo_at(a, b, d, i)] * y2(c, d, j, k);
        t += p.sign * q.sign > 0 ? z : -z;
      }
    }
    double r = 0;
    for (const Permutation3& q : kPermutations3) {
      const Index i = o[q.to[0]], j = o[q.to[1]], k = o[q.to[2]];
      for (const Permutation3& p : kPairOut) {
        const Index a = v[p.to[0]], b = v[p.to[1]], c = v[p.to[2]];
        double z = 0;
        for (Index l = 0; l < no; ++l) z += y2(a, b, i, l) * WvoooH[vooo_at(c, j, k, l)];
        r += p.sign * q.sign > 0 ? z : -z;
      }
    }
    for (const Permutation3& q : kSingleOut) {
      const Index i = o[q.to[0]], j = o[q.to[1]], k = o[q.to[2]];
      for (const Permutation3& p : kPermutations3) {
        const Index a = v[p.to[0]], b = v[p.to[1]], c = v[p.to[2]];
        double z = 0;
        for (Index d = 0; d < nv; ++d) z += y2(a, d, j, k) * WvvvoP[vvvo_at(d, b, c, i)];
        r += p.sign * q.sign > 0 ? z : -z;
      }
    }
    return t + 2 * r;
  });
  arena_free(block);
}

}  // namespace qv
