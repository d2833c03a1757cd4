// The Hamiltonian counterpart of the overlap products (the subspace
// Hamiltonian of the CIS+SD, CISDSD and CIS3 drivers, the "E12T12=" check):
// with H the level-keeping part in normal order (Fvv, Foo, Roooo, Rvovo,
// Rvvvv), Y1(a,i) += <Phi_i^a| X2^+ H T1 T2 |0> and Y2(a,b,i,j) +=
// <Phi_ij^ab| X1^+ H T1 T2 |0>. Every overlap term occurs twice, with T1
// replaced by its image HT1 and with T2 replaced by HT2, and the blocks join
// T1 to T2 or to the vector through the T1-dressed blocks
//   HT1vvvo(a,b,c,i) = sum_d Rvvvv(a,b,c,d) T1(d,i) + sum_m (T1(a,m) Rvovo(b,m,c,i) - T1(b,m) Rvovo(a,m,c,i)),
//   HT1vooo(a,k,i,j) = sum_l T1(a,l) Roooo(l,k,i,j) + sum_d (T1(d,j) Rvovo(a,k,d,i) - T1(d,i) Rvovo(a,k,d,j));
// fourteen singles and thirteen doubles terms in all, every element formed.
// rci_H12T12 is the closed-shell form (plain integrals, Rvvoo entering the
// spin-summed rings and dressed blocks): the alpha singles and alpha-beta
// doubles of the spin-orbital kernel on the images of closed-shell arrays.
// Scratch: 5 No Nv + 4 No^2 + 4 Nv^2 + 3 No^3 Nv + 3 No^2 Nv^2 + No Nv^3 + 2 No^4.
//
// Tests: tests/correlation/amplitude_terms/hamiltonian_overlaps_test.cpp
// (<X| H - E0 |T1 T2> on determinants).
#include "correlation/amplitude_terms/hamiltonian_overlaps.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

