// The Fock coupling of the triples intermediates: with F3 the Fock operator
// on triples ([F3 Z](a,b,c,i,j,k) = sum_d Fvv(a,d) Z(d,b,c,i,j,k) + ... -
// sum_l Foo(i,l) Z(a,b,c,l,j,k) - ...) and T3(X) the factorised triples of
// the pair X = (Xvooo, Xvvvo), sci_F33TA adds G[F3 T3(X)] through 27
// intermediates of at most four indices (the Fock-dressed doubles FvT2,
// FoT2 and inputs FXvooo, FXvvvo, their rings and ladders with T2) in four
// passes, each element written with its antisymmetric partner. sci_F330
// sets the diagonal of that operator on the unit pairs in closed form from
// slices of T2, for the preconditioner.
// Scratch (sci_F33TA): 5 No^2 Nv^2 + 5 No^3 Nv + 5 No Nv^3 + 2 No^4 + 2 Nv^4
// + 5 No Nv + No^2 + 2 Nv^2 doubles.
//
// Tests: tests/correlation/amplitude_terms/triples_fock_coupling_test.cpp
// (the explicit route T3(X), F3, G; the diagonal on unit pairs).
#include "correlation/amplitude_terms/triples_fock_coupling.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

void sci_F33TA(double* Yvooo, double* Yvvvo, const double* Xvooo, const double* Xvvvo, const double* T2,
               const double* Foo, const double* Fvv, int No, int Nv) {
  const Index no = No, nv = Nv;
  enum {
    kFvT2, kFoT2, kTFTvovo1, kTFTvovo2, kTTvovo,
    kFXvooo, kTXvooo1, kTFXvooo1, kTXvooo2, kTFXvooo2,
    kFXvvvo, kTXvvvo1, kTFXvvvo1, kTXvvvo2, kTFXvvvo2,
    kTToooo, kTFToooo,
    kTTvvvv, kTFTvvvv,
    kTFXvo1, kFTXvo1, kFTXvo2, kTXvo2, kTXvo1,
    kTFToo,
    kTFTvv, kTTvv,
    kCount
  };
  const Index d2 = nv * nv * no * no, o3 = nv * no * no * no, v3 = nv * nv * nv * no, o4 = no * no * no * no,
              v4 = nv * nv * nv * nv, vo = nv * no, oo = no * no, vv = nv * nv;
  double* w[kCount];
  double* block = arena_carve(w, kCount, [&](int k) {
    return k < kFXvooo ? d2 : k < kFXvvvo ? o3 : k < kTToooo ? v3 : k < kTTvvvv ? o4 : k < kTFXvo1 ? v4
         : k < kTFToo ? vo : k < kTFTvv ? oo : vv;
  });
  auto D = [&](int r) { return [p = w[r], no, nv](Index a, Index b, Index i, Index j) -> double& {
    return p[at4(a, b, i, j, nv, nv, no)]; }; };
  auto H = [&](int r) { return [p = w[r], no, nv](Index a, Index i, Index b, Index j) -> double& {
    return p[at4(a, i, b, j, nv, no, nv)]; }; };
  auto O3 = [&](int r) { return [p = w[r], no, nv](Index a, Index i, Index j, Index k) -> double& {
    return p[at4(a, i, j, k, nv, no, no)]; }; };
  auto V3 = [&](int r) { return [p = w[r], nv](Index a, Index b, Index c, Index i) -> double& {
    return p[at4(a, b, c, i, nv, nv, nv)]; }; };
  auto O4 = [&](int r) { return [p = w[r], no](Index i, Index j, Index k, Index l) -> double& {
    return p[at4(i, j, k, l, no, no, no)]; }; };
  auto V4 = [&](int r) { return [p = w[r], nv](Index a, Index b, Index c, Index d) -> double& {
    return p[at4(a, b, c, d, nv, nv, nv)]; }; };
  auto VO = [&](int r) { return [p = w[r], nv](Index a, Index i) -> double& { return p[at2(a, i, nv)]; }; };
  auto OO = [&](int r) { return [p = w[r], no](Index i, Index j) -> double& { return p[at2(i, j, no)]; }; };
  auto VV = [&](int r) { return [p = w[r], nv](Index a, Index b) -> double& { return p[at2(a, b, nv)]; }; };
  const auto FvT2 = D(kFvT2), FoT2 = D(kFoT2);
  const auto TFTvovo1 = H(kTFTvovo1), TFTvovo2 = H(kTFTvovo2), TTvovo = H(kTTvovo);
  const auto FXvooo = O3(kFXvooo), TXvooo1 = O3(kTXvooo1), TFXvooo1 = O3(kTFXvooo1), TXvooo2 = O3(kTXvooo2),
             TFXvooo2 = O3(kTFXvooo2);
  const auto FXvvvo = V3(kFXvvvo), TXvvvo1 = V3(kTXvvvo1), TFXvvvo1 = V3(kTFXvvvo1), TXvvvo2 = V3(kTXvvvo2),
             TFXvvvo2 = V3(kTFXvvvo2);
  const auto TToooo = O4(kTToooo), TFToooo = O4(kTFToooo);
  const auto TTvvvv = V4(kTTvvvv), TFTvvvv = V4(kTFTvvvv);
  const auto TFXvo1 = VO(kTFXvo1), FTXvo1 = VO(kFTXvo1), FTXvo2 = VO(kFTXvo2), TXvo2 = VO(kTXvo2), TXvo1 = VO(kTXvo1);
  const auto TFToo = OO(kTFToo);
  const auto TFTvv = VV(kTFTvv), TTvv = VV(kTTvv);
  auto t2 = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  auto xo = [&](Index a, Index i, Index j, Index k) { return Xvooo[at4(a, i, j, k, nv, no, no)]; };
  auto xv = [&](Index a, Index b, Index c, Index i) { return Xvvvo[at4(a, b, c, i, nv, nv, nv)]; };
  auto foo = [&](Index i, Index j) { return Foo[at2(i, j, no)]; };
  auto fvv = [&](Index a, Index b) { return Fvv[at2(a, b, nv)]; };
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

  fill(FvT2, nv, nv, no, no, [&](Index a, Index b, Index i, Index j) {
    return 0.25 * sum1(nv, [&](Index e) { return fvv(a, e) * t2(e, b, i, j); });
  });
  fill(FoT2, nv, nv, no, no, [&](Index a, Index b, Index i, Index j) {
    return -0.25 * sum1(no, [&](Index m) { return foo(i, m) * t2(a, b, m, j); });
  });
  fill(FXvooo, nv, no, no, no, [&](Index a, Index m, Index i, Index j) {
    return 0.25 * (sum1(nv, [&](Index e) { return fvv(a, e) * xo(e, m, i, j); }) -
                   sum1(no, [&](Index n) { return foo(i, n) * xo(a, m, n, j) + foo(j, n) * xo(a, m, i, n); }));
  });
  fill(FXvvvo, nv, nv, nv, no, [&](Index a, Index b, Index c, Index i) {
    return 0.25 * (sum1(nv, [&](Index e) { return fvv(a, e) * xv(e, b, c, i) + fvv(b, e) * xv(a, e, c, i); }) -
                   sum1(no, [&](Index m) { return foo(i, m) * xv(a, b, c, m); }));
  });
  fill(TFTvovo1, nv, no, nv, no, [&](Index a, Index i, Index b, Index j) {
    return sum2(no, nv, [&](Index m, Index e) {
      return t2(b, e, j, m) * (FoT2(e, a, m, i) + FvT2(a, e, i, m) - FvT2(e, a, i, m));
    });
  });
  fill(TFTvovo2, nv, no, nv, no, [&](Index a, Index i, Index b, Index j) {
    return sum2(no, nv, [&](Index m, Index e) {
      return t2(b, e, j, m) * (FvT2(e, a, m, i) + FoT2(a, e, i, m) + FoT2(e, a, m, i));
    });
  });
  fill(TTvovo, nv, no, nv, no, [&](Index a, Index i, Index b, Index j) {
    return sum2(no, nv, [&](Index m, Index e) { return t2(b, e, j, m) * t2(a, e, i, m); });
  });
  fill(TToooo, no, no, no, no, [&](Index i, Index j, Index k, Index l) {
    return sum2(nv, nv, [&](Index e, Index f) { return t2(e, f, i, j) * t2(e, f, k, l); });
  });
  fill(TFToooo, no, no, no, no, [&](Index i, Index j, Index k, Index l) {
    return sum2(nv, nv, [&](Index e, Index f) { return t2(e, f, k, l) * (FvT2(e, f, i, j) - 0.5 * FoT2(e, f, j, i)); });
  });
  fill(TXvooo1, nv, no, no, no, [&](Index a, Index i, Index j, Index k) {
    return sum2(no, nv, [&](Index n, Index e) { return t2(a, e, j, n) * xo(e, i, n, k); });
  });
  fill(TFXvooo1, nv, no, no, no, [&](Index a, Index i, Index j, Index k) {
    return sum2(no, nv, [&](Index n, Index e) { return t2(a, e, j, n) * FXvooo(e, i, n, k); });
  });
  fill(TXvooo2, nv, no, no, no, [&](Index a, Index i, Index j, Index k) {
    return sum2(nv, nv, [&](Index e, Index f) { return t2(e, f, j, k) * xv(e, f, a, i); });
  });
  fill(TFXvooo2, nv, no, no, no, [&](Index a, Index i, Index j, Index k) {
    return sum2(nv, nv, [&](Index e, Index f) { return t2(e, f, j, k) * FXvvvo(e, f, a, i); });
  });
  fill(TXvvvo1, nv, nv, nv, no, [&](Index a, Index b, Index c, Index i) {
    return sum2(no, nv, [&](Index m, Index e) { return t2(b, e, i, m) * xv(a, e, c, m); });
  });
  fill(TFXvvvo1, nv, nv, nv, no, [&](Index a, Index b, Index c, Index i) {
    return sum2(no, nv, [&](Index m, Index e) { return t2(b, e, i, m) * FXvvvo(a, e, c, m); });
  });
  fill(TXvvvo2, nv, nv, nv, no, [&](Index a, Index b, Index c, Index i) {
    return sum2(no, no, [&](Index m, Index n) { return t2(a, b, m, n) * xo(c, i, m, n); });
  });
  fill(TFXvvvo2, nv, nv, nv, no, [&](Index a, Index b, Index c, Index i) {
    return sum2(no, no, [&](Index m, Index n) { return t2(a, b, m, n) * FXvooo(c, i, m, n); });
  });
  fill(TTvvvv, nv, nv, nv, nv, [&](Index a, Index b, Index c, Index d) {
    return sum2(no, no, [&](Index m, Index n) { return t2(a, b, m, n) * t2(c, d, m, n); });
  });
  fill(TFTvvvv, nv, nv, nv, nv, [&](Index a, Index b, Index c, Index d) {
    return sum2(no, no, [&](Index m, Index n) { return t2(c, d, m, n) * (FvT2(a, b, m, n) + 2 * FoT2(a, b, m, n)); });
  });
  fill2(TFXvo1, nv, no, [&](Index a, Index i) {
    return sum3(nv, no, no, [&](Index e, Index m, Index n) { return t2(e, a, m, n) * FXvooo(e, i, m, n); });
  });
  fill2(FTXvo1, nv, no, [&](Index a, Index i) {
    return -0.25 * sum2(no, no, [&](Index m, Index n) { return foo(m, n) * TXvooo2(a, m, i, n); });
  });
  fill2(FTXvo2, nv, no, [&](Index a, Index i) {
    return 0.5 * sum2(nv, nv, [&](Index e, Index f) { return fvv(e, f) * TXvvvo1(e, f, a, i); });
  });
  fill2(TXvo2, nv, no, [&](Index a, Index i) {
    return sum3(nv, nv, no, [&](Index e, Index f, Index m) { return t2(e, f, i, m) * xv(e, f, a, m); });
  });
  fill2(TXvo1, nv, no, [&](Index a, Index i) {
    return sum3(nv, no, no, [&](Index e, Index m, Index n) { return t2(e, a, m, n) * xo(e, i, m, n); });
  });
  fill2(TFToo, no, no, [&](Index i, Index j) {
    return sum3(nv, nv, no, [&](Index e, Index f, Index n) {
      return 2 * t2(e, f, j, n) * FvT2(e, f, i, n) + t2(e, f, n, j) * FoT2(e, f, n, i);
    });
  });
  fill2(TFTvv, nv, nv, [&](Index a, Index b) {
    return sum3(nv, no, no, [&](Index e, Index m, Index n) {
      return 2 * t2(b, e, m, n) * FoT2(a, e, m, n) + t2(e, b, m, n) * FvT2(e, a, m, n);
    });
  });
  fill2(TTvv, nv, nv, [&](Index a, Index b) {
    return sum3(nv, no, no, [&](Index e, Index m, Index n) { return t2(b, e, m, n) * t2(a, e, m, n); });
  });

  // Passes 1 and 2: into Yvooo.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i <= j; ++i)
      for (Index m = 0; m < no; ++m)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          auto pij = [&](auto f) { return f(i, j) - f(j, i); };
          s += sum1(no, [&](Index n) { return TFToo(n, m) * xo(a, n, i, j); });
          s += sum2(no, nv, [&](Index n, Index e) {
            return FXvooo(a, n, i, j) * TTvovo(e, n, e, m) - 2 * xo(e, n, i, j) * TFTvovo1(a, n, e, m) -
                   2 * FXvooo(e, n, i, j) * TTvovo(a, n, e, m);
          });
          s += 2 * pij([&](Index p, Index q) {
            return sum2(no, nv, [&](Index n, Index e) {
              return TXvooo1(e, n, m, q) * (FvT2(e, a, n, p) - FvT2(a, e, n, p) - FoT2(e, a, p, n)) +
                     TFXvooo1(e, n, m, q) * t2(e, a, n, p);
            });
          });
          s += sum2(no, no, [&](Index n, Index k) {
            return TToooo(n, i, m, k) * FXvooo(a, n, j, k) + TToooo(n, j, m, k) * FXvooo(a, n, k, i) +
                   2 * (TFToooo(n, i, m, k) * xo(a, n, j, k) + TFToooo(n, j, m, k) * xo(a, n, k, i));
          });
          // Pass 2.
          s += sum1(nv, [&](Index b) {
            return TXvo2(b, m) * (FoT2(a, b, j, i) - FoT2(a, b, i, j) - FvT2(a, b, i, j)) +
                   t2(b, a, i, j) * (FTXvo1(b, m) + FTXvo2(b, m));
          });
          s += 2 * sum2(nv, nv, [&](Index b, Index c) {
            return TXvvvo1(a, b, c, m) * (FoT2(c, b, j, i) - FoT2(c, b, i, j) + FvT2(b, c, i, j)) +
                   TFTvovo2(c, i, b, m) * xv(b, a, c, j) - TFTvovo2(c, j, b, m) * xv(b, a, c, i) +
                   TTvovo(c, j, b, m) * FXvvvo(a, b, c, i) - TTvovo(c, i, b, m) * FXvvvo(a, b, c, j) -
                   TFXvvvo1(a, b, c, m) * t2(c, b, i, j);
          });
          s += sum2(no, nv, [&](Index n, Index b) {
            return t2(b, a, n, i) * TFXvooo2(b, j, m, n) + t2(b, a, j, n) * TFXvooo2(b, i, m, n) +
                   TXvooo2(b, j, m, n) * (FoT2(a, b, i, n) - FoT2(a, b, n, i) - FvT2(a, b, n, i)) +
                   TXvooo2(b, i, m, n) * (FoT2(a, b, n, j) - FoT2(a, b, j, n) - FvT2(a, b, j, n));
          });
          Yvooo[at4(a, m, i, j, nv, no, no)] += s;
          Yvooo[at4(a, m, j, i, nv, no, no)] -= s;
        }

  // Passes 3 and 4: into Yvvvo.
  for (Index i = 0; i < no; ++i)
    for (Index e = 0; e < nv; ++e)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a <= b; ++a) {
          double s = 0;
          s += sum1(no, [&](Index n) {
            return TXvo1(e, n) * (FvT2(a, b, i, n) - FvT2(b, a, i, n) - FoT2(b, a, i, n)) + t2(b, a, n, i) * TFXvo1(e, n);
          });
          s += 2 * sum2(no, no, [&](Index n, Index k) {
            return TFTvovo1(b, n, e, k) * xo(a, n, i, k) - TFTvovo1(a, n, e, k) * xo(b, n, i, k) +
                   TXvooo1(e, n, k, i) * (FvT2(b, a, k, n) + FoT2(b, a, k, n) - FvT2(a, b, k, n)) +
                   TTvovo(b, n, e, k) * FXvooo(a, n, i, k) - TTvovo(a, n, e, k) * FXvooo(b, n, i, k) -
                   TFXvooo1(e, n, k, i) * t2(b, a, n, k);
          });
          s += sum2(no, nv, [&](Index n, Index c) {
            return TXvvvo2(e, c, b, n) * (FoT2(a, c, i, n) + FvT2(c, a, n, i) - FvT2(a, c, n, i)) +
                   TXvvvo2(e, c, a, n) * (FoT2(c, b, i, n) + FvT2(b, c, n, i) - FvT2(c, b, n, i)) -
                   TFXvvvo2(e, c, b, n) * t2(a, c, n, i) - TFXvvvo2(e, c, a, n) * t2(c, b, n, i);
          });
          // Pass 4.
          s += sum1(nv, [&](Index c) { return TTvv(c, e) * FXvvvo(a, b, c, i) + TFTvv(c, e) * xv(a, b, c, i); });
          s += 2 * sum2(no, nv, [&](Index n, Index c) {
            return TFXvvvo1(a, e, c, n) * t2(c, b, n, i) - TFXvvvo1(b, e, c, n) * t2(c, a, n, i) +
                   TXvvvo1(b, e, c, n) * (FoT2(a, c, n, i) - FoT2(a, c, i, n) + FvT2(a, c, n, i)) +
                   TXvvvo1(a, e, c, n) * (FoT2(b, c, i, n) - FoT2(b, c, n, i) - FvT2(b, c, n, i)) -
                   FXvvvo(a, b, c, n) * TTvovo(c, i, e, n) - xv(a, b, c, n) * TFTvovo2(c, i, e, n);
          });
          s += sum2(nv, nv, [&](Index c, Index d) {
            return TFTvvvv(b, c, e, d) * xv(a, d, c, i) - TFTvvvv(a, c, e, d) * xv(b, d, c, i) +
                   TTvvvv(c, a, e, d) * FXvvvo(b, d, c, i) - TTvvvv(c, b, e, d) * FXvvvo(a, d, c, i);
          });
          Yvvvo[at4(a, b, e, i, nv, nv, nv)] += s;
          Yvvvo[at4(b, a, e, i, nv, nv, nv)] -= s;
        }
  arena_free(block);
}

