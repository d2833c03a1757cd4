// Spin-orbital energy and singles-residual terms with products of singles
// X1, Y1, U1 (no symmetry of any argument is used):
//   sci_H0T11:  E += factor sum Rvvoo(a,b,i,j) X1(a,i) Y1(b,j)
//   sci_H1T11:  G1(a,i) += factor [s X1(a,i) + Wvv(c,a) X1(c,i) - Woo(k,i) X1(a,k)],
//               s = Y1.Fvo, Woo(k,i) = Y1(c,i) Fvo(c,k) + Y1(c,l) Rvooo(c,i,l,k),
//               Wvv(c,a) = Y1(d,k) Rvvvo(c,d,a,k)
//   sci_H1T111: G1(a,i) += factor [s X1(a,i) - Woo(k,i) X1(a,k) - Wvv(c,a) X1(c,i)
//                                  + t Y1(a,i) - Wvo(c,k) Y1(a,k) U1(c,i)],
//               Wvo(a,i) = Rvvoo(a,c,i,k) X1(c,k), Woo(j,i) = Rvvoo(d,c,j,k) Y1(d,i) U1(c,k),
//               Wvv(b,a) = Rvvoo(b,c,l,k) Y1(a,l) U1(c,k), s = Woo(i,i) / 2, t = U1.Wvo
// The intermediates come from one arena block, released before return.
//
// Tests: tests/correlation/amplitude_terms/singles_products_test.cpp.
#include "correlation/amplitude_terms/singles_products.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

void sci_H0T11(double* E, const double* X1, const double* Y1, const double* Rvvoo, double factor, int No, int Nv) {
  const Index no = No, nv = Nv;
  double s = 0;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a)
          s += Rvvoo[at4(a, b, i, j, nv, nv, no)] * X1[at2(a, i, nv)] * Y1[at2(b, j, nv)];
  *E += factor * s;
}

void sci_H1T11(double* G1, const double* X1, const double* Y1, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double factor, int No, int Nv) {
  const Index no = No, nv = Nv;
  if (no <= 0 || nv <= 0) return;
  double* Woo = arena_alloc<double>(no * no + nv * nv);
  double* Wvv = Woo + no * no;
  for (Index i = 0; i < no; ++i)
    for (Index k = 0; k < no; ++k) {
      double x = 0;
      for (Index c = 0; c < nv; ++c) x += Y1[at2(c, i, nv)] * Fvo[at2(c, k, nv)];
      for (Index l = 0; l < no; ++l)
        for (Index c = 0; c < nv; ++c) x += Y1[at2(c, l, nv)] * Rvooo[at4(c, i, l, k, nv, no, no)];
      Woo[at2(k, i, no)] = x;
    }
  for (Index a = 0; a < nv; ++a)
    for (Index c = 0; c < nv; ++c) {
      double x = 0;
      for (Index k = 0; k < no; ++k)
        for (Index d = 0; d < nv; ++d) x += Y1[at2(d, k, nv)] * Rvvvo[at4(c, d, a, k, nv, nv, nv)];
      Wvv[at2(c, a, nv)] = x;
    }
  double s = 0;
  for (Index p = 0; p < nv * no; ++p) s += Y1[p] * Fvo[p];
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double x = s * X1[at2(a, i, nv)];
      for (Index c = 0; c < nv; ++c) x += Wvv[at2(c, a, nv)] * X1[at2(c, i, nv)];
      for (Index k = 0; k < no; ++k) x -= Woo[at2(k, i, no)] * X1[at2(a, k, nv)];
      G1[at2(a, i, nv)] += factor * x;
    }
  arena_free(Woo);
}

void sci_H1T111(double* G1, const double* X1, const double* Y1, const double* U1, const double* Rvvoo, double factor,
                int No, int Nv) {
  const Index no = No, nv = Nv;
  if (no <= 0 || nv <= 0) return;
  double* Woo = arena_alloc<double>(no * no + no * nv + nv * nv);
  double* Wvo = Woo + no * no;
  double* Wvv = Wvo + no * nv;
  auto r = [&](Index a, Index b, Index i, Index j) { return Rvvoo[at4(a, b, i, j, nv, nv, no)]; };
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double x = 0;
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) x += r(a, c, i, k) * X1[at2(c, k, nv)];
      Wvo[at2(a, i, nv)] = x;
    }
  for (Index i = 0; i < no; ++i)
    for (Index j = 0; j < no; ++j) {
      double x = 0;
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c)
          for (Index d = 0; d < nv; ++d) x += r(d, c, j, k) * Y1[at2(d, i, nv)] * U1[at2(c, k, nv)];
      Woo[at2(j, i, no)] = x;
    }
  for (Index a = 0; a < nv; ++a)
    for (Index b = 0; b < nv; ++b) {
      double x = 0;
      for (Index k = 0; k < no; ++k)
        for (Index l = 0; l < no; ++l)
          for (Index c = 0; c < nv; ++c) x += r(b, c, l, k) * Y1[at2(a, l, nv)] * U1[at2(c, k, nv)];
      Wvv[at2(b, a, nv)] = x;
    }
  double s = 0, t = 0;
  for (Index i = 0; i < no; ++i) s += Woo[at2(i, i, no)];
  s /= 2;
  for (Index p = 0; p < nv * no; ++p) t += U1[p] * Wvo[p];
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double x = s * X1[at2(a, i, nv)];
      for (Index k = 0; k < no; ++k) x -= Woo[at2(k, i, no)] * X1[at2(a, k, nv)];
      for (Index c = 0; c < nv; ++c) x -= Wvv[at2(c, a, nv)] * X1[at2(c, i, nv)];
      x += t * Y1[at2(a, i, nv)];
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) x -= Wvo[at2(c, k, nv)] * Y1[at2(a, k, nv)] * U1[at2(c, i, nv)];
      G1[at2(a, i, nv)] += factor * x;
    }
  arena_free(Woo);
}

}  // namespace qv
