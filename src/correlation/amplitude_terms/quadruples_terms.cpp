// The couplings into and out of spin-orbital quadruples, and the MP4
// quadruples energy. Doubles into quadruples: W is the sum over the six
// virtual and six occupied pair splits of T2(first pairs) Rvvoo(second
// pairs), all with sign + (each split row is an even permutation),
// accumulated from the last occupied and virtual rows down, occupied outer;
// the arrays are used as stored, so W is the antisymmetrised product only
// for antisymmetric inputs. Triples into quadruples reads the triples
// through the remainder and integral-split tables, whose rows are even
// permutations too; quadruples into triples moves each external index into
// the integral in turn.
//
// Tests: tests/correlation/amplitude_terms/quadruples_terms_test.cpp.
#include "correlation/amplitude_terms/quadruples_terms.hpp"

#include <array>
#include <vector>

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/signed_scatter.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::at8;
using amplitude::Index;
using amplitude::at6;
using amplitude::kIntegralSplits;
using amplitude::kPairSplits;
using amplitude::kPositionPairs;
using amplitude::kRemainders;

namespace {

// W of one tuple: the 36 pair-split products in their fixed order.
double pair_split_product(const double* T2, const double* Rvvoo, const std::array<Index, 4>& v,
                          const std::array<Index, 4>& o, Index no, Index nv) {
  // The indices in v and o need not be ordered or distinct: sci_H4T2 passes distinct tuples, while
  // sci_E4 passes all of them, repeats included.
  double w = 0;
  // Both tables are walked backwards. Changing the direction or the nesting would change the order
  // of the additions and so possibly the last bits of w.
  for (int y = 5; y >= 0; --y) {
    const int* q = kPairSplits[y];
    for (int x = 5; x >= 0; --x) {
      const int* p = kPairSplits[x];
      w += T2[at4(v[p[0]], v[p[1]], o[q[0]], o[q[1]], nv, nv, no)] *
           Rvvoo[at4(v[p[2]], v[p[3]], o[q[2]], o[q[3]], nv, nv, no)];
    }
  }
  return w;
}

}  // namespace

// Only the visited position of each distinct set is read from R4, and its signed copies are then
// replaced rather than updated. Values stored inconsistently on those copies are therefore lost.
void sci_H4T2(double* R4, const double* T2, const double* Rvvoo, int No, int Nv) {
  const Index no = No, nv = Nv;
  // The distinct tuples' new values first: the fill clears R4.
  std::vector<double> t;
  amplitude::for_distinct_quadruples(nv, no, [&](const std::array<Index, 4>& v, const std::array<Index, 4>& o) {
    t.push_back(R4[at8(v, o, nv, no)] + pair_split_product(T2, Rvvoo, v, o, no, nv));
  });
  // The vector t carries no indices, so the fill has to take its values in the same order in which
  // the loop above pushed them.
  amplitude::fill_quadruples(R4, t.data(), nv, no);
}

// W is rebuilt at each tuple, which costs 36 products times No^4 Nv^4 but needs no quadruples
// storage. If either dimension is zero, no loop body runs and the energy is zero.
void sci_E4(const double* T2, const double* Rvvoo, const double* Foo, const double* Fvv, double* E, int No, int Nv) {
  const Index no = No, nv = Nv;
  *E = 0;
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k)
      for (Index j = 0; j < no; ++j)
        for (Index i = 0; i < no; ++i)
          for (Index d = 0; d < nv; ++d)
            for (Index c = 0; c < nv; ++c)
              for (Index b = 0; b < nv; ++b)
                for (Index a = 0; a < nv; ++a) {
                  const double w = pair_split_product(T2, Rvvoo, {a, b, c, d}, {i, j, k, l}, no, nv);
                  // The stride no + 1 walks the diagonal: with no = 4 and i = 2 it reads element
                  // 10 = 2 + 4 * 2. D must not vanish at any tuple, even one with a repeated index
                  // where w is zero, because 0 / 0 would turn the whole sum into NaN.
                  const double D = Foo[i * (no + 1)] + Foo[j * (no + 1)] + Foo[k * (no + 1)] + Foo[l * (no + 1)] -
                                   Fvv[a * (nv + 1)] - Fvv[b * (nv + 1)] - Fvv[c * (nv + 1)] - Fvv[d * (nv + 1)];
                  *E += (w / D) * w;
                }
  *E *= 1.0 / 576;
}

