// The right-hand side of the equations for the triples intermediates of
// the MP4 triples driver: the projections G[W4] (sci_G3vooo, sci_G3vvvo on
// the fourth-order numerator) formed without W4. sci_G32TA goes through
//   TToooo(i,j,k,l) = sum_ef T2(e,f,i,j) T2(e,f,k,l), TTvovo(a,i,b,j) = sum_me
//   T2(a,e,i,m) T2(b,e,j,m), TTvvvv(a,b,c,d) = sum_mn T2(a,b,m,n) T2(c,d,m,n),
//   RTvooo1(a,i,j,k) = sum_ef T2(e,f,j,k) Rvvvo(e,f,a,i), RTvooo2(a,i,j,k) =
//   sum_me T2(a,e,j,m) Rvooo(e,i,m,k), RTvvvo1(a,b,c,i) = sum_mn T2(a,b,m,n)
//   Rvooo(c,i,m,n), RTvvvo2(a,b,c,i) = sum_me T2(b,e,i,m) Rvvvo(a,e,c,m),
// and writes each element of a pair with its antisymmetric partner;
// sci_G32TA_n7 builds each W4 element and scatters it (order N^7, no scratch).
// Scratch (sci_G32TA): No^4 + No^2 Nv^2 + Nv^4 + 2 Nv No^3 + 2 Nv^3 No doubles.
//
// Tests: tests/correlation/amplitude_terms/triples_source_terms_test.cpp
// (both against the projections of W4 built by the generators).
#include "correlation/amplitude_terms/triples_source_terms.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at4;
using amplitude::Index;

void sci_G32TA(double* Gvooo, double* Gvvvo, const double* T2, const double* Rvooo, const double* Rvvvo, int No,
               int Nv) {
  const Index no = No, nv = Nv;
  const Index sizes[7] = {no * no * no * no, nv * no * nv * no, nv * nv * nv * nv, nv * no * no * no,
                          nv * no * no * no, nv * nv * nv * no, nv * nv * nv * no};
  double* w[7];
  double* block = arena_carve(w, 7, [&](int k) { return sizes[k]; });
  auto t2 = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  auto ooo = [&](Index a, Index i, Index j, Index k) { return Rvooo[at4(a, i, j, k, nv, no, no)]; };
  auto vvo = [&](Index a, Index b, Index c, Index i) { return Rvvvo[at4(a, b, c, i, nv, nv, nv)]; };
  auto oooo = [p = w[0], no](Index i, Index j, Index k, Index l) -> double& { return p[at4(i, j, k, l, no, no, no)]; };
  auto vovo = [p = w[1], no, nv](Index a, Index i, Index b, Index j) -> double& {
    return p[at4(a, i, b, j, nv, no, nv)];
  };
  auto vvvv = [p = w[2], nv](Index a, Index b, Index c, Index d) -> double& { return p[at4(a, b, c, d, nv, nv, nv)]; };
  auto o1 = [p = w[3], no, nv](Index a, Index i, Index j, Index k) -> double& { return p[at4(a, i, j, k, nv, no, no)]; };
  auto o2 = [p = w[4], no, nv](Index a, Index i, Index j, Index k) -> double& { return p[at4(a, i, j, k, nv, no, no)]; };
  auto v1 = [p = w[5], nv](Index a, Index b, Index c, Index i) -> double& { return p[at4(a, b, c, i, nv, nv, nv)]; };
  auto v2 = [p = w[6], nv](Index a, Index b, Index c, Index i) -> double& { return p[at4(a, b, c, i, nv, nv, nv)]; };
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k)
      for (Index j = 0; j < no; ++j)
        for (Index i = 0; i < no; ++i) {
          double s = 0;
          for (Index f = 0; f < nv; ++f)
            for (Index e = 0; e < nv; ++e) s += t2(e, f, i, j) * t2(e, f, k, l);
          oooo(i, j, k, l) = s;
        }
  for (Index j = 0; j < no; ++j)
    for (Index b = 0; b < nv; ++b)
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          for (Index m = 0; m < no; ++m)
            for (Index e = 0; e < nv; ++e) s += t2(a, e, i, m) * t2(b, e, j, m);
          vovo(a, i, b, j) = s;
        }
  for (Index d = 0; d < nv; ++d)
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          for (Index n = 0; n < no; ++n)
            for (Index m = 0; m < no; ++m) s += t2(a, b, m, n) * t2(c, d, m, n);
          vvvv(a, b, c, d) = s;
        }
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a) {
          double s = 0, t = 0;
          for (Index e = 0; e < nv; ++e) {
            for (Index f = 0; f < nv; ++f) s += t2(e, f, j, k) * vvo(e, f, a, i);
            for (Index m = 0; m < no; ++m) t += t2(a, e, j, m) * ooo(e, i, m, k);
          }
          o1(a, i, j, k) = s;
          o2(a, i, j, k) = t;
        }
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s = 0, t = 0;
          for (Index m = 0; m < no; ++m) {
            for (Index n = 0; n < no; ++n) s += t2(a, b, m, n) * ooo(c, i, m, n);
            for (Index e = 0; e < nv; ++e) t += t2(b, e, i, m) * vvo(a, e, c, m);
          }
          v1(a, b, c, i) = s;
          v2(a, b, c, i) = t;
        }

  // Vooo pass.
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < k; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a) {
          double q = 0, h = 0;
          for (Index m = 0; m < no; ++m)
            for (Index e = 0; e < nv; ++e) {
              q += t2(e, a, j, k) * o1(e, m, i, m) + t2(e, a, m, j) * o1(e, k, i, m) + t2(e, a, k, m) * o1(e, j, i, m);
            }
          for (Index f = 0; f < nv; ++f)
            for (Index e = 0; e < nv; ++e)
              h += vovo(e, j, f, i) * vvo(f, a, e, k) - vvo(f, a, e, j) * vovo(e, k, f, i) - v2(a, f, e, i) * t2(e, f, j, k);
          for (Index m = 0; m < no; ++m) {
            double tr = 0;
            for (Index e = 0; e < nv; ++e) tr += vovo(e, m, e, i);
            q += tr * ooo(a, m, j, k);
            for (Index e = 0; e < nv; ++e) {
              h -= ooo(e, m, j, k) * vovo(a, m, e, i);
              h += t2(e, a, m, j) * o2(e, m, i, k) - o2(e, m, i, j) * t2(e, a, m, k);
            }
            for (Index n = 0; n < no; ++n) q += oooo(m, k, i, n) * ooo(a, m, n, j) + oooo(m, j, i, n) * ooo(a, m, k, n);
          }
          const double s = 0.25 * q + 0.5 * h;
          Gvooo[at4(a, i, j, k, nv, no, no)] += s;
          Gvooo[at4(a, i, k, j, nv, no, no)] -= s;
        }

  // Vvvo pass.
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < b; ++a) {
          double q = 0, h = 0;
          for (Index e = 0; e < nv; ++e) {
            double tr = 0;
            for (Index m = 0; m < no; ++m) tr += vovo(e, m, c, m);
            q += tr * vvo(a, b, e, i);
            for (Index m = 0; m < no; ++m) {
              h -= vvo(a, b, e, m) * vovo(e, i, c, m);
              h += t2(e, b, m, i) * v2(a, c, e, m) - v2(b, c, e, m) * t2(e, a, m, i);
              q -= v1(c, e, b, m) * t2(a, e, m, i) + v1(c, e, a, m) * t2(e, b, m, i);
            }
            for (Index f = 0; f < nv; ++f) q += vvvv(e, a, c, f) * vvo(b, f, e, i) + vvvv(e, b, c, f) * vvo(f, a, e, i);
          }
          for (Index m = 0; m < no; ++m) {
            double tr = 0;
            for (Index e = 0; e < nv; ++e) tr += v1(c, e, e, m);
            q -= tr * t2(b, a, m, i);
            for (Index n = 0; n < no; ++n) {
              h += vovo(b, m, c, n) * ooo(a, m, i, n) - ooo(b, m, i, n) * vovo(a, m, c, n);
              h -= o2(c, m, n, i) * t2(b, a, m, n);
            }
          }
          const double s = 0.25 * q + 0.5 * h;
          Gvvvo[at4(a, b, c, i, nv, nv, nv)] += s;
          Gvvvo[at4(b, a, c, i, nv, nv, nv)] -= s;
        }
  arena_free(block);
}

