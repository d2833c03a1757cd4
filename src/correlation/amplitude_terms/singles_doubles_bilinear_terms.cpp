// The restricted terms bilinear in a singles-doubles vector (X1, X2) and a
// doubles vector Y2 by matrix products (rci_H12T2_mm): the pair and vvvo
// intermediates, the rings Avovo, Bvovo, the vvvo-Yvooo term and the three
// rings of steps 21-23 as matrix products over compound indices (seven more
// doubles-sized matrices of scratch than the loops); the same sums as the
// loops of rci_H12T2 (gen/singles_doubles_bilinear_terms.cpp, where the
// intermediates are named), in another order.
//
// Tests: tests/correlation/amplitude_terms/singles_doubles_bilinear_terms_test.cpp
// (the matrix products against the loops).
#include "correlation/amplitude_terms/singles_doubles_bilinear_terms.hpp"

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

namespace {

// Array views of the kernel.
struct Views {
  Index no, nv;
  const double *X1, *X2, *Y2, *F, *Rvooo, *Rvvvo;
  double *R1, *R2;
  double x1(Index a, Index i) const { return X1[at2(a, i, nv)]; }
  double x2(Index a, Index b, Index i, Index j) const { return X2[at4(a, b, i, j, nv, nv, no)]; }
  double y2(Index a, Index b, Index i, Index j) const { return Y2[at4(a, b, i, j, nv, nv, no)]; }
  double f(Index a, Index i) const { return F[at2(a, i, nv)]; }
  double ooo(Index a, Index i, Index j, Index k) const { return Rvooo[at4(a, i, j, k, nv, no, no)]; }
  double vvo(Index a, Index b, Index c, Index i) const { return Rvvvo[at4(a, b, c, i, nv, nv, nv)]; }
  double& r1(Index a, Index i) const { return R1[at2(a, i, nv)]; }
  double& r2(Index a, Index b, Index i, Index j) const { return R2[at4(a, b, i, j, nv, nv, no)]; }
  template <class T>
  void sweep1(T term) const {
    for (Index i = 0; i < no; ++i)
      for (Index a = 0; a < nv; ++a) r1(a, i) += term(a, i);
  }
  template <class T>
  void sweep2(T term) const {
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index b = 0; b < nv; ++b)
          for (Index a = 0; a < nv; ++a) r2(a, b, i, j) += term(a, b, i, j);
  }
};

struct Q4 {
  double* p;
  Index n1, n2, n3;
  double& operator()(Index a, Index b, Index c, Index d) const { return p[at4(a, b, c, d, n1, n2, n3)]; }
};
struct Q2 {
  double* p;
  Index n1;
  double& operator()(Index a, Index b) const { return p[at2(a, b, n1)]; }
};

// The singles-only intermediates of steps 12 to 16 and 18, 21: Yvooo, Uoo, Uvv, Xoooo, Xvovo.
void singles_dressings(const Views& v, Q4 Y4, Q2 Uoo, Q2 Uvv) {
  const Index no = v.no, nv = v.nv;
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k)
      for (Index m = 0; m < no; ++m)
        for (Index c = 0; c < nv; ++c) {
          double s = 0;
          for (Index e = 0; e < nv; ++e) s += v.x1(e, m) * v.y2(c, e, k, l);
          Y4(c, m, k, l) = s;
        }
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j) {
      double s = 0;
      for (Index e = 0; e < nv; ++e) s += v.x1(e, k) * v.f(e, j);
      Uoo(j, k) = s;
    }
  for (Index d = 0; d < nv; ++d)
    for (Index c = 0; c < nv; ++c) {
      double s = 0;
      for (Index m = 0; m < no; ++m) s += v.x1(d, m) * v.f(c, m);
      Uvv(c, d) = s;
    }
}

void xoooo(const Views& v, Q4 X4) {
  for (Index j = 0; j < v.no; ++j)
    for (Index k = 0; k < v.no; ++k)
      for (Index l = 0; l < v.no; ++l)
        for (Index m = 0; m < v.no; ++m) {
          double s = 0;
          for (Index e = 0; e < v.nv; ++e) s += v.x1(e, m) * v.ooo(e, l, k, j);
          X4(m, l, k, j) = s;
        }
}