// T4 is read far from its canonical elements, since a summed index replaces an external one
// without reordering. It must therefore hold its signed copies and zeros on repeats. R4 must be a
// different array, because it is written while later tuples still read T4.
void sci_H4T4(double* R4, const double* T4, const double* Foo, const double* Fvv, const double* Roooo,
              const double* Rvovo, const double* Rvvvv, int No, int Nv) {
  using Four = std::array<Index, 4>;
  const Index no = No, nv = Nv;
  auto t4 = [&](const Four& v, const Four& o) { return T4[at8(v, o, nv, no)]; };
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < l; ++k)
      for (Index j = 0; j < k; ++j)
        for (Index i = 0; i < j; ++i)
          for (Index d = 0; d < nv; ++d)
            for (Index c = 0; c < d; ++c)
              for (Index b = 0; b < c; ++b)
                for (Index a = 0; a < b; ++a) {
                  const Four v{a, b, c, d}, o{i, j, k, l};
                  double& g = R4[at8(v, o, nv, no)];
                  double s = 0;
                  // The summed index takes the exact position of the one it replaces, so no sign
                  // is needed. With v = {0,1,2,3}, x = 1 and e = 5, the term is Fvv(5,1) times T4
                  // at {0,5,2,3}. Off-diagonal Fock elements take part as well.
                  for (Index e = 0; e < nv; ++e)
                    for (int x = 0; x < 4; ++x) {
                      Four w = v;
                      w[x] = e;
                      s += Fvv[at2(e, v[x], nv)] * t4(w, o);
                    }
                  for (Index m = 0; m < no; ++m)
                    for (int y = 0; y < 4; ++y) {
                      Four q = o;
                      q[y] = m;
                      s -= Foo[at2(m, o[y], no)] * t4(v, q);
                    }
                  g += s;
                  s = 0;
                  // Here e and f both run over all virtuals, so each unordered pair is met twice.
                  // Exchanging them flips the sign of both the integral and T4, leaving the
                  // product unchanged, and the factor 0.5 below removes the double count.
                  for (Index f = 0; f < nv; ++f)
                    for (Index e = 0; e < nv; ++e)
                      for (const auto& pr : kPositionPairs) {
                        Four w = v;
                        w[pr[0]] = e;
                        w[pr[1]] = f;
                        s += Rvvvv[at4(e, f, v[pr[0]], v[pr[1]], nv, nv, nv)] * t4(w, o);
                      }
                  g += 0.5 * s;
                  s = 0;
                  // The ring replaces one virtual and one occupied index, giving 16 position
                  // choices. The summed m and e are of different kinds and cannot be exchanged, so
                  // no factor of one half belongs here. For x = 0 and y = 3 the term is
                  // -Rvovo(e,l,a,m) T4(e,b,c,d,i,j,k,m).
                  for (Index m = 0; m < no; ++m)
                    for (Index e = 0; e < nv; ++e)
                      for (int y = 0; y < 4; ++y)
                        for (int x = 0; x < 4; ++x) {
                          Four w = v, q = o;
                          w[x] = e;
                          q[y] = m;
                          s -= Rvovo[at4(e, o[y], v[x], m, nv, no, nv)] * t4(w, q);
                        }
                  g += s;
                  s = 0;
                  for (Index n = 0; n < no; ++n)
                    for (Index m = 0; m < no; ++m)
                      for (const auto& pr : kPositionPairs) {
                        Four q = o;
                        q[pr[0]] = m;
                        q[pr[1]] = n;
                        s += Roooo[at4(m, n, o[pr[0]], o[pr[1]], no, no, no)] * t4(v, q);
                      }
                  g += 0.5 * s;
                  // Each distinct set is visited once and only its own canonical element is read,
                  // so writing its copies now cannot disturb the starting value of a later tuple.
                  amplitude::scatter_quadruples(R4, v, o, g, nv, no);
                }
}