void sci_G32TA_n7(double* Gvooo, double* Gvvvo, const double* T2, const double* Rvooo, const double* Rvvvo, int No,
                  int Nv) {
  const Index no = No, nv = Nv;
  auto t2 = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  auto ro = [&](Index a, Index i, Index j, Index k) { return Rvooo[at4(a, i, j, k, nv, no, no)]; };
  auto rv = [&](Index a, Index b, Index c, Index i) { return Rvvvo[at4(a, b, c, i, nv, nv, nv)]; };
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b < nv; ++b)
            for (Index a = 0; a < nv; ++a) {
              double w = 0;
              for (Index d = 0; d < nv; ++d)
                w += t2(d, b, i, j) * rv(a, c, d, k) + t2(d, a, i, j) * rv(c, b, d, k) + t2(d, c, i, j) * rv(b, a, d, k) +
                     t2(d, b, k, i) * rv(a, c, d, j) + t2(d, a, k, i) * rv(c, b, d, j) + t2(d, c, k, i) * rv(b, a, d, j) +
                     t2(d, b, j, k) * rv(a, c, d, i) + t2(d, a, j, k) * rv(c, b, d, i) + t2(d, c, j, k) * rv(b, a, d, i);
              for (Index l = 0; l < no; ++l)
                w -= ro(a, l, i, j) * t2(b, c, l, k) + ro(b, l, i, j) * t2(c, a, l, k) + ro(c, l, i, j) * t2(a, b, l, k) +
                     ro(a, l, j, k) * t2(b, c, l, i) + ro(b, l, j, k) * t2(c, a, l, i) + ro(c, l, j, k) * t2(a, b, l, i) +
                     ro(a, l, k, i) * t2(b, c, l, j) + ro(b, l, k, i) * t2(c, a, l, j) + ro(c, l, k, i) * t2(a, b, l, j);
              const double q = 0.25 * w;
              for (Index m = 0; m < no; ++m) Gvooo[at4(a, m, i, j, nv, no, no)] -= q * t2(b, c, m, k);
              for (Index e = 0; e < nv; ++e) Gvvvo[at4(b, a, e, i, nv, nv, nv)] += q * t2(e, c, j, k);
            }
}

}  // namespace qv
