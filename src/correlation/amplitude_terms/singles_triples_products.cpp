// The singles-triples product term of the coupled-cluster doubles
// equations, with <mn||ef> = V(e,f,m,n):
//   sum_me F(m,e) T3(a,b,e,i,j,m), F(m,e) = sum_nf <mn||ef> X1(f,n)
//   - 1/2 P(ab) sum_mef [sum_n X1(b,n) <nm||ef>] T3(a,e,f,i,j,m)
//   - 1/2 P(ij) sum_mne [sum_f X1(f,j) <mn||fe>] T3(a,b,e,i,m,n)
//   + P(ij) P(ab) X1(a,i) 1/4 sum_mnef <mn||ef> T3(b,e,f,j,m,n)
// Each sum reads two or four placements of T3 that are equal for an
// antisymmetric T3, with an overall x/4. sci_H2T13 goes through
//   Ivooo(e,k,n,m) = sum_c X1(c,k) V(e,c,n,m), Ivvvo(e,f,a,m) = sum_n X1(a,n) V(e,f,n,m),
//   Ivo(e,m) = sum_c Ivvvo(c,e,c,m), Svo(a,i) = sum_klcd T3(a,d,c,i,l,k) V(d,c,l,k);
// sci_H2T13_n8 sums the sixteen placements element by element. Only the
// canonical elements a < b, i < j are formed; each is written with its
// three signed copies, and elements with a = b or i = j are set to zero.
// Scratch (sci_H2T13): No^3 Nv + Nv^3 No + 2 No Nv doubles.
//
// Tests: tests/correlation/amplitude_terms/singles_triples_products_test.cpp
// (<D| H T1 T3 |0> on determinants; the two forms against each other).
#include "correlation/amplitude_terms/singles_triples_products.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::at6;
using amplitude::Index;

namespace {

// Visits the canonical elements (j outermost, i <= j, b, a <= b) and writes
// s = R2(a,b,i,j) + x/4 sum(a,b,i,j) to the set of four positions.
template <class Sum>
void canonical_update(double* R2, double x, Index no, Index nv, Sum sum) {
  const double q = 0.25 * x;
  auto at = [&](Index a, Index b, Index i, Index j) { return at4(a, b, i, j, nv, nv, no); };
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i <= j; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a <= b; ++a) {
          const double s = a == b || i == j ? 0.0 : R2[at(a, b, i, j)] + q * sum(a, b, i, j);
          R2[at(a, b, i, j)] = R2[at(b, a, j, i)] = s;
          R2[at(b, a, i, j)] = R2[at(a, b, j, i)] = -s;
        }
}

}  // namespace