void sci_F330(double* Dvooo, double* Dvvvo, const double* T2, const double* Foo, const double* Fvv, int No, int Nv) {
  const Index no = No, nv = Nv;
  auto t2 = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  auto foo = [&](Index i, Index j) { return Foo[at2(i, j, no)]; };
  auto fvv = [&](Index a, Index b) { return Fvv[at2(a, b, nv)]; };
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
  // The vooo diagonal from the slices s(b,c,n) = T2(b,c,m,n), u(b,n) = T2(a,b,m,n).
  for (Index m = 0; m < no; ++m)
    for (Index a = 0; a < nv; ++a) {
      auto s = [&](Index b, Index c, Index n) { return t2(b, c, m, n); };
      auto u = [&](Index b, Index n) { return t2(a, b, m, n); };
      auto omega = [&](Index n, Index k) { return sum2(nv, nv, [&](Index b, Index c) { return s(b, c, n) * s(b, c, k); }); };
      auto phi = [&](Index n, Index k) {
        return sum2(nv, nv, [&](Index c, Index d) {
          return fvv(c, d) * sum1(nv, [&](Index b) { return s(c, b, n) * s(d, b, k); });
        });
      };
      auto theta = [&](Index n, Index k) { return sum1(nv, [&](Index b) { return u(b, n) * u(b, k); }); };
      auto psi = [&](Index n, Index k) {
        return sum2(nv, nv, [&](Index b, Index c) { return fvv(b, c) * u(b, n) * u(c, k); });
      };
      auto pin = [&](Index n, Index c) { return sum1(nv, [&](Index b) { return u(b, n) * s(b, c, n); }); };
      const double trw = sum1(no, [&](Index n) { return omega(n, n); });
      const double trf = sum1(no, [&](Index n) { return phi(n, n); });
      const double trt = sum1(no, [&](Index n) { return theta(n, n); });
      const double trp = sum1(no, [&](Index n) { return psi(n, n); });
      const double fpi = sum2(nv, no, [&](Index b, Index n) { return fvv(a, b) * pin(n, b); });
      const double fw = sum2(no, no, [&](Index n, Index k) { return foo(n, k) * omega(n, k); });
      const double ft = sum2(no, no, [&](Index n, Index k) { return foo(n, k) * theta(n, k); });
      const double faa = fvv(a, a);
      for (Index j = 0; j < no; ++j)
        for (Index i = 0; i < no; ++i) {
          double d = 0;
          if (i != j) {
            d = 0.5 * trf - 0.5 * trp + 0.25 * faa * trw + fpi;
            d += -0.5 * (phi(i, i) + phi(j, j)) + 0.5 * (psi(i, i) + psi(j, j)) - 0.25 * faa * (omega(i, i) + omega(j, j)) -
                 sum1(nv, [&](Index b) { return fvv(a, b) * (pin(i, b) + pin(j, b)); });
            d += -0.25 * fw + 0.5 * ft;
            d += 0.5 * sum1(no, [&](Index n) { return foo(i, n) * omega(i, n) + foo(j, n) * omega(j, n); }) -
                 sum1(no, [&](Index n) { return foo(i, n) * theta(i, n) + foo(j, n) * theta(j, n); });
            d += -0.25 * (foo(i, i) + foo(j, j)) * trw + 0.5 * (foo(i, i) + foo(j, j)) * trt;
            d += 0.25 * (foo(j, j) * omega(i, i) + foo(i, i) * omega(j, j) - 2 * foo(i, j) * omega(i, j));
            d -= 0.5 * (foo(j, j) * theta(i, i) + foo(i, i) * theta(j, j) - 2 * foo(i, j) * theta(i, j));
          }
          Dvooo[at4(a, m, i, j, nv, no, no)] = d;
        }
    }
  // The vvvo diagonal from the slice sigma(d,m,n) = T2(e,d,m,n).
  for (Index e = 0; e < nv; ++e) {
    auto sg = [&](Index d, Index m, Index n) { return t2(e, d, m, n); };
    auto rho = [&](Index d, Index f) { return sum2(no, no, [&](Index m, Index n) { return sg(d, m, n) * sg(f, m, n); }); };
    auto kappa = [&](Index m, Index n) { return sum2(nv, no, [&](Index d, Index k) { return sg(d, m, k) * sg(d, n, k); }); };
    auto mu = [&](Index x, Index m, Index n) { return sum1(no, [&](Index k) { return sg(x, m, k) * sg(x, n, k); }); };
    const double frho = sum2(nv, nv, [&](Index d, Index f) { return fvv(d, f) * rho(d, f); });
    const double trr = sum1(nv, [&](Index d) { return rho(d, d); });
    const double fk = sum2(no, no, [&](Index m, Index n) { return foo(m, n) * kappa(m, n); });
    const double trk = sum1(no, [&](Index m) { return kappa(m, m); });
    for (Index i = 0; i < no; ++i) {
      auto lambda = [&](Index d, Index f) { return sum1(no, [&](Index m) { return sg(d, i, m) * sg(f, i, m); }); };
      auto nu = [&](Index m, Index n) { return sum1(nv, [&](Index d) { return sg(d, i, m) * sg(d, i, n); }); };
      auto eta = [&](Index x, Index m, Index n) { return sg(x, i, m) * sg(x, i, n); };
      const double flam = sum2(nv, nv, [&](Index d, Index f) { return fvv(d, f) * lambda(d, f); });
      const double trl = sum1(nv, [&](Index d) { return lambda(d, d); });
      const double fnu = sum2(no, no, [&](Index m, Index n) { return foo(m, n) * nu(m, n); });
      const double fik = sum1(no, [&](Index n) { return foo(i, n) * kappa(i, n); });
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double d = 0;
          if (a != b) {
            const double fa = fvv(a, a), fb = fvv(b, b);
            d = 0.25 * frho - 0.5 * flam + 0.25 * (fa + fb) * trr - 0.5 * (fa + fb) * trl;
            d += sum1(nv, [&](Index x) {
              return -0.5 * (fvv(a, x) * rho(a, x) + fvv(b, x) * rho(b, x)) + fvv(a, x) * lambda(a, x) +
                     fvv(b, x) * lambda(b, x);
            });
            d += 0.5 * fvv(a, b) * rho(a, b) - fvv(a, b) * lambda(a, b);
            d += -0.25 * (fa * rho(b, b) + fb * rho(a, a)) + 0.5 * (fa * lambda(b, b) + fb * lambda(a, a));
            d += -0.5 * fk + 0.5 * fnu;
            d += 0.5 * sum2(no, no, [&](Index m, Index n) {
              return foo(m, n) * (mu(a, m, n) + mu(b, m, n) - eta(a, m, n) - eta(b, m, n));
            });
            d += -0.25 * foo(i, i) * trk +
                 0.25 * foo(i, i) * sum1(no, [&](Index m) { return mu(a, m, m) + mu(b, m, m); }) + fik -
                 sum1(no, [&](Index n) { return foo(i, n) * (mu(a, n, i) + mu(b, n, i)); });
          }
          Dvvvo[at4(a, b, e, i, nv, nv, nv)] = d;
        }
    }
  }
}

}  // namespace qv
