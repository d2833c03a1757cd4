// Terms quadratic in the singles and linear in the doubles whose only
// block is Rvvoo.
//   sci_H2T112: x [K(P, T2; V) + K(T2, P; V)], K the quadratic doubles term
//   of sci_H2T22 (contracted vector first) and P(a,b,i,j) = U1(a,i) V1(b,j)
//   + V1(a,i) U1(b,j) - U1(a,j) V1(b,i) - V1(a,j) U1(b,i), each element of P
//   formed where it is read. With U1 = V1 = T1 and x = 1/2 these are the
//   cross terms of the quadratic term of T2 + T1^2/2.
//   rci_H112T2c: through four oooo intermediates
//     Aoooo(k,l,i,j) = sum_cd V(c,d,k,l) T2(c,d,i,j), Boooo(k,l,i,j) = sum_cd
//     T1(c,k) T1(d,l) V(c,d,i,j), Coooo = the same with T2, Doooo(k,l,i,j) =
//     sum_cd T2(c,d,k,l) T2(c,d,i,j):
//     R2(a,b,i,j) += sum_kl [V(a,b,k,l) C(k,l,i,j) + T2(a,b,k,l) (B(i,j,k,l)
//                    + B(k,l,i,j)) + T1(a,k) T1(b,l) A(k,l,i,j)]
//     R1(a,i) += sum_cklm T1(c,k) [(2 V(a,c,l,m) - V(c,a,l,m)) D(i,k,l,m)
//                    + (2 T2(a,c,l,m) - T2(c,a,l,m)) A(i,k,l,m)]
//   the unscaled halves of the gradients of one scalar quadratic in T1 and T2.
// Scratch: No^4 + No^2 Nv^2 + No^2 + Nv^2 (sci), 3 No^4 (rci).
//
// Tests: tests/correlation/amplitude_terms/singles_singles_doubles_terms_test.cpp
// (two sci_H2T22 calls on the stored P; the gradient identities of the scalar).
#include "correlation/amplitude_terms/singles_singles_doubles_terms.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

namespace {

struct Scratch {
  double *Woooo, *Wvovo, *Ioo, *Ivv;
};

// R2 += x K(X, Y; V) with X contracted into the intermediates and Y open.
template <class XF, class YF>
void quadratic_term(double* R2, XF X, YF Y, const double* Rvvoo, const Scratch& w, double x, Index no, Index nv) {
  auto v = [&](Index a, Index b, Index i, Index j) { return Rvvoo[at4(a, b, i, j, nv, nv, no)]; };
  auto oooo = [&](Index k, Index l, Index i, Index j) -> double& { return w.Woooo[at4(k, l, i, j, no, no, no)]; };
  auto vovo = [&](Index e, Index m, Index b, Index j) -> double& { return w.Wvovo[at4(e, m, b, j, nv, no, nv)]; };
  auto ioo = [&](Index m, Index i) -> double& { return w.Ioo[at2(m, i, no)]; };
  auto ivv = [&](Index e, Index a) -> double& { return w.Ivv[at2(e, a, nv)]; };
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index l = 0; l < no; ++l)
        for (Index k = 0; k < no; ++k) {
          double s = 0;
          for (Index d = 0; d < nv; ++d)
            for (Index c = 0; c < nv; ++c) s += v(c, d, k, l) * X(c, d, i, j);
          oooo(k, l, i, j) = 0.5 * s;
        }
  for (Index j = 0; j < no; ++j)
    for (Index b = 0; b < nv; ++b)
      for (Index m = 0; m < no; ++m)
        for (Index e = 0; e < nv; ++e) {
          double s = 0;
          for (Index n = 0; n < no; ++n)
            for (Index f = 0; f < nv; ++f) s += v(e, f, m, n) * X(b, f, j, n);
          vovo(e, m, b, j) = 0.5 * s;
        }
  for (Index i = 0; i < no; ++i)
    for (Index m = 0; m < no; ++m) {
      double s = 0;
      for (Index c = 0; c < nv; ++c) s += vovo(c, m, c, i);
      ioo(m, i) = s;
    }
  for (Index a = 0; a < nv; ++a)
    for (Index e = 0; e < nv; ++e) {
      double s = 0;
      for (Index k = 0; k < no; ++k) s += vovo(e, k, a, k);
      ivv(e, a) = s;
    }
  double exv = 0;
  for (Index i = 0; i < no; ++i) exv += 0.5 * ioo(i, i);
  const double h = 0.5 * x;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s = exv * Y(a, b, i, j), l = 0;
          for (Index e = 0; e < nv; ++e) s -= ivv(e, a) * Y(e, b, i, j) + ivv(e, b) * Y(a, e, i, j);
          for (Index m = 0; m < no; ++m) s -= ioo(m, i) * Y(a, b, m, j) + ioo(m, j) * Y(a, b, i, m);
          for (Index m = 0; m < no; ++m)
            for (Index e = 0; e < nv; ++e)
              s += Y(a, e, i, m) * vovo(e, m, b, j) + Y(e, b, i, m) * vovo(e, m, a, j) +
                   Y(a, e, m, j) * vovo(e, m, b, i) + Y(e, b, m, j) * vovo(e, m, a, i);
          for (Index n = 0; n < no; ++n)
            for (Index k = 0; k < no; ++k) l += Y(a, b, k, n) * oooo(k, n, i, j);
          R2[at4(a, b, i, j, nv, nv, no)] += x * s + h * l;
        }
}

}  // namespace