// The scratch of the kernel: the four-index intermediates A-D, the squares
// E-G and the seven vo x vo (doubles-sized) matrices M0-M6 of the products.
struct BilinearWork {
  Q4 A, B, C, D;
  Q2 E, F, G;
  double *M0, *M1, *M2, *M3, *M4, *M5, *M6;
};

Index bilinear_pair(Index p, Index q, Index n) { return p + n * q; }  // compound index p + n q

// The vo x vo matrices the products read: put(c, a, i, e, m) for column (a, i)
// and row K = (e, m), c = K + vo (a + nv i), the columns in turn.
template <class Put>
void bilinear_pack(const Views& v, Put put) {
  const Index no = v.no, nv = v.nv, vo = nv * no;
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a)
      for (Index m = 0; m < no; ++m)
        for (Index e = 0; e < nv; ++e) put(bilinear_pair(a, i, nv) * vo + bilinear_pair(e, m, nv), a, i, e, m);
}

// Steps 1-6, into R1: the pair intermediates Ioooo = Y2^T X2, Avovo, Bvovo
// (rings of Y2 and X2) and their traces Ioo, Ivv, I0 with Fvo, Rvooo, Rvvvo.
void rci_H12T2_mm_Ivovo(const Views& v, const BilinearWork& wk, double x) {
  const Index no = v.no, nv = v.nv;
  const double *X2 = v.X2, *Y2 = v.Y2, *Rvvvo = v.Rvvvo;
  const Q4 A = wk.A, C = wk.C, D = wk.D;
  const Q2 E = wk.E, G = wk.G;
  double *M0 = wk.M0, *M1 = wk.M1, *M2 = wk.M2, *M3 = wk.M3, *M4 = wk.M4;
  const int vo = static_cast<int>(nv * no), oo = static_cast<int>(no * no), vv = static_cast<int>(nv * nv);
  const double h = 0.5 * x, q = 0.25 * x;
  auto x2t = [&](Index a, Index b, Index i, Index j) { return 2 * v.x2(a, b, i, j) - v.x2(b, a, i, j); };
  const Q4 &Ioooo = A, &Avovo = C, &Bvovo = D;
  const Q2 &Ioo = E, &Ivv = G;
  mulmm(Y2, X2, Ioooo.p, oo, vv, oo, 2.0, 0.0, -1, 1, 1);
  // Over K = (e, m): Avovo(bk, ai) = Y(K, bk)^T X~(K, ai) - Y'(K, bk)^T X(K, ai),
  // Bvovo(bk, ai) = Y'(K, bk)^T X'(K, ai).
  bilinear_pack(v, [&](Index c, Index a, Index i, Index e, Index m) {
    M0[c] = x2t(a, e, i, m);
    M1[c] = v.x2(a, e, i, m);
    M2[c] = v.x2(e, a, i, m);
    M3[c] = v.y2(a, e, i, m);  // as Y(K, bk) with (b, k) = (a, i)
    M4[c] = v.y2(e, a, i, m);
  });
  mulmm(M3, M0, Avovo.p, vo, vo, vo, 1.0, 0.0, -1, 1, 1);
  mulmm(M4, M1, Avovo.p, vo, vo, vo, -1.0, 1.0, -1, 1, 1);
  mulmm(M4, M2, Bvovo.p, vo, vo, vo, 1.0, 0.0, -1, 1, 1);
  for (Index i = 0; i < no; ++i)
    for (Index j = 0; j < no; ++j) {
      double s = 0;
      for (Index c = 0; c < nv; ++c) s += Avovo(c, j, c, i) + 2 * Bvovo(c, j, c, i);
      Ioo(j, i) = s;
    }
  for (Index a = 0; a < nv; ++a)
    for (Index b = 0; b < nv; ++b) {
      double s = 0;
      for (Index m = 0; m < no; ++m) s += Avovo(b, m, a, m) + 2 * Bvovo(b, m, a, m);
      Ivv(b, a) = s;
    }
  double I0 = 0;
  for (Index i = 0; i < no; ++i) I0 += Ioo(i, i);
  I0 *= 2;
  // The vvo part of z: Zv(a,i) = sum_(ff,e,m) vvo(a,ff,e,m) (2 A + B)(e,i,ff,m)
  // - vvo(ff,a,e,m) (A + 2 B)(e,i,ff,m), the second one (e, m) block at a time.
  for (Index m = 0; m < no; ++m)
    for (Index e = 0; e < nv; ++e)
      for (Index i = 0; i < no; ++i)
        for (Index ff = 0; ff < nv; ++ff) {
          const double a_ = Avovo(e, i, ff, m), b_ = Bvovo(e, i, ff, m);
          M0[ff + nv * (e + nv * m) + vv * no * i] = 2 * a_ + b_;
          M1[ff + nv * (i + no * (e + nv * m))] = a_ + 2 * b_;
        }
  double* Zv = M2;
  mulmm(Rvvvo, M0, Zv, nv, vv * no, no, 1.0, 0.0, 1, 1, 1);
  for (Index em = 0; em < nv * no; ++em)
    mulmm(Rvvvo + vv * em, M1 + vo * em, Zv, nv, nv, no, -1.0, 1.0, -1, 1, 1);
  v.sweep1([&](Index a, Index i) {
    double r = q * v.f(a, i) * I0, s = 0, t = 0, u = 0, z = 0;
    for (Index l = 0; l < no; ++l) s += Ioo(i, l) * v.f(a, l);
    for (Index e = 0; e < nv; ++e) s += Ivv(a, e) * v.f(e, i);
    for (Index m = 0; m < no; ++m)
      for (Index e = 0; e < nv; ++e) t += v.f(e, m) * (2 * Avovo(a, i, e, m) + Bvovo(a, i, e, m));
    for (Index ff = 0; ff < nv; ++ff)
      for (Index e = 0; e < nv; ++e) u += Ivv(e, ff) * (2 * v.vvo(ff, a, e, i) - v.vvo(a, ff, e, i));
    for (Index m = 0; m < no; ++m)
      for (Index n = 0; n < no; ++n) u -= (2 * v.ooo(a, n, i, m) - v.ooo(a, n, m, i)) * Ioo(n, m);
    for (Index m = 0; m < no; ++m)
      for (Index e = 0; e < nv; ++e) {
        for (Index n = 0; n < no; ++n)
          z += Bvovo(a, n, e, m) * (2 * v.ooo(e, n, i, m) - v.ooo(e, n, m, i)) -
               Avovo(a, n, e, m) * (2 * v.ooo(e, n, m, i) - v.ooo(e, n, i, m));
      }
    double o = 0;
    for (Index n = 0; n < no; ++n)
      for (Index m = 0; m < no; ++m)
        for (Index l = 0; l < no; ++l) o += (2 * Ioooo(i, l, m, n) - Ioooo(l, i, m, n)) * v.ooo(a, l, m, n);
    z += Zv[a + nv * i];
    return r - h * s + x * t + h * u + x * z + h * o;
  });
}