void sci_H12T12(double* Y1, double* Y2, const double* X1, const double* X2, const double* T1, const double* T2,
                const double* Foo, const double* Fvv, const double* Roooo, const double* Rvovo, const double* Rvvvv,
                int No, int Nv) {
  const Index no = No, nv = Nv;
  enum {
    kHT1, kX2T1, kX2HT1, kX1T2, kX1HT2,
    kXT2oo, kXHT2oo, kX1T1oo, kX1HT1oo,
    kXT2vv, kXHT2vv, kX1T1vv, kX1HT1vv,
    kHT1vooo, kX2HT1vooo, kX1T2vooo,
    kHT2, kXT2ring, kX1HT1vovo,
    kHT1vvvo,
    kXT2oooo, kX1HT1oooo,
    kCount
  };
  const Index vo = nv * no, oo = no * no, vv = nv * nv, o3 = nv * no * no * no, o2 = nv * nv * no * no,
              v3 = nv * nv * nv * no, o4 = no * no * no * no;
  double* w[kCount];
  double* block = arena_carve(w, kCount, [&](int k) {
    return k < kXT2oo ? vo : k < kXT2vv ? oo : k < kHT1vooo ? vv : k < kHT2 ? o3 : k < kHT1vvvo ? o2 : k < kXT2oooo ? v3 : o4;
  });
  auto Mvo = [&](int r) { return [p = w[r], nv](Index a, Index i) -> double& { return p[at2(a, i, nv)]; }; };
  auto Moo = [&](int r) { return [p = w[r], no](Index i, Index j) -> double& { return p[at2(i, j, no)]; }; };
  auto Mvv = [&](int r) { return [p = w[r], nv](Index a, Index b) -> double& { return p[at2(a, b, nv)]; }; };
  auto Mvooo = [&](int r) { return [p = w[r], no, nv](Index a, Index k, Index i, Index j) -> double& {
    return p[at4(a, k, i, j, nv, no, no)]; }; };
  auto Mvvoo = [&](int r) { return [p = w[r], no, nv](Index a, Index b, Index i, Index j) -> double& {
    return p[at4(a, b, i, j, nv, nv, no)]; }; };
  auto Mvovo = [&](int r) { return [p = w[r], no, nv](Index a, Index k, Index c, Index i) -> double& {
    return p[at4(a, k, c, i, nv, no, nv)]; }; };
  auto Mvvvo = [&](int r) { return [p = w[r], nv](Index a, Index b, Index c, Index i) -> double& {
    return p[at4(a, b, c, i, nv, nv, nv)]; }; };
  auto Moooo = [&](int r) { return [p = w[r], no](Index k, Index l, Index i, Index j) -> double& {
    return p[at4(k, l, i, j, no, no, no)]; }; };
  const auto HT1 = Mvo(kHT1), X2T1 = Mvo(kX2T1), X2HT1 = Mvo(kX2HT1), X1T2 = Mvo(kX1T2), X1HT2 = Mvo(kX1HT2);
  const auto XT2oo = Moo(kXT2oo), XHT2oo = Moo(kXHT2oo), X1T1oo = Moo(kX1T1oo), X1HT1oo = Moo(kX1HT1oo);
  const auto XT2vv = Mvv(kXT2vv), XHT2vv = Mvv(kXHT2vv), X1T1vv = Mvv(kX1T1vv), X1HT1vv = Mvv(kX1HT1vv);
  const auto HT1vooo = Mvooo(kHT1vooo), X2HT1vooo = Mvooo(kX2HT1vooo), X1T2vooo = Mvooo(kX1T2vooo);
  const auto HT2 = Mvvoo(kHT2), XT2ring = Mvvoo(kXT2ring);
  const auto X1HT1vovo = Mvovo(kX1HT1vovo);
  const auto HT1vvvo = Mvvvo(kHT1vvvo);
  const auto XT2oooo = Moooo(kXT2oooo), X1HT1oooo = Moooo(kX1HT1oooo);
  auto x1 = [&](Index a, Index i) { return X1[at2(a, i, nv)]; };
  auto t1 = [&](Index a, Index i) { return T1[at2(a, i, nv)]; };
  auto x2 = [&](Index a, Index b, Index i, Index j) { return X2[at4(a, b, i, j, nv, nv, no)]; };
  auto t2 = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  auto foo = [&](Index i, Index j) { return Foo ? Foo[at2(i, j, no)] : 0.0; };
  auto fvv = [&](Index a, Index b) { return Fvv ? Fvv[at2(a, b, nv)] : 0.0; };
  auto oooo = [&](Index i, Index j, Index k, Index l) { return Roooo[at4(i, j, k, l, no, no, no)]; };
  auto vovo = [&](Index a, Index i, Index b, Index j) { return Rvovo[at4(a, i, b, j, nv, no, nv)]; };
  auto vvvv = [&](Index a, Index b, Index c, Index d) { return Rvvvv[at4(a, b, c, d, nv, nv, nv)]; };
  auto fill = [](auto z, Index n1, Index n2, Index n3, Index n4, auto f) {
    for (Index s = 0; s < n4; ++s)
      for (Index r = 0; r < n3; ++r)
        for (Index q = 0; q < n2; ++q)
          for (Index p = 0; p < n1; ++p) z(p, q, r, s) = f(p, q, r, s);
  };
  auto fill2 = [](auto z, Index n1, Index n2, auto f) {
    for (Index q = 0; q < n2; ++q)
      for (Index p = 0; p < n1; ++p) z(p, q) = f(p, q);
  };
  auto sum1 = [](Index n, auto f) {
    double s = 0;
    for (Index p = 0; p < n; ++p) s += f(p);
    return s;
  };
  auto sum2 = [](Index n1, Index n2, auto f) {
    double s = 0;
    for (Index q = 0; q < n2; ++q)
      for (Index p = 0; p < n1; ++p) s += f(p, q);
    return s;
  };
  auto sum3 = [&](Index n1, Index n2, Index n3, auto f) {
    double s = 0;
    for (Index r = 0; r < n3; ++r)
      for (Index q = 0; q < n2; ++q)
        for (Index p = 0; p < n1; ++p) s += f(p, q, r);
    return s;
  };

  // Step 1: images of the amplitudes.
  fill2(HT1, nv, no, [&](Index a, Index i) {
    return sum1(nv, [&](Index c) { return fvv(a, c) * t1(c, i); }) - sum1(no, [&](Index k) { return foo(i, k) * t1(a, k); }) -
           sum2(no, nv, [&](Index k, Index c) { return vovo(a, k, c, i) * t1(c, k); });
  });
  fill(HT2, nv, nv, no, no, [&](Index a, Index b, Index i, Index j) {
    double s = sum1(nv, [&](Index e) { return fvv(a, e) * t2(e, b, i, j) + fvv(b, e) * t2(a, e, i, j); }) -
               sum1(no, [&](Index m) { return foo(i, m) * t2(a, b, m, j) + foo(j, m) * t2(a, b, i, m); });
    s += 0.5 * sum2(no, no, [&](Index m, Index n) { return oooo(i, j, m, n) * t2(a, b, m, n); });
    s += 0.5 * sum2(nv, nv, [&](Index c, Index d) { return vvvv(a, b, c, d) * t2(c, d, i, j); });
    s += sum2(no, nv, [&](Index m, Index c) {
      return vovo(c, j, b, m) * t2(c, a, i, m) + vovo(c, i, b, m) * t2(c, a, m, j) - vovo(c, i, a, m) * t2(c, b, m, j) -
             vovo(c, j, a, m) * t2(c, b, i, m);
    });
    return s;
  });
  fill(HT1vvvo, nv, nv, nv, no, [&](Index a, Index b, Index c, Index i) {
    return sum1(nv, [&](Index d) { return vvvv(a, b, c, d) * t1(d, i); }) +
           sum1(no, [&](Index m) { return t1(a, m) * vovo(b, m, c, i) - t1(b, m) * vovo(a, m, c, i); });
  });
  fill(HT1vooo, nv, no, no, no, [&](Index a, Index k, Index i, Index j) {
    return sum1(no, [&](Index l) { return t1(a, l) * oooo(l, k, i, j); }) +
           sum1(nv, [&](Index d) { return t1(d, j) * vovo(a, k, d, i) - t1(d, i) * vovo(a, k, d, j); });
  });

  // Step 2: contractions with the vector.
  const double sXT1 = sum2(nv, no, [&](Index c, Index k) { return x1(c, k) * t1(c, k); });
  const double sXHT1 = sum2(nv, no, [&](Index c, Index k) { return x1(c, k) * HT1(c, k); });
  double sXT2 = 0, sXHT2 = 0;
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k)
      for (Index d = 0; d < nv; ++d)
        for (Index c = 0; c < nv; ++c) sXT2 += x2(c, d, k, l) * t2(c, d, k, l), sXHT2 += x2(c, d, k, l) * HT2(c, d, k, l);
  fill2(XT2oo, no, no, [&](Index i, Index k) {
    return sum3(nv, nv, no, [&](Index c, Index d, Index m) { return t2(c, d, i, m) * x2(c, d, k, m); });
  });
  fill2(XHT2oo, no, no, [&](Index i, Index k) {
    return sum3(nv, nv, no, [&](Index c, Index d, Index m) { return HT2(c, d, i, m) * x2(c, d, k, m); });
  });
  fill2(XT2vv, nv, nv, [&](Index a, Index c) {
    return sum3(nv, no, no, [&](Index d, Index m, Index n) { return t2(a, d, m, n) * x2(c, d, m, n); });
  });
  fill2(XHT2vv, nv, nv, [&](Index a, Index c) {
    return sum3(nv, no, no, [&](Index d, Index m, Index n) { return HT2(a, d, m, n) * x2(c, d, m, n); });
  });
  fill2(X2T1, nv, no, [&](Index a, Index i) {
    return sum2(nv, no, [&](Index c, Index k) { return x2(a, c, i, k) * t1(c, k); });
  });
  fill2(X2HT1, nv, no, [&](Index a, Index i) {
    return sum2(nv, no, [&](Index c, Index k) { return x2(a, c, i, k) * HT1(c, k); }) +
           0.5 * sum3(nv, nv, no, [&](Index d, Index c, Index k) { return x2(d, c, i, k) * HT1vvvo(d, c, a, k); }) +
           0.5 * sum3(nv, no, no, [&](Index d, Index l, Index k) { return x2(d, a, l, k) * HT1vooo(d, i, l, k); });
  });
  fill2(X1T2, nv, no, [&](Index a, Index i) {
    return sum2(nv, no, [&](Index c, Index k) { return x1(c, k) * t2(a, c, i, k); });
  });
  fill2(X1HT2, nv, no, [&](Index a, Index i) {
    return sum2(nv, no, [&](Index c, Index k) { return x1(c, k) * HT2(a, c, i, k); });
  });
  fill2(X1T1oo, no, no, [&](Index i, Index m) { return sum1(nv, [&](Index c) { return t1(c, i) * x1(c, m); }); });
  fill2(X1T1vv, nv, nv, [&](Index a, Index e) { return sum1(no, [&](Index k) { return t1(a, k) * x1(e, k); }); });
  fill2(X1HT1oo, no, no, [&](Index j, Index m) {
    return sum1(nv, [&](Index c) { return HT1(c, j) * x1(c, m); }) +
           sum2(no, nv, [&](Index k, Index d) { return x1(d, k) * HT1vooo(d, m, j, k); });
  });
  fill2(X1HT1vv, nv, nv, [&](Index b, Index c) {
    return sum1(no, [&](Index k) { return HT1(b, k) * x1(c, k); }) -
           sum2(no, nv, [&](Index k, Index d) { return x1(d, k) * HT1vvvo(b, d, c, k); });
  });
  fill(XT2ring, nv, nv, no, no, [&](Index a, Index b, Index i, Index j) {
    return sum2(no, nv, [&](Index m, Index d) { return t2(a, d, i, m) * x2(b, d, j, m); });
  });
  fill(XT2oooo, no, no, no, no, [&](Index k, Index i, Index m, Index l) {
    return sum2(nv, nv, [&](Index c, Index d) { return t2(c, d, k, i) * x2(c, d, m, l); });
  });
  fill(X2HT1vooo, nv, no, no, no, [&](Index d, Index i, Index l, Index k) {
    return 0.25 * sum2(nv, nv, [&](Index c, Index e) { return x2(c, e, l, k) * HT1vvvo(c, e, d, i); });
  });
  fill(X1HT1vovo, nv, no, nv, no, [&](Index a, Index k, Index c, Index i) {
    return sum1(nv, [&](Index d) { return x1(d, k) * HT1vvvo(a, d, c, i); });
  });
  fill(X1HT1oooo, no, no, no, no, [&](Index n, Index m, Index i, Index j) {
    return sum1(nv, [&](Index d) { return x1(d, n) * HT1vooo(d, m, i, j); });
  });
  fill(X1T2vooo, nv, no, no, no, [&](Index e, Index m, Index i, Index j) {
    return sum1(nv, [&](Index d) { return x1(d, m) * t2(e, d, i, j); });
  });

  // Step 3: singles.
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0.25 * HT1(a, i) * sXT2 + 0.25 * t1(a, i) * sXHT2;
      s -= 0.5 * sum1(no, [&](Index k) { return HT1(a, k) * XT2oo(i, k) + XHT2oo(i, k) * t1(a, k); });
      s -= 0.5 * sum1(nv, [&](Index c) { return HT1(c, i) * XT2vv(a, c) + XHT2vv(a, c) * t1(c, i); });
      s += sum2(no, nv, [&](Index k, Index c) { return X2T1(c, k) * HT2(a, c, i, k) + t2(a, c, i, k) * X2HT1(c, k); });
      s += sum3(no, no, nv, [&](Index k, Index l, Index d) {
        return t2(a, d, l, k) * X2HT1vooo(d, i, l, k) + XT2ring(a, d, l, k) * HT1vooo(d, l, k, i);
      });
      s += 0.5 * sum2(no, no, [&](Index k, Index l) { return XT2oo(k, l) * HT1vooo(a, k, i, l); });
      s -= 0.5 * sum2(nv, nv, [&](Index c, Index d) { return HT1vvvo(a, d, c, i) * XT2vv(c, d); });
      s += sum3(no, nv, nv, [&](Index k, Index c, Index d) { return XT2ring(c, d, i, k) * HT1vvvo(a, d, c, k); });
      s += 0.25 * sum3(no, no, no, [&](Index k, Index l, Index m) { return XT2oooo(k, i, m, l) * HT1vooo(a, k, m, l); });
      Y1[at2(a, i, nv)] += s;
    }

  // Step 4: doubles.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s = t1(a, i) * X1HT2(b, j) + t1(b, j) * X1HT2(a, i) - X1HT2(a, j) * t1(b, i) - X1HT2(b, i) * t1(a, j);
          s += X1T2(a, i) * HT1(b, j) + X1T2(b, j) * HT1(a, i) - HT1(b, i) * X1T2(a, j) - HT1(a, j) * X1T2(b, i);
          s += t2(a, b, i, j) * sXHT1 + HT2(a, b, i, j) * sXT1;
          s += sum1(no, [&](Index m) {
            return X1T1oo(j, m) * HT2(a, b, m, i) + X1T1oo(i, m) * HT2(a, b, j, m) + t2(a, b, m, i) * X1HT1oo(j, m) +
                   t2(a, b, j, m) * X1HT1oo(i, m);
          });
          s += sum1(nv, [&](Index e) {
            return X1T1vv(a, e) * HT2(b, e, i, j) + X1T1vv(b, e) * HT2(a, e, j, i) + t2(e, a, i, j) * X1HT1vv(b, e) +
                   t2(b, e, i, j) * X1HT1vv(a, e);
          });
          s += sum2(no, nv, [&](Index m, Index c) {
            return t2(a, c, m, i) * X1HT1vovo(b, m, c, j) + t2(c, b, m, i) * X1HT1vovo(a, m, c, j) +
                   t2(a, c, j, m) * X1HT1vovo(b, m, c, i) + t2(c, b, j, m) * X1HT1vovo(a, m, c, i);
          });
          s += sum1(nv, [&](Index e) { return X1T2(e, i) * HT1vvvo(a, b, e, j) - X1T2(e, j) * HT1vvvo(a, b, e, i); });
          s += sum1(no, [&](Index m) { return X1T2(b, m) * HT1vooo(a, m, i, j) - X1T2(a, m) * HT1vooo(b, m, i, j); });
          s -= sum2(no, nv, [&](Index m, Index e) { return HT1vvvo(a, b, e, m) * X1T2vooo(e, m, i, j); });
          s += sum2(no, no, [&](Index m, Index n) {
            return X1T2vooo(b, n, m, i) * HT1vooo(a, m, j, n) + X1T2vooo(b, n, j, m) * HT1vooo(a, m, i, n) -
                   HT1vooo(b, m, i, n) * X1T2vooo(a, n, j, m) - HT1vooo(b, m, j, n) * X1T2vooo(a, n, m, i) +
                   t2(a, b, m, n) * X1HT1oooo(n, m, i, j);
          });
          Y2[at4(a, b, i, j, nv, nv, no)] += s;
        }
  arena_free(block);
}