void sci_H4T3(double* R4, const double* T3, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
              int Nv) {
  using Four = std::array<Index, 4>;
  const Index no = No, nv = Nv;
  auto t3 = [&](Index a, Index b, Index c, Index i, Index j, Index k) {
    return T3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)];
  };
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < l; ++k)
      for (Index j = 0; j < k; ++j)
        for (Index i = 0; i < j; ++i)
          for (Index d = 0; d < nv; ++d)
            for (Index c = 0; c < d; ++c)
              for (Index b = 0; b < c; ++b)
                for (Index a = 0; a < b; ++a) {
                  const Four v{a, b, c, d}, o{i, j, k, l};
                  double s = 0;
                  // The first entry of a row names the index given to Fvo, and the other three go
                  // to T3 in the row's order. That order matters: swapping two of them would flip
                  // the sign of the term, and no sign factor is applied here to make up for it.
                  for (const int* y : kRemainders)
                    for (const int* x : kRemainders)
                      s += Fvo[at2(v[x[0]], o[y[0]], nv)] * t3(v[x[1]], v[x[2]], v[x[3]], o[y[1]], o[y[2]], o[y[3]]);
                  // Two external virtuals go into the integral and e stands first in T3, whatever
                  // its size relative to the others. T3 must therefore be filled at unordered
                  // positions too. With only one summed index nothing is counted twice, hence no
                  // factor of one half.
                  for (Index e = 0; e < nv; ++e)
                    for (const int* p : kIntegralSplits)
                      for (const int* y : kRemainders)
                        s -= Rvvvo[at4(v[p[0]], v[p[1]], e, o[y[0]], nv, nv, nv)] *
                             t3(e, v[p[2]], v[p[3]], o[y[1]], o[y[2]], o[y[3]]);
                  for (Index m = 0; m < no; ++m)
                    for (const int* x : kRemainders)
                      for (const int* q : kIntegralSplits)
                        s -= Rvooo[at4(v[x[0]], m, o[q[0]], o[q[1]], nv, no, no)] *
                             t3(v[x[1]], v[x[2]], v[x[3]], m, o[q[2]], o[q[3]]);
                  // The sum is complete before R4 is touched, and T3 must be a separate array
                  // because the scatter below rewrites R4 inside the loops.
                  double& g = R4[at8(v, o, nv, no)];
                  g += s;
                  amplitude::scatter_quadruples(R4, v, o, g, nv, no);
                }
}

// The bounds use <=, unlike those of the quadruples targets, so sets with repeated indices are
// visited as well and can be cleared explicitly at the end.
void sci_H3T4(double* R3, const double* T4, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
              int Nv) {
  using Four = std::array<Index, 4>;
  const Index no = No, nv = Nv;
  auto t4 = [&](const Four& v, const Four& o) { return T4[at8(v, o, nv, no)]; };
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j <= k; ++j)
      for (Index i = 0; i <= j; ++i)
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b <= c; ++b)
            for (Index a = 0; a <= b; ++a) {
              double f = 0, r = 0;
              for (Index m = 0; m < no; ++m)
                for (Index e = 0; e < nv; ++e) f += Fvo[at2(e, m, nv)] * t4({a, b, c, e}, {i, j, k, m});
              // Each external virtual in turn moves into the integral, and x takes its place in T4
              // while e stays last. Exchanging x and e flips both factors, so every pair counts
              // twice, which the 0.5 applied to r corrects. The occupied loop below does the same
              // with n and m.
              for (Index m = 0; m < no; ++m)
                for (Index e = 0; e < nv; ++e)
                  for (Index x = 0; x < nv; ++x)
                    r += Rvvvo[at4(x, e, a, m, nv, nv, nv)] * t4({x, b, c, e}, {i, j, k, m}) +
                         Rvvvo[at4(x, e, b, m, nv, nv, nv)] * t4({a, x, c, e}, {i, j, k, m}) +
                         Rvvvo[at4(x, e, c, m, nv, nv, nv)] * t4({a, b, x, e}, {i, j, k, m});
              for (Index m = 0; m < no; ++m)
                for (Index n = 0; n < no; ++n)
                  for (Index e = 0; e < nv; ++e)
                    r -= Rvooo[at4(e, i, m, n, nv, no, no)] * t4({a, b, c, e}, {n, j, k, m}) +
                         Rvooo[at4(e, j, m, n, nv, no, no)] * t4({a, b, c, e}, {i, n, k, m}) +
                         Rvooo[at4(e, k, m, n, nv, no, no)] * t4({a, b, c, e}, {i, j, n, m});
              double& g = R3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)];
              g += f;
              g += 0.5 * r;
              // Comparing neighbours is enough because the indices are ordered: a == c would force
              // a == b. For (a,b,c) = (0,2,2) the test b == c holds, so zero is written over
              // whatever g had accumulated.
              const double x = (a == b || b == c || i == j || j == k) ? 0.0 : g;
              amplitude::scatter_triples(R3, {a, b, c}, {i, j, k}, x, nv, no);
            }
}

}  // namespace qv