// Steps 7-11, into R1: Vvooo = 2 Rvvvo^T X2, its trace Vvo and Wvo = 2 X2~ . Rvooo, each with Y2~.
void rci_H12T2_mm_Vvooo(const Views& v, const BilinearWork& wk, double x) {
  const Index no = v.no, nv = v.nv;
  const double *X2 = v.X2, *Rvvvo = v.Rvvvo;
  const Q4 B = wk.B;
  const Q2 F = wk.F;
  const int vo = static_cast<int>(nv * no), oo = static_cast<int>(no * no), vv = static_cast<int>(nv * nv);
  const double h = 0.5 * x;
  auto x2t = [&](Index a, Index b, Index i, Index j) { return 2 * v.x2(a, b, i, j) - v.x2(b, a, i, j); };
  auto y2t = [&](Index a, Index b, Index i, Index j) { return 2 * v.y2(a, b, i, j) - v.y2(b, a, i, j); };
  const Q4& Vvooo = B;
  const Q2& Vvo = F;
  mulmm(Rvvvo, X2, Vvooo.p, vo, vv, oo, 2.0, 0.0, -1, 1, 1);
  for (Index k = 0; k < no; ++k)
    for (Index c = 0; c < nv; ++c) {
      double s = 0;
      for (Index l = 0; l < no; ++l) s += 2 * Vvooo(c, l, k, l) - Vvooo(c, l, l, k);
      Vvo(c, k) = s;
    }
  v.sweep1([&](Index a, Index i) {
    double s = 0, t = 0;
    for (Index l = 0; l < no; ++l)
      for (Index e = 0; e < nv; ++e) s += y2t(a, e, i, l) * Vvo(e, l);
    for (Index m = 0; m < no; ++m)
      for (Index n = 0; n < no; ++n)
        for (Index e = 0; e < nv; ++e) t += Vvooo(e, i, n, m) * y2t(e, a, n, m);
    return h * s - h * t;
  });
  const Q2& Wvo = F;
  for (Index k = 0; k < no; ++k)
    for (Index c = 0; c < nv; ++c) {
      double s = 0;
      for (Index l = 0; l < no; ++l)
        for (Index m = 0; m < no; ++m)
          for (Index e = 0; e < nv; ++e) s += x2t(e, c, m, l) * v.ooo(e, k, m, l);
      Wvo(c, k) = 2 * s;
    }
  v.sweep1([&](Index a, Index i) {
    double s = 0;
    for (Index l = 0; l < no; ++l)
      for (Index e = 0; e < nv; ++e) s += y2t(a, e, i, l) * Wvo(e, l);
    return -h * s;
  });
}