void sci_H2T13(double* R2, const double* X1, const double* T3, const double* V, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Index sizes[4] = {nv * no * no * no, nv * nv * nv * no, nv * no, nv * no};
  double* w[4];
  double* block = arena_carve(w, 4, [&](int k) { return sizes[k]; });
  double *Ivooo = w[0], *Ivvvo = w[1], *Ivo = w[2], *Svo = w[3];
  auto x1 = [&](Index a, Index i) { return X1[at2(a, i, nv)]; };
  auto v = [&](Index a, Index b, Index i, Index j) { return V[at4(a, b, i, j, nv, nv, no)]; };
  auto t3 = [&](Index a, Index b, Index c, Index i, Index j, Index k) {
    return T3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)];
  };
  auto ivooo = [&](Index e, Index k, Index n, Index m) -> double& { return Ivooo[at4(e, k, n, m, nv, no, no)]; };
  auto ivvvo = [&](Index e, Index f, Index a, Index m) -> double& { return Ivvvo[at4(e, f, a, m, nv, nv, nv)]; };
  for (Index m = 0; m < no; ++m)
    for (Index n = 0; n < no; ++n)
      for (Index k = 0; k < no; ++k)
        for (Index e = 0; e < nv; ++e) {
          double s = 0;
          for (Index c = 0; c < nv; ++c) s += x1(c, k) * v(e, c, n, m);
          ivooo(e, k, n, m) = s;
        }
  for (Index m = 0; m < no; ++m)
    for (Index a = 0; a < nv; ++a)
      for (Index f = 0; f < nv; ++f)
        for (Index e = 0; e < nv; ++e) {
          double s = 0;
          for (Index n = 0; n < no; ++n) s += x1(a, n) * v(e, f, n, m);
          ivvvo(e, f, a, m) = s;
        }
  for (Index m = 0; m < no; ++m)
    for (Index e = 0; e < nv; ++e) {
      double s = 0;
      for (Index c = 0; c < nv; ++c) s += ivvvo(c, e, c, m);
      Ivo[at2(e, m, nv)] = s;
    }
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index l = 0; l < no; ++l)
          for (Index c = 0; c < nv; ++c)
            for (Index d = 0; d < nv; ++d) s += t3(a, d, c, i, l, k) * v(d, c, l, k);
      Svo[at2(a, i, nv)] = s;
    }
  auto svo = [&](Index a, Index i) { return Svo[at2(a, i, nv)]; };
  canonical_update(R2, x, no, nv, [&](Index a, Index b, Index i, Index j) {
    double s = x1(b, j) * svo(a, i) + x1(a, i) * svo(b, j) - x1(b, i) * svo(a, j) - x1(a, j) * svo(b, i);
    for (Index m = 0; m < no; ++m)
      for (Index n = 0; n < no; ++n)
        for (Index e = 0; e < nv; ++e)
          s += (t3(e, a, b, n, m, i) + t3(a, b, e, n, m, i)) * ivooo(e, j, n, m) -
               (t3(e, a, b, j, n, m) + t3(a, b, e, j, n, m)) * ivooo(e, i, n, m);
    for (Index m = 0; m < no; ++m)
      for (Index f = 0; f < nv; ++f)
        for (Index e = 0; e < nv; ++e)
          s += (t3(b, e, f, m, i, j) + t3(b, e, f, i, j, m)) * ivvvo(e, f, a, m) -
               (t3(e, f, a, m, i, j) + t3(e, f, a, i, j, m)) * ivvvo(e, f, b, m);
    for (Index m = 0; m < no; ++m)
      for (Index e = 0; e < nv; ++e)
        s += Ivo[at2(e, m, nv)] * (t3(e, a, b, m, i, j) + t3(a, b, e, m, i, j) + t3(e, a, b, i, j, m) +
                                   t3(a, b, e, i, j, m));
    return s;
  });
  arena_free(block);
}

void sci_H2T13_n8(double* R2, const double* X1, const double* T3, const double* V, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  auto x1 = [&](Index a, Index i) { return X1[at2(a, i, nv)]; };
  auto v = [&](Index a, Index b, Index i, Index j) { return V[at4(a, b, i, j, nv, nv, no)]; };
  auto t3 = [&](Index a, Index b, Index c, Index i, Index j, Index k) {
    return T3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)];
  };
  canonical_update(R2, x, no, nv, [&](Index a, Index b, Index i, Index j) {
    double s = 0;
    for (Index m = 0; m < no; ++m)
      for (Index n = 0; n < no; ++n)
        for (Index f = 0; f < nv; ++f)
          for (Index e = 0; e < nv; ++e) {
            const double p =
                x1(f, m) * t3(a, b, e, i, j, n) + x1(e, n) * t3(f, a, b, m, i, j) - x1(f, n) * t3(a, b, e, m, i, j) -
                x1(e, m) * t3(f, a, b, i, j, n) + x1(b, m) * t3(e, f, a, i, j, n) + x1(a, n) * t3(b, e, f, m, i, j) -
                x1(b, n) * t3(e, f, a, m, i, j) - x1(a, m) * t3(b, e, f, i, j, n) + x1(f, j) * t3(a, b, e, n, m, i) +
                x1(e, i) * t3(f, a, b, j, n, m) - x1(f, i) * t3(a, b, e, j, n, m) - x1(e, j) * t3(f, a, b, n, m, i) +
                x1(b, j) * t3(e, f, a, n, m, i) + x1(a, i) * t3(b, e, f, j, n, m) - x1(b, i) * t3(e, f, a, j, n, m) -
                x1(a, j) * t3(b, e, f, n, m, i);
            s += v(e, f, n, m) * p;
          }
    return s;
  });
}

}  // namespace qv
