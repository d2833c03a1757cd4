// Factorised quadruples terms of the CIDD and CISDSD drivers: the doubles
// projection by a left doubles vector L2 of quadruples built from doubles
// or triples vectors, through intermediates of at most four indices.
//   sci_S22T22: with WX(k,l,i,j) = sum_cd L2(c,d,k,l) X2(c,d,i,j), PX(a,b,i,j) =
//     sum_me L2(a,e,i,m) X2(b,e,j,m) and the traces GX(m,i) = sum_e PX(e,e,m,i),
//     KX(e,a) = sum_m PX(e,a,m,m):
//     R2 += x/2 [sum_kl Y2(a,b,k,l) WX(k,l,i,j) + Y2(a,b,i,j) tr WX]
//         + x [sum_m (Y2(a,b,j,m) GX(m,i) - Y2(a,b,i,m) GX(m,j))
//              + sum_e (Y2(b,e,i,j) KX(e,a) - Y2(a,e,i,j) KX(e,b))]
//         + x [the four rings Y2 PX of P(ij) P(ab)]
//     which is twice sci_H2T22 with L2 in the place of the integrals.
//   sci_H22T3: (x/4) sum_cdkl L2(c,d,k,l) Q3(a,b,c,d,i,j,k,l), Q3 the
//     quadruples that Fvo, Rvooo and Rvvvo make from X3, as ten terms over
//     MF(a,k,i,j) = sum_e L2(a,e,i,j) Fvo(e,k), MV(a,b,c,i) = sum_me L2(b,e,i,m)
//     Rvvvo(a,e,c,m), MO(a,k,i,j) = sum_me L2(a,e,i,m) Rvooo(e,k,m,j),
//     ZV(a,b,c,i) = sum_mne L2(c,e,m,n) X3(a,b,e,i,m,n), ZO(a,k,i,j) = sum_mef
//     L2(e,f,j,m) X3(a,e,f,k,i,m), MW(a,k,i,j) = sum_ef L2(e,f,i,j) Rvvvo(e,f,a,k),
//     MN(a,b,c,i) = sum_mn L2(a,b,m,n) Rvooo(c,i,m,n).
// Only canonical elements a < b, i < j are formed, each written with its
// three signed copies; elements with a = b or i = j are not touched.
// Scratch: No^4 + No^2 Nv^2 (sci_S22T22), 4 No^3 Nv + 3 No Nv^3 (sci_H22T3).
//
// Tests: tests/correlation/amplitude_terms/factorised_quadruples_terms_test.cpp
// (the explicit routes through sci_T22, sci_H4T3 and sci_S22T4; sci_H2T22).
#include "correlation/amplitude_terms/factorised_quadruples_terms.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::at6;
using amplitude::Index;

namespace {

// Visits a < b, i < j (j outermost) and adds term(a,b,i,j) to R2(a,b,i,j),
// then writes the signed copies.
template <class Term>
void canonical_doubles(double* R2, Index no, Index nv, Term term) {
  auto at = [&](Index a, Index b, Index i, Index j) { return at4(a, b, i, j, nv, nv, no); };
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < j; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < b; ++a) {
          const double y = R2[at(a, b, i, j)] + term(a, b, i, j);
          R2[at(a, b, i, j)] = R2[at(b, a, j, i)] = y;
          R2[at(b, a, i, j)] = R2[at(a, b, j, i)] = -y;
        }
}

}  // namespace

void sci_S22T22(double* R2, const double* L2, const double* X2, const double* Y2, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Index sizes[2] = {no * no * no * no, nv * nv * no * no};
  double* w[2];
  double* block = arena_carve(w, 2, [&](int k) { return sizes[k]; });
  double *WX = w[0], *PX = w[1];
  auto d2 = [&](const double* z, Index a, Index b, Index i, Index j) { return z[at4(a, b, i, j, nv, nv, no)]; };
  auto wx = [&](Index k, Index l, Index i, Index j) -> double& { return WX[at4(k, l, i, j, no, no, no)]; };
  auto px = [&](Index a, Index b, Index i, Index j) -> double& { return PX[at4(a, b, i, j, nv, nv, no)]; };
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index l = 0; l < no; ++l)
        for (Index k = 0; k < no; ++k) {
          double s = 0;
          for (Index d = 0; d < nv; ++d)
            for (Index c = 0; c < nv; ++c) s += d2(L2, c, d, k, l) * d2(X2, c, d, i, j);
          wx(k, l, i, j) = s;
        }
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          for (Index m = 0; m < no; ++m)
            for (Index e = 0; e < nv; ++e) s += d2(L2, a, e, i, m) * d2(X2, b, e, j, m);
          px(a, b, i, j) = s;
        }
  const double h = 0.5 * x;
  canonical_doubles(R2, no, nv, [&](Index a, Index b, Index i, Index j) {
    auto y2 = [&](Index p, Index q, Index r, Index s) { return d2(Y2, p, q, r, s); };
    auto gx = [&](Index m, Index n) {
      double s = 0;
      for (Index e = 0; e < nv; ++e) s += px(e, e, m, n);
      return s;
    };
    auto kx = [&](Index e, Index f) {
      double s = 0;
      for (Index m = 0; m < no; ++m) s += px(e, f, m, m);
      return s;
    };
    double z1 = 0, tr = 0, z2 = 0, z3 = 0;
    for (Index l = 0; l < no; ++l)
      for (Index k = 0; k < no; ++k) z1 += y2(a, b, k, l) * wx(k, l, i, j), tr += wx(k, l, k, l);
    z1 += y2(a, b, i, j) * tr;
    for (Index m = 0; m < no; ++m) z2 += y2(a, b, j, m) * gx(m, i) - y2(a, b, i, m) * gx(m, j);
    for (Index e = 0; e < nv; ++e) z2 += y2(b, e, i, j) * kx(e, a) - y2(a, e, i, j) * kx(e, b);
    for (Index m = 0; m < no; ++m)
      for (Index e = 0; e < nv; ++e)
        z3 += y2(a, e, i, m) * px(e, b, m, j) + y2(b, e, j, m) * px(e, a, m, i) - y2(b, e, i, m) * px(e, a, m, j) -
              y2(a, e, j, m) * px(e, b, m, i);
    return h * z1 + x * z2 + x * z3;
  });
  arena_free(block);
}