// Steps 12-17, into R2: Yvooo = X1 Y2, Yvo, Uoo = X1 Fvo, Uvv with Fvo, Rvooo,
// Rvvvo and Y2, and P = Rvvvo Yvooo.
void rci_H12T2_mm_Yvooo(const Views& v, const BilinearWork& wk, double x) {
  const Index no = v.no, nv = v.nv;
  const double *Y2 = v.Y2, *Rvvvo = v.Rvvvo;
  double* R2 = v.R2;
  const Q4 B = wk.B;
  const Q2 E = wk.E, F = wk.F, G = wk.G;
  double* M0 = wk.M0;
  const int vo = static_cast<int>(nv * no), oo = static_cast<int>(no * no), vv = static_cast<int>(nv * nv);
  auto pair = bilinear_pair;
  const Q4& Yvooo = B;
  const Q2 &Yvo = F, &Uoo = E, &Uvv = G;
  singles_dressings(v, Yvooo, Uoo, Uvv);
  for (Index k = 0; k < no; ++k)
    for (Index c = 0; c < nv; ++c) {
      double s = 0;
      for (Index l = 0; l < no; ++l) s += 2 * Yvooo(c, l, k, l) - Yvooo(c, l, l, k);
      Yvo(c, k) = s;
    }
  double u0 = 0;
  for (Index j = 0; j < no; ++j) u0 += Uoo(j, j);
  u0 *= 2;
  // P(ab, ij) = sum_cn Rvvvo(ab, cn) Yvooo(cn, ij).
  mulmm(Rvvvo, Yvooo.p, M0, vv, vo, oo, 1.0, 0.0, 1, 1, 1);
  auto P = [&](Index a, Index b, Index i, Index j) { return M0[pair(a, b, nv) + vv * pair(i, j, no)]; };
  v.sweep2([&](Index a, Index b, Index i, Index j) {
    double r = v.f(b, j) * Yvo(a, i) + v.f(a, i) * Yvo(b, j);
    r += u0 * v.y2(a, b, i, j);
    for (Index n = 0; n < no; ++n) r -= Uoo(i, n) * v.y2(a, b, n, j) + Uoo(j, n) * v.y2(a, b, i, n);
    for (Index c = 0; c < nv; ++c) r += Yvo(c, j) * v.vvo(b, a, c, i) + v.vvo(a, b, c, j) * Yvo(c, i);
    for (Index n = 0; n < no; ++n) r -= v.ooo(b, n, j, i) * Yvo(a, n) + Yvo(b, n) * v.ooo(a, n, i, j);
    for (Index n = 0; n < no; ++n)
      for (Index m = 0; m < no; ++m)
        r += Yvooo(b, n, m, i) * v.ooo(a, m, n, j) + Yvooo(a, n, m, j) * v.ooo(b, m, n, i) +
             Yvooo(a, n, m, i) * v.ooo(b, m, j, n) + Yvooo(b, n, m, j) * v.ooo(a, m, i, n) +
             Yvooo(a, n, i, m) * v.ooo(b, m, n, j) + Yvooo(b, n, j, m) * v.ooo(a, m, n, i) -
             2 * v.ooo(a, m, i, n) * Yvooo(b, n, j, m) - 2 * v.ooo(b, m, j, n) * Yvooo(a, n, i, m);
    r -= P(a, b, i, j) + P(b, a, j, i);
    return x * r;
  });
  // - x [Uvv(a,c) Y2(c,b,i,j) + Y2(a,c,i,j) Uvv(b,c)], one (i, j) block at a time for the second.
  mulmm(Uvv.p, Y2, R2, nv, nv, nv * oo, -x, 1.0, 1, 1, 1);
  for (Index ij = 0; ij < oo; ++ij) mulmm(Y2 + vv * ij, Uvv.p, R2 + vv * ij, nv, nv, nv, -x, 1.0, 1, -1, 1);
}