void sci_H2T112(double* R2, const double* U1, const double* V1, const double* T2, const double* Rvvoo, double x,
                int No, int Nv) {
  const Index no = No, nv = Nv;
  const Index sizes[4] = {no * no * no * no, no * no * nv * nv, no * no, nv * nv};
  double* w[4];
  double* block = arena_carve(w, 4, [&](int k) { return sizes[k]; });
  const Scratch s{w[0], w[1], w[2], w[3]};
  auto u = [&](Index a, Index i) { return U1[at2(a, i, nv)]; };
  auto vv = [&](Index a, Index i) { return V1[at2(a, i, nv)]; };
  auto p = [&](Index a, Index b, Index i, Index j) {
    return u(a, i) * vv(b, j) + vv(a, i) * u(b, j) - u(a, j) * vv(b, i) - vv(a, j) * u(b, i);
  };
  auto t = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  quadratic_term(R2, p, t, Rvvoo, s, x, no, nv);
  quadratic_term(R2, t, p, Rvvoo, s, x, no, nv);
  arena_free(block);
}

void rci_H112T2c(double* R1, double* R2, const double* T1, const double* T2, const double* Rvvoo, double /*x*/,
                 int No, int Nv) {
  const Index no = No, nv = Nv;
  const Index n4 = no * no * no * no;
  double* w[3];
  double* block = arena_carve(w, 3, [&](int) { return n4; });
  double *A = w[0], *C = w[1], *B = w[2];
  auto t1 = [&](Index a, Index i) { return T1[at2(a, i, nv)]; };
  auto t2 = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  auto v = [&](Index a, Index b, Index i, Index j) { return Rvvoo[at4(a, b, i, j, nv, nv, no)]; };
  auto o4 = [&](Index k, Index l, Index i, Index j) { return at4(k, l, i, j, no, no, no); };
  // Z(k,l,i,j) = sum_cd p(c,d,k,l) q(c,d,i,j).
  auto ladder = [&](double* Z, auto p, auto q) {
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index l = 0; l < no; ++l)
          for (Index k = 0; k < no; ++k) {
            double s = 0;
            for (Index d = 0; d < nv; ++d)
              for (Index c = 0; c < nv; ++c) s += p(c, d, k, l) * q(c, d, i, j);
            Z[o4(k, l, i, j)] = s;
          }
  };
  auto t11 = [&](Index c, Index d, Index k, Index l) { return t1(c, k) * t1(d, l); };
  ladder(A, v, t2);
  ladder(B, t11, v);
  ladder(C, t11, t2);
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          for (Index l = 0; l < no; ++l)
            for (Index k = 0; k < no; ++k)
              s += v(a, b, k, l) * C[o4(k, l, i, j)] + t2(a, b, k, l) * (B[o4(i, j, k, l)] + B[o4(k, l, i, j)]) +
                   t1(a, k) * t1(b, l) * A[o4(k, l, i, j)];
          R2[at4(a, b, i, j, nv, nv, no)] += s;
        }
  double* D = C;
  ladder(D, t2, t2);
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index m = 0; m < no; ++m)
        for (Index l = 0; l < no; ++l)
          for (Index k = 0; k < no; ++k)
            for (Index c = 0; c < nv; ++c)
              s += t1(c, k) * ((2 * v(a, c, l, m) - v(c, a, l, m)) * D[o4(i, k, l, m)] +
                               (2 * t2(a, c, l, m) - t2(c, a, l, m)) * A[o4(i, k, l, m)]);
      R1[at2(a, i, nv)] += s;
    }
  arena_free(block);
}

}  // namespace qv