void sci_H22T3(double* R2, const double* L2, const double* X3, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Index n3 = nv * no * no * no, m3 = nv * nv * nv * no;
  const Index sizes[7] = {n3, n3, n3, n3, m3, m3, m3};
  double* w[7];
  double* block = arena_carve(w, 7, [&](int k) { return sizes[k]; });
  double *MO = w[0], *ZO = w[1], *MW = w[2], *MF = w[3], *MV = w[4], *ZV = w[5], *MN = w[6];
  auto l2 = [&](Index a, Index b, Index i, Index j) { return L2[at4(a, b, i, j, nv, nv, no)]; };
  auto x3 = [&](Index a, Index b, Index c, Index i, Index j, Index k) {
    return X3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)];
  };
  auto f = [&](Index a, Index i) { return Fvo[at2(a, i, nv)]; };
  auto ooo = [&](Index a, Index i, Index j, Index k) { return Rvooo[at4(a, i, j, k, nv, no, no)]; };
  auto vvo = [&](Index a, Index b, Index c, Index i) { return Rvvvo[at4(a, b, c, i, nv, nv, nv)]; };
  auto o3 = [&](double* z, Index a, Index k, Index i, Index j) -> double& { return z[at4(a, k, i, j, nv, no, no)]; };
  auto v3 = [&](double* z, Index a, Index b, Index c, Index i) -> double& {
    return z[at4(a, b, c, i, nv, nv, nv)];
  };
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index k = 0; k < no; ++k)
        for (Index a = 0; a < nv; ++a) {
          double mf = 0, mo = 0, zo = 0, mw = 0;
          for (Index e = 0; e < nv; ++e) {
            mf += l2(a, e, i, j) * f(e, k);
            for (Index m = 0; m < no; ++m) {
              mo += l2(a, e, i, m) * ooo(e, k, m, j);
              for (Index ff = 0; ff < nv; ++ff) zo += l2(e, ff, j, m) * x3(a, e, ff, k, i, m);
            }
            for (Index ff = 0; ff < nv; ++ff) mw += l2(e, ff, i, j) * vvo(e, ff, a, k);
          }
          o3(MF, a, k, i, j) = mf;
          o3(MO, a, k, i, j) = mo;
          o3(ZO, a, k, i, j) = zo;
          o3(MW, a, k, i, j) = mw;
        }
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double mv = 0, zv = 0, mn = 0;
          for (Index m = 0; m < no; ++m) {
            for (Index e = 0; e < nv; ++e) {
              mv += l2(b, e, i, m) * vvo(a, e, c, m);
              for (Index n = 0; n < no; ++n) zv += l2(c, e, m, n) * x3(a, b, e, i, m, n);
            }
            for (Index n = 0; n < no; ++n) mn += l2(a, b, m, n) * ooo(c, i, m, n);
          }
          v3(MV, a, b, c, i) = mv;
          v3(ZV, a, b, c, i) = zv;
          v3(MN, a, b, c, i) = mn;
        }
  auto mf = [&](Index a, Index k, Index i, Index j) { return o3(MF, a, k, i, j); };
  auto mo = [&](Index a, Index k, Index i, Index j) { return o3(MO, a, k, i, j); };
  auto zo = [&](Index a, Index k, Index i, Index j) { return o3(ZO, a, k, i, j); };
  auto mw = [&](Index a, Index k, Index i, Index j) { return o3(MW, a, k, i, j); };
  auto mv = [&](Index a, Index b, Index c, Index i) { return v3(MV, a, b, c, i); };
  auto zv = [&](Index a, Index b, Index c, Index i) { return v3(ZV, a, b, c, i); };
  auto mn = [&](Index a, Index b, Index c, Index i) { return v3(MN, a, b, c, i); };
  const double q = 0.25 * x;
  canonical_doubles(R2, no, nv, [&](Index a, Index b, Index i, Index j) {
    double s = 0;
    for (Index m = 0; m < no; ++m)  // 1
      s += zo(a, j, i, m) * f(b, m) + zo(b, i, j, m) * f(a, m) - zo(a, i, j, m) * f(b, m) - zo(b, j, i, m) * f(a, m) +
           zo(a, i, m, m) * f(b, j) + zo(b, j, m, m) * f(a, i) - zo(a, j, m, m) * f(b, i) - zo(b, i, m, m) * f(a, j);
    for (Index m = 0; m < no; ++m)  // 2
      for (Index n = 0; n < no; ++n)
        for (Index e = 0; e < nv; ++e)
          s += (x3(b, a, e, j, i, n) - x3(a, b, e, j, i, n)) * mf(e, m, n, m) +
               (x3(b, a, e, i, m, n) - x3(a, b, e, i, m, n)) * mf(e, j, n, m) +
               (x3(b, a, e, j, n, m) - x3(a, b, e, j, n, m)) * mf(e, i, n, m) +
               (x3(b, a, e, i, j, m) - x3(a, b, e, i, j, m)) * mf(e, n, n, m);
    for (Index m = 0; m < no; ++m)  // 3
      for (Index e = 0; e < nv; ++e)
        for (Index ff = 0; ff < nv; ++ff)
          s += mv(e, e, ff, m) * (x3(ff, a, b, i, j, m) - x3(ff, a, b, j, i, m)) +
               2 * mv(a, e, ff, m) * (x3(ff, b, e, i, j, m) - x3(ff, b, e, j, i, m)) +
               mv(b, e, ff, m) * (x3(ff, a, e, j, i, m) - x3(ff, a, e, i, j, m) + x3(ff, e, a, i, j, m) -
                                  x3(ff, e, a, j, i, m));
    for (Index c = 0; c < nv; ++c)  // 4
      for (Index e = 0; e < nv; ++e)
        s += 2 * zv(e, a, c, i) * vvo(b, c, e, j) - 2 * zv(e, a, c, j) * vvo(b, c, e, i) +
             zv(e, b, c, i) * (vvo(c, a, e, j) - vvo(a, c, e, j)) + zv(e, b, c, j) * (vvo(a, c, e, i) - vvo(c, a, e, i)) +
             zv(e, c, c, i) * vvo(a, b, e, j) - zv(e, c, c, j) * vvo(a, b, e, i);
    for (Index m = 0; m < no; ++m)  // 5
      for (Index e = 0; e < nv; ++e) s += vvo(a, b, e, m) * (zo(e, j, i, m) - zo(e, i, j, m));
    for (Index m = 0; m < no; ++m)  // 6
      for (Index n = 0; n < no; ++n)
        for (Index e = 0; e < nv; ++e) s += x3(e, a, b, i, n, m) * mw(e, j, n, m) - x3(e, a, b, j, n, m) * mw(e, i, n, m);
    for (Index m = 0; m < no; ++m)  // 7
      for (Index n = 0; n < no; ++n)
        for (Index e = 0; e < nv; ++e)
          s += mo(e, n, m, m) * (x3(b, a, e, n, i, j) - x3(a, b, e, n, i, j)) +
               2 * mo(e, n, m, i) * (x3(b, a, e, n, j, m) - x3(a, b, e, n, j, m)) +
               mo(e, n, m, j) * (x3(b, a, e, n, m, i) + x3(a, b, e, n, i, m) - x3(b, a, e, n, i, m) -
                                 x3(a, b, e, n, m, i));
    for (Index m = 0; m < no; ++m)  // 8
      for (Index n = 0; n < no; ++n)
        s += 2 * zo(a, n, i, m) * ooo(b, n, j, m) + 2 * zo(b, n, j, m) * ooo(a, n, i, m) -
             2 * zo(a, n, j, m) * ooo(b, n, i, m) - 2 * zo(b, n, i, m) * ooo(a, n, j, m) +
             zo(a, n, m, m) * ooo(b, n, i, j) - zo(b, n, m, m) * ooo(a, n, i, j);
    for (Index e = 0; e < nv; ++e)  // 9
      for (Index m = 0; m < no; ++m) s -= 2 * ooo(e, m, i, j) * zv(a, b, e, m);
    for (Index m = 0; m < no; ++m)  // 10
      for (Index e = 0; e < nv; ++e)
        for (Index ff = 0; ff < nv; ++ff)
          s -= mn(e, ff, a, m) * x3(b, e, ff, m, i, j) + mn(e, ff, b, m) * x3(a, ff, e, m, i, j);
    return q * s;
  });
  arena_free(block);
}

}  // namespace qv