// Steps 18-20, into R2: Xoooo = X1 Rvooo and its trace Xoo with Y2.
void rci_H12T2_mm_Xoooo(const Views& v, const BilinearWork& wk, double x) {
  const Index no = v.no;
  const Q4 A = wk.A;
  const Q2 E = wk.E;
  const Q4& Xoooo = A;
  const Q2& Xoo = E;
  xoooo(v, Xoooo);
  for (Index j = 0; j < no; ++j)
    for (Index k = 0; k < no; ++k) {
      double s = 0;
      for (Index l = 0; l < no; ++l) s += 2 * Xoooo(l, k, l, j) - Xoooo(l, k, j, l);
      Xoo(k, j) = s;
    }
  v.sweep2([&](Index a, Index b, Index i, Index j) {
    double r = 0;
    for (Index n = 0; n < no; ++n)
      for (Index m = 0; m < no; ++m) r += v.y2(a, b, m, n) * (Xoooo(n, m, j, i) + Xoooo(m, n, i, j));
    for (Index n = 0; n < no; ++n) r -= Xoo(n, i) * v.y2(a, b, n, j) + v.y2(a, b, i, n) * Xoo(n, j);
    return x * r;
  });
}

// Steps 21-23, into R2: Xvovo, Tvovo = X1 Rvvvo, their trace Xvv and the three
// rings with Y2.
void rci_H12T2_mm_Xvovo(const Views& v, const BilinearWork& wk, double x) {
  const Index no = v.no, nv = v.nv;
  const double* Y2 = v.Y2;
  double* R2 = v.R2;
  const Q4 C = wk.C, D = wk.D;
  const Q2 G = wk.G;
  double *M0 = wk.M0, *M1 = wk.M1, *M2 = wk.M2, *M3 = wk.M3, *M4 = wk.M4, *M5 = wk.M5, *M6 = wk.M6;
  const int vo = static_cast<int>(nv * no), oo = static_cast<int>(no * no), vv = static_cast<int>(nv * nv);
  auto pair = bilinear_pair;
  auto y2t = [&](Index a, Index b, Index i, Index j) { return 2 * v.y2(a, b, i, j) - v.y2(b, a, i, j); };
  const Q4 &Tvovo = C, &Xvovo = D;
  const Q2& Xvv = G;
  for (Index j = 0; j < no; ++j)
    for (Index d = 0; d < nv; ++d)
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) {
          double s = 0, t = 0;
          for (Index e = 0; e < nv; ++e) {
            s += v.x1(e, k) * v.vvo(c, e, d, j);
            t -= v.x1(e, k) * v.vvo(e, c, d, j);
          }
          Xvovo(c, k, d, j) = s;
          Tvovo(d, k, c, j) = t;
        }
  for (Index d = 0; d < nv; ++d)
    for (Index c = 0; c < nv; ++c) {
      double s = 0;
      for (Index l = 0; l < no; ++l) s += 2 * Xvovo(c, l, d, l) + Tvovo(d, l, c, l);
      Xvv(c, d) = s;
    }
  // Over K = (c, n): Q1(ai, bj) = sum_K Tvovo(K, ai) y2t(c,b,n,j), Q2 with
  // X'(K, ai) = Xvovo(a,n,c,i) and y2(c,b,n,j), Q3(bi, aj) with X' and y2(a,c,n,j).
  bilinear_pack(v, [&](Index col, Index b, Index j, Index c, Index n) {
    M0[col] = Xvovo(b, n, c, j);
    M1[col] = y2t(c, b, n, j);
    M2[col] = v.y2(c, b, n, j);
    M3[col] = v.y2(b, c, n, j);
  });
  mulmm(Tvovo.p, M1, M4, vo, vo, vo, 1.0, 0.0, -1, 1, 1);
  mulmm(M0, M2, M5, vo, vo, vo, 1.0, 0.0, -1, 1, 1);
  mulmm(M0, M3, M6, vo, vo, vo, 1.0, 0.0, -1, 1, 1);
  auto Q = [&](const double* M, Index a, Index i, Index b, Index j) { return M[pair(a, i, nv) + vo * pair(b, j, nv)]; };
  v.sweep2([&](Index a, Index b, Index i, Index j) {
    double r = 0;
    r -= Q(M4, a, i, b, j) + Q(M4, b, j, a, i) + Q(M5, a, i, b, j) + Q(M5, b, j, a, i) + Q(M6, b, i, a, j) +
         Q(M6, a, j, b, i);
    return x * r;
  });
  mulmm(Xvv.p, Y2, R2, nv, nv, nv * oo, x, 1.0, 1, 1, 1);
  for (Index ij = 0; ij < oo; ++ij) mulmm(Y2 + vv * ij, Xvv.p, R2 + vv * ij, nv, nv, nv, x, 1.0, 1, -1, 1);
}

}  // namespace