void rci_H12T12(double* Y1, double* Y2, const double* X1, const double* X2, const double* T1, const double* T2,
                const double* Foo, const double* Fvv, const double* Roooo, const double* Rvovo, const double* Rvvoo,
                const double* Rvvvv, int No, int Nv) {
  const Index no = No, nv = Nv;
  enum {
    kHT1, kX2T1, kX2HT1, kX1T2, kX1HT2,
    kXT2oo, kXHT2oo, kX1T1oo, kX1HT1oo,
    kXT2vv, kXHT2vv, kX1T1vv, kX1HT1vv,
    kHT1vooo, kX2HT1vooo, kX1T2vooo,
    kHT2, kXT2ring, kXT2xring, kX1HT1vovo, kX1HT1vovoA, kX1HT1vvoo,
    kHT1vvvo,
    kXT2oooo, kX1HT1oooo,
    kCount
  };
  const Index vo = nv * no, oo = no * no, vv = nv * nv, o3 = nv * no * no * no, o2 = nv * nv * no * no,
              v3 = nv * nv * nv * no, o4 = no * no * no * no;
  double* w[kCount];
  double* block = arena_carve(w, kCount, [&](int k) {
    return k < kXT2oo ? vo : k < kXT2vv ? oo : k < kHT1vooo ? vv : k < kHT2 ? o3 : k < kHT1vvvo ? o2 : k < kXT2oooo ? v3 : o4;
  });
  auto M2v = [&](int r) { return [p = w[r], nv](Index a, Index i) -> double& { return p[at2(a, i, nv)]; }; };
  auto M2o = [&](int r) { return [p = w[r], no](Index i, Index j) -> double& { return p[at2(i, j, no)]; }; };
  auto Mvooo = [&](int r) { return [p = w[r], no, nv](Index a, Index k, Index i, Index j) -> double& {
    return p[at4(a, k, i, j, nv, no, no)]; }; };
  auto Mvvoo = [&](int r) { return [p = w[r], no, nv](Index a, Index b, Index i, Index j) -> double& {
    return p[at4(a, b, i, j, nv, nv, no)]; }; };
  auto Mvovo = [&](int r) { return [p = w[r], no, nv](Index a, Index k, Index c, Index i) -> double& {
    return p[at4(a, k, c, i, nv, no, nv)]; }; };
  auto Mvvvo = [&](int r) { return [p = w[r], nv](Index a, Index b, Index c, Index i) -> double& {
    return p[at4(a, b, c, i, nv, nv, nv)]; }; };
  auto Moooo = [&](int r) { return [p = w[r], no](Index k, Index l, Index i, Index j) -> double& {
    return p[at4(k, l, i, j, no, no, no)]; }; };
  const auto HT1 = M2v(kHT1), X2T1 = M2v(kX2T1), X2HT1 = M2v(kX2HT1), X1T2 = M2v(kX1T2), X1HT2 = M2v(kX1HT2);
  const auto XT2oo = M2o(kXT2oo), XHT2oo = M2o(kXHT2oo), X1T1oo = M2o(kX1T1oo), X1HT1oo = M2o(kX1HT1oo);
  const auto XT2vv = M2v(kXT2vv), XHT2vv = M2v(kXHT2vv), X1T1vv = M2v(kX1T1vv), X1HT1vv = M2v(kX1HT1vv);
  const auto HT1vooo = Mvooo(kHT1vooo), X2HT1vooo = Mvooo(kX2HT1vooo), X1T2vooo = Mvooo(kX1T2vooo);
  const auto HT2 = Mvvoo(kHT2), XT2ring = Mvvoo(kXT2ring), XT2xring = Mvvoo(kXT2xring);
  const auto X1HT1vovo = Mvovo(kX1HT1vovo), X1HT1vovoA = Mvovo(kX1HT1vovoA);
  const auto X1HT1vvoo = Mvvoo(kX1HT1vvoo);
  const auto HT1vvvo = Mvvvo(kHT1vvvo);
  const auto XT2oooo = Moooo(kXT2oooo), X1HT1oooo = Moooo(kX1HT1oooo);
  auto x1 = [&](Index a, Index i) { return X1[at2(a, i, nv)]; };
  auto t1 = [&](Index a, Index i) { return T1[at2(a, i, nv)]; };
  auto x2 = [&](Index a, Index b, Index i, Index j) { return X2[at4(a, b, i, j, nv, nv, no)]; };
  auto t2 = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  auto foo = [&](Index i, Index j) { return Foo ? Foo[at2(i, j, no)] : 0.0; };
  auto fvv = [&](Index a, Index b) { return Fvv ? Fvv[at2(a, b, nv)] : 0.0; };
  auto oooo = [&](Index i, Index j, Index k, Index l) { return Roooo[at4(i, j, k, l, no, no, no)]; };
  auto vovo = [&](Index a, Index i, Index b, Index j) { return Rvovo[at4(a, i, b, j, nv, no, nv)]; };
  auto vvoo = [&](Index a, Index b, Index i, Index j) { return Rvvoo[at4(a, b, i, j, nv, nv, no)]; };
  auto vvvv = [&](Index a, Index b, Index c, Index d) { return Rvvvv[at4(a, b, c, d, nv, nv, nv)]; };
  auto x2t = [&](Index a, Index b, Index i, Index j) { return 2 * x2(a, b, i, j) - x2(b, a, i, j); };
  auto t2t = [&](Index a, Index b, Index i, Index j) { return 2 * t2(a, b, i, j) - t2(b, a, i, j); };
  auto fill = [](auto z, Index n1, Index n2, Index n3, Index n4, auto f) {
    for (Index s = 0; s < n4; ++s)
      for (Index r = 0; r < n3; ++r)
        for (Index q = 0; q < n2; ++q)
          for (Index p = 0; p < n1; ++p) z(p, q, r, s) = f(p, q, r, s);
  };
  auto fill2 = [](auto z, Index n1, Index n2, auto f) {
    for (Index q = 0; q < n2; ++q)
      for (Index p = 0; p < n1; ++p) z(p, q) = f(p, q);
  };
  auto sum1 = [](Index n, auto f) {
    double s = 0;
    for (Index p = 0; p < n; ++p) s += f(p);
    return s;
  };
  auto sum2 = [](Index n1, Index n2, auto f) {
    double s = 0;
    for (Index q = 0; q < n2; ++q)
      for (Index p = 0; p < n1; ++p) s += f(p, q);
    return s;
  };
  auto sum3 = [&](Index n1, Index n2, Index n3, auto f) {
    double s = 0;
    for (Index r = 0; r < n3; ++r)
      for (Index q = 0; q < n2; ++q)
        for (Index p = 0; p < n1; ++p) s += f(p, q, r);
    return s;
  };

  // Step 1: images of the amplitudes.
  fill2(HT1, nv, no, [&](Index a, Index i) {
    return sum1(nv, [&](Index c) { return fvv(c, a) * t1(c, i); }) - sum1(no, [&](Index k) { return foo(k, i) * t1(a, k); }) +
           sum2(no, nv, [&](Index k, Index c) { return (2 * vvoo(a, c, i, k) - vovo(c, i, a, k)) * t1(c, k); });
  });
  fill(HT2, nv, nv, no, no, [&](Index a, Index b, Index i, Index j) {
    double s = sum1(nv, [&](Index e) { return t2(a, e, i, j) * fvv(e, b) + t2(e, b, i, j) * fvv(e, a); }) -
               sum1(no, [&](Index m) { return foo(m, i) * t2(a, b, m, j) + foo(m, j) * t2(a, b, i, m); });
    s += sum2(no, no, [&](Index m, Index n) { return t2(a, b, m, n) * oooo(m, n, i, j); });
    s += sum2(nv, nv, [&](Index c, Index d) { return t2(c, d, i, j) * vvvv(c, d, a, b); });
    s += sum2(no, nv, [&](Index m, Index c) {
      return t2t(a, c, i, m) * vvoo(b, c, j, m) + t2t(c, b, m, j) * vvoo(a, c, i, m) - vovo(c, j, a, m) * t2(c, b, i, m) -
             vovo(c, i, a, m) * t2(c, b, m, j) - vovo(c, j, b, m) * t2(a, c, i, m) - vovo(c, i, b, m) * t2(a, c, m, j);
    });
    return s;
  });
  fill(HT1vvvo, nv, nv, nv, no, [&](Index a, Index b, Index c, Index i) {
    return sum1(nv, [&](Index d) { return vvvv(a, b, c, d) * t1(d, i); }) -
           sum1(no, [&](Index m) { return vovo(a, m, c, i) * t1(b, m) + vvoo(c, b, m, i) * t1(a, m); });
  });
  fill(HT1vooo, nv, no, no, no, [&](Index a, Index k, Index i, Index j) {
    return sum1(no, [&](Index l) { return t1(a, l) * oooo(l, k, i, j); }) -
           sum1(nv, [&](Index d) { return vovo(a, k, d, j) * t1(d, i) + vvoo(a, d, i, k) * t1(d, j); });
  });

  // Step 2: contractions with the vector.
  const double sXT1 = 2 * sum2(nv, no, [&](Index c, Index k) { return x1(c, k) * t1(c, k); });
  const double sXHT1 = 2 * sum2(nv, no, [&](Index c, Index k) { return x1(c, k) * HT1(c, k); });
  fill2(X1T1oo, no, no, [&](Index i, Index m) { return sum1(nv, [&](Index c) { return t1(c, i) * x1(c, m); }); });
  fill2(X1T1vv, nv, nv, [&](Index a, Index e) { return sum1(no, [&](Index k) { return t1(a, k) * x1(e, k); }); });
  fill(X1HT1vovo, nv, no, nv, no, [&](Index a, Index k, Index c, Index i) {
    return sum1(nv, [&](Index d) { return x1(d, k) * HT1vvvo(a, d, c, i); });
  });
  fill(X1HT1vovoA, nv, no, nv, no, [&](Index a, Index k, Index c, Index i) {
    return sum1(nv, [&](Index d) { return x1(d, k) * (HT1vvvo(a, d, c, i) - HT1vvvo(d, a, c, i)); });
  });
  fill(X1HT1vvoo, nv, nv, no, no, [&](Index c, Index a, Index k, Index i) {
    return sum1(nv, [&](Index d) { return x1(d, k) * HT1vvvo(d, a, c, i); });
  });
  fill(X1HT1oooo, no, no, no, no, [&](Index n, Index m, Index i, Index j) {
    return sum1(nv, [&](Index d) { return x1(d, n) * HT1vooo(d, m, i, j); });
  });
  fill2(X1HT1oo, no, no, [&](Index j, Index m) {
    return sum1(nv, [&](Index c) { return HT1(c, j) * x1(c, m); }) +
           sum1(no, [&](Index k) { return X1HT1oooo(k, m, j, k) - 2 * X1HT1oooo(k, m, k, j); });
  });
  fill2(X1HT1vv, nv, nv, [&](Index b, Index c) {
    return sum1(no, [&](Index k) { return HT1(b, k) * x1(c, k) - X1HT1vovoA(b, k, c, k) - X1HT1vovo(b, k, c, k); });
  });
  fill2(X2T1, nv, no, [&](Index a, Index i) {
    return sum2(nv, no, [&](Index c, Index k) { return x2t(a, c, i, k) * t1(c, k); });
  });
  fill2(X2HT1, nv, no, [&](Index a, Index i) {
    return sum2(nv, no, [&](Index c, Index k) { return x2t(a, c, i, k) * HT1(c, k); }) +
           sum3(nv, nv, no, [&](Index c, Index d, Index k) { return x2t(c, d, i, k) * HT1vvvo(c, d, a, k); }) +
           sum3(nv, no, no, [&](Index d, Index k, Index l) {
             return (2 * x2(a, d, k, l) - x2(a, d, l, k)) * HT1vooo(d, i, l, k);
           });
  });
  fill2(X1T2, nv, no, [&](Index a, Index i) {
    return sum2(nv, no, [&](Index c, Index k) { return x1(c, k) * t2t(a, c, i, k); });
  });
  fill2(X1HT2, nv, no, [&](Index a, Index i) {
    return sum2(nv, no, [&](Index c, Index k) { return x1(c, k) * (2 * HT2(a, c, i, k) - HT2(c, a, i, k)); });
  });
  fill(XT2ring, nv, nv, no, no, [&](Index a, Index b, Index i, Index j) {
    return sum2(no, nv, [&](Index m, Index d) {
      return 2 * t2(a, d, i, m) * x2(b, d, j, m) - t2(d, a, i, m) * x2(b, d, j, m) - t2(a, d, i, m) * x2(d, b, j, m);
    });
  });
  fill(XT2xring, nv, nv, no, no, [&](Index a, Index b, Index i, Index j) {
    return sum2(no, nv, [&](Index m, Index d) { return t2(d, a, i, m) * x2(d, b, j, m); });
  });
  fill2(XT2oo, no, no, [&](Index i, Index k) {
    return sum1(nv, [&](Index c) { return XT2ring(c, c, i, k) + 2 * XT2xring(c, c, i, k); });
  });
  fill2(XT2vv, nv, nv, [&](Index a, Index c) {
    return sum1(no, [&](Index m) { return XT2ring(a, c, m, m) + 2 * XT2xring(a, c, m, m); });
  });
  const double sXT2 = 2 * sum1(no, [&](Index i) { return XT2oo(i, i); });
  fill(XT2oooo, no, no, no, no, [&](Index k, Index i, Index m, Index l) {
    return 2 * sum2(nv, nv, [&](Index c, Index d) { return t2(c, d, k, i) * x2(c, d, m, l); });
  });
  fill2(XHT2oo, no, no, [&](Index i, Index k) {
    return 2 * sum3(nv, nv, no, [&](Index c, Index d, Index m) { return HT2(c, d, i, m) * x2t(c, d, k, m); });
  });
  const double sXHT2 = 2 * sum1(no, [&](Index i) { return XHT2oo(i, i); });
  fill2(XHT2vv, nv, nv, [&](Index a, Index c) {
    return 2 * sum3(nv, no, no, [&](Index d, Index m, Index n) { return HT2(a, d, m, n) * x2t(c, d, m, n); });
  });
  fill(X2HT1vooo, nv, no, no, no, [&](Index d, Index i, Index l, Index k) {
    return 0.5 * sum2(nv, nv, [&](Index c, Index e) { return x2(c, e, l, k) * HT1vvvo(c, e, d, i); });
  });
  fill(X1T2vooo, nv, no, no, no, [&](Index e, Index m, Index i, Index j) {
    return sum1(nv, [&](Index d) { return x1(d, m) * t2(e, d, i, j); });
  });

  // Step 3: singles.
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0.25 * HT1(a, i) * sXT2 + 0.25 * t1(a, i) * sXHT2;
      s -= 0.5 * sum1(no, [&](Index k) { return HT1(a, k) * XT2oo(i, k) + XHT2oo(i, k) * t1(a, k); });
      s -= 0.5 * sum1(nv, [&](Index c) { return HT1(c, i) * XT2vv(a, c) + XHT2vv(a, c) * t1(c, i); });
      s += sum2(no, nv, [&](Index k, Index c) {
        return X2T1(c, k) * (2 * HT2(a, c, i, k) - HT2(c, a, i, k)) + t2t(a, c, i, k) * X2HT1(c, k);
      });
      s += sum3(no, no, nv, [&](Index k, Index l, Index d) {
        return (2 * t2(a, d, l, k) - 4 * t2(d, a, l, k)) * X2HT1vooo(d, i, l, k) +
               (2 * XT2ring(a, d, l, k) + XT2xring(a, d, l, k)) * HT1vooo(d, l, k, i) -
               (XT2ring(a, d, l, k) + 2 * XT2xring(a, d, l, k)) * HT1vooo(d, l, i, k);
      });
      s += sum2(no, no, [&](Index k, Index l) { return XT2oo(k, l) * (HT1vooo(a, k, i, l) - 0.5 * HT1vooo(a, k, l, i)); });
      s += sum2(nv, nv, [&](Index c, Index d) { return XT2vv(c, d) * (HT1vvvo(d, a, c, i) - 0.5 * HT1vvvo(a, d, c, i)); });
      s += sum3(no, nv, nv, [&](Index k, Index c, Index d) {
        return (2 * XT2ring(c, d, i, k) + XT2xring(c, d, i, k)) * HT1vvvo(a, d, c, k) -
               (XT2ring(c, d, i, k) + 2 * XT2xring(c, d, i, k)) * HT1vvvo(d, a, c, k);
      });
      s += sum3(no, no, no, [&](Index k, Index l, Index m) {
        return XT2oooo(i, k, m, l) * (0.5 * HT1vooo(a, k, l, m) - HT1vooo(a, k, m, l));
      });
      Y1[at2(a, i, nv)] += s;
    }

  // Step 4: doubles.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s = t1(a, i) * X1HT2(b, j) + t1(b, j) * X1HT2(a, i) + X1T2(a, i) * HT1(b, j) + X1T2(b, j) * HT1(a, i);
          s += t2(a, b, i, j) * sXHT1 + HT2(a, b, i, j) * sXT1;
          s -= sum1(no, [&](Index m) {
            return X1T1oo(i, m) * HT2(a, b, m, j) + X1T1oo(j, m) * HT2(a, b, i, m) + X1HT1oo(i, m) * t2(a, b, m, j) +
                   X1HT1oo(j, m) * t2(a, b, i, m);
          });
          s -= sum1(nv, [&](Index e) {
            return X1T1vv(b, e) * HT2(a, e, i, j) + X1T1vv(a, e) * HT2(e, b, i, j) + X1HT1vv(a, e) * t2(e, b, i, j) +
                   X1HT1vv(b, e) * t2(a, e, i, j);
          });
          s += sum2(no, nv, [&](Index m, Index e) {
            return X1HT1vvoo(e, a, m, i) * (t2(b, e, j, m) - t2(e, b, j, m)) +
                   X1HT1vvoo(e, b, m, j) * (t2(e, a, m, i) - t2(a, e, m, i)) - X1HT1vovoA(a, m, e, i) * t2(e, b, m, j) -
                   X1HT1vovoA(b, m, e, j) * t2(a, e, i, m) - X1HT1vovo(b, m, e, i) * t2(a, e, m, j) -
                   X1HT1vovo(a, m, e, j) * t2(e, b, i, m);
          });
          s += sum1(nv, [&](Index e) { return X1T2(e, i) * HT1vvvo(a, b, e, j) + X1T2(e, j) * HT1vvvo(b, a, e, i); });
          s += sum1(no, [&](Index m) { return X1T2(a, m) * HT1vooo(b, m, j, i) + X1T2(b, m) * HT1vooo(a, m, i, j); });
          s -= sum2(no, nv, [&](Index m, Index e) {
            return HT1vvvo(a, b, e, m) * X1T2vooo(e, m, i, j) + HT1vvvo(b, a, e, m) * X1T2vooo(e, m, j, i);
          });
          s += sum2(no, no, [&](Index m, Index n) {
            return 2 * X1T2vooo(a, n, i, m) * HT1vooo(b, m, j, n) + 2 * X1T2vooo(b, n, j, m) * HT1vooo(a, m, i, n) -
                   HT1vooo(a, m, n, i) * X1T2vooo(b, n, j, m) - HT1vooo(a, m, i, n) * X1T2vooo(b, n, m, j) -
                   HT1vooo(a, m, n, j) * X1T2vooo(b, n, m, i) - HT1vooo(b, m, n, j) * X1T2vooo(a, n, i, m) -
                   HT1vooo(b, m, n, i) * X1T2vooo(a, n, m, j) - HT1vooo(b, m, j, n) * X1T2vooo(a, n, m, i) -
                   t2(a, b, n, m) * (X1HT1oooo(n, m, i, j) + X1HT1oooo(m, n, j, i));
          });
          Y2[at4(a, b, i, j, nv, nv, no)] += s;
        }
  arena_free(block);
}

}  // namespace qv
