// T X |0> for an ionised vector X: with (p,q,r) the cyclic orders of the
// canonical holes (i,j,k),
//   (T1 X2)(ab;ijk) = sum_(pqr) [X2(b;p,q) T1(a,r) - X2(a;p,q) T1(b,r)]
//   (T2 X1)(ab;ijk) = sum_(pqr) T2(a,b,p,q) X1(r)
// and (T2 X2)(abc;ijkl) the 18 signed products T2(e,f,p,q) X2(d;r,s) of the
// splits of the holes into two pairs and of the particles into a pair and
// one. Each independent element formed once, then scattered.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (T1 (T1 X1) =
// (T1 T1) X1 between the kernels; the full antisymmetriser over every index
// permutation; unrestricted against spin-orbital blocks).
#include "correlation/ionised/ionised_products.hpp"

#include <cstdint>

#include "correlation/ionised/level_storage.hpp"

namespace qv {

using ionised::each_canonical;
using ionised::each_canonical4;
using ionised::Level3;
using ionised::Level4;
using ionised::x2;

void sci_T1TI1(double* R2, const double* T1, const double* X1, int No, int Nv, double x) {
  const int64_t v = Nv;
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i)
      for (int a = 0; a < Nv; ++a) R2[x2(a, i, j, No, Nv)] += x * (X1[j] * T1[a + v * i] - X1[i] * T1[a + v * j]);
}

void uci_T1TI1(double* R2aa, double* R2bb, double* R2ab, double* R2ba, const double* T1a, const double* T1b,
               double x, const double* X1a, const double* X1b, int Noa, int Nob, int Nva, int Nvb) {
  sci_T1TI1(R2aa, T1a, X1a, Noa, Nva, x);
  sci_T1TI1(R2bb, T1b, X1b, Nob, Nvb, x);
  const int64_t va = Nva, vb = Nvb, oa = Noa, ob = Nob;
  for (int j = 0; j < Nob; ++j)
    for (int i = 0; i < Noa; ++i)
      for (int a = 0; a < Nva; ++a) R2ab[a + va * (i + oa * j)] += x * X1b[j] * T1a[a + va * i];
  for (int j = 0; j < Noa; ++j)
    for (int i = 0; i < Nob; ++i)
      for (int b = 0; b < Nvb; ++b) R2ba[b + vb * (i + ob * j)] += x * X1a[j] * T1b[b + vb * i];
}

void sci_T1TI2(double* R3, const double* T1, const double* X2, int No, int Nv, double x) {
  const Level3 L{No, Nv};
  const int64_t v = Nv;
  auto X = [&](int a, int p, int q) { return X2[x2(a, p, q, No, Nv)]; };
  each_canonical(R3, L, No, Nv, [&](double r, int a, int b, int i, int j, int k) {
    const int h[3][3] = {{i, j, k}, {j, k, i}, {k, i, j}};
    double s = 0.0;
    for (const auto& c : h) s += X(b, c[0], c[1]) * T1[a + v * c[2]] - X(a, c[0], c[1]) * T1[b + v * c[2]];
    return r + x * s;
  });
}

void sci_TI1T2(double* R3, const double* X1, const double* T2, int No, int Nv, double x) {
  const Level3 L{No, Nv};
  const int64_t o = No, v = Nv;
  each_canonical(R3, L, No, Nv, [&](double r, int a, int b, int i, int j, int k) {
    const int h[3][3] = {{i, j, k}, {j, k, i}, {k, i, j}};
    double s = 0.0;
    for (const auto& c : h) s += T2[a + v * (b + v * (c[0] + o * c[1]))] * X1[c[2]];
    return r + x * s;
  });
}

void sci_T2TI2(double* R4, const double* T2, const double* X2, int No, int Nv, double x) {
  const Level4 L{No, Nv};
  const int64_t o = No, v = Nv;
  auto T = [&](int e, int f, int p, int q) { return T2[e + v * (f + v * (p + o * q))]; };
  auto X = [&](int d, int r, int s) { return X2[x2(d, r, s, No, Nv)]; };
  // Hole splits: T2 pair, X2 pair, sign; particle splits likewise.
  constexpr int kHoles[6][5] = {{0, 1, 2, 3, 1},  {0, 2, 1, 3, -1}, {0, 3, 1, 2, 1},
                                {1, 2, 0, 3, 1},  {1, 3, 0, 2, -1}, {2, 3, 0, 1, 1}};
  constexpr int kParticles[3][4] = {{0, 1, 2, 1}, {0, 2, 1, -1}, {1, 2, 0, 1}};
  // each_canonical4 forms only the distinct elements (forming and
  // scattering every element with a repeated index took 94 % of the
  // explicit CCSD(I) of water over seven levels).
  each_canonical4(R4, L, No, Nv, [&](double r, int a, int b, int c, int i, int j, int k, int l) {
    const int P[3] = {a, b, c}, H[4] = {i, j, k, l};
    double s = 0.0;
    for (const auto& hs : kHoles)
      for (const auto& ps : kParticles)
        s += hs[4] * ps[3] * T(P[ps[0]], P[ps[1]], H[hs[0]], H[hs[1]]) * X(P[ps[2]], H[hs[2]], H[hs[3]]);
    return r + x * s;
  });
}

}  // namespace qv