void rci_H12T2_mm(double* R1, double* R2, const double* X1, const double* X2, const double* Y2, const double* Fvo,
                  double x, const double* Rvooo, const double* Rvvvo, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Views v{no, nv, X1, X2, Y2, Fvo, Rvooo, Rvvvo, R1, R2};
  const Index L = no * no * nv * nv;
  const Index sizes[14] = {no * no * no * no, no * no * no * nv, L, L, no * no, no * nv, nv * nv, L, L, L, L, L, L, L};
  double* w[14];
  double* block = arena_carve(w, 14, [&](int k) { return sizes[k]; });
  const Q4 A{w[0], no, no, no}, B{w[1], nv, no, no}, C{w[2], nv, no, nv}, D{w[3], nv, no, nv};
  const Q2 E{w[4], no}, F{w[5], nv}, G{w[6], nv};
  const BilinearWork k{A, B, C, D, E, F, G, w[7], w[8], w[9], w[10], w[11], w[12], w[13]};
  rci_H12T2_mm_Ivovo(v, k, x);
  rci_H12T2_mm_Vvooo(v, k, x);
  rci_H12T2_mm_Yvooo(v, k, x);
  rci_H12T2_mm_Xoooo(v, k, x);
  rci_H12T2_mm_Xvovo(v, k, x);
  arena_free(block);
}

}  // namespace qv
