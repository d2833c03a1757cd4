// The ionised-state blocks that reach the 4h3p level, the Hamiltonian
// measured from the reference determinant:
//   <abc;ijkl|H|e;mn>     : Rvvoo over the three cyclic particle orders and
//                           the six splittings of the holes two and two (HI4T2, HI2T4)
//   <abc;ijkl|H|de;mnp>   : Fvo, Rvvvo and Rvooo (HI4T3, HI3T4)
//   <abc;ijkl|H|def;mnpq> : Fvv, Foo, Rvvvv, Rvovo and Roooo (HI4T4)
// Each independent 4h3p element is formed once and scattered to its 144
// signed images; the splittings are even permutations of the output indices,
// so each term carries a plain sign. The _packed twins hold the 4h3p
// vector and accumulator as their distinct elements alone (1/144 of the
// block: CO2's 4h3p block stored whole is 268 MB, packed 0.8 MB) and sum
// the same terms in the same order.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (with the lower
// blocks, the determinant Hamiltonian of the cation of four electrons; the
// _packed twins equal to the bit over random vectors).
#include "correlation/ionised/ionised_quadruples.hpp"

#include <cstdint>

#include "correlation/ionised/level_storage.hpp"

namespace qv {

using ionised::each_canonical;
using ionised::each_canonical4;
using ionised::each_distinct4;
using ionised::each_packed4;
using ionised::Level3;
using ionised::Level4;
using ionised::Packed4;
using ionised::scatter4;
using ionised::x2;

namespace {

// The cyclic orders (p; q,r) of three particles, the splittings (w,x; y,z)
// of four holes two and two, and (w; x,y,z) one and three, as places.
constexpr int kCyclic[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
constexpr int kTwoTwo[6][4] = {{0, 1, 2, 3}, {2, 3, 0, 1}, {1, 3, 2, 0}, {0, 3, 1, 2}, {1, 2, 0, 3}, {2, 0, 1, 3}};
constexpr int kOneThree[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 0, 1, 3}, {3, 1, 0, 2}};

// Reads of the 4h3p vector: stored whole (every image) or packed (each
// distinct element once, Packed4); both give the same value at any index
// order, so a kernel sums the same terms in the same order over either.
struct Whole4 {
  const double* X;
  Level4 L;
  double operator()(int a, int b, int c, int i, int j, int k, int l) const { return X[L.at(a, b, c, i, j, k, l)]; }
};

struct Packed4Read {
  const double* X;
  const Packed4& P;
  double operator()(int a, int b, int c, int i, int j, int k, int l) const { return P(X, a, b, c, i, j, k, l); }
};

// A 4h3p accumulator at every distinct element: stored whole
// (each_canonical4) or packed (each_packed4).
template <class F>
void accumulate4(double* R4, bool packed, int No, int Nv, F f) {
  if (packed)
    each_packed4(R4, No, Nv, f);
  else
    each_canonical4(R4, Level4{No, Nv}, No, Nv, f);
}

void hi4t2(double* R4, bool packed, const double* X2, const double* Rvvoo, int No, int Nv) {
  const int64_t o = No, v = Nv;
  auto R = [&](int a, int b, int i, int j) { return Rvvoo[a + v * (b + v * (i + o * j))]; };
  accumulate4(R4, packed, No, Nv, [&](double x, int a, int b, int c, int i, int j, int k, int l) {
    const int P[3] = {a, b, c}, H[4] = {i, j, k, l};
    for (const auto& q : kCyclic)
      for (const auto& h : kTwoTwo)
        x += X2[x2(P[q[0]], H[h[0]], H[h[1]], No, Nv)] * R(P[q[1]], P[q[2]], H[h[2]], H[h[3]]);
    return x;
  });
}

template <class X4>
void hi2t4(double* R2, const X4& X, const double* Rvvoo, int No, int Nv) {
  const int64_t o = No, v = Nv;
  for (int j = 0; j < No; ++j)
    for (int i = 0; i <= j; ++i)
      for (int a = 0; a < Nv; ++a) {
        double s = 0.0;
        for (int l = 0; l < No; ++l)
          for (int k = 0; k < No; ++k)
            for (int c = 0; c < Nv; ++c)
              for (int b = 0; b < Nv; ++b) s += X(a, b, c, i, j, k, l) * Rvvoo[b + v * (c + v * (k + o * l))];
        double& r = R2[x2(a, i, j, No, Nv)];
        r += 0.25 * s;
        if (i == j)
          r = 0.0;
        else
          R2[x2(a, j, i, No, Nv)] = -r;
      }
}

void hi4t3(double* R4, bool packed, const double* X3, const double* Fvo, const double* Rvooo, const double* Rvvvo,
           int No, int Nv) {
  const Level3 L3{No, Nv};
  const int64_t o = No, v = Nv;
  accumulate4(R4, packed, No, Nv, [&](double x, int a, int b, int c, int i, int j, int k, int l) {
    const int P[3] = {a, b, c}, H[4] = {i, j, k, l};
    double s = 0.0;
    for (const auto& q : kCyclic) {
      const int p = P[q[0]], qq = P[q[1]], r = P[q[2]];
      for (const auto& h : kOneThree) {
        const int w = H[h[0]], hx = H[h[1]], y = H[h[2]], z = H[h[3]];
        s += Fvo[p + v * w] * X3[L3.at(qq, r, hx, y, z)];
      }
      for (int d = 0; d < Nv; ++d)
        for (const auto& h : kOneThree) {
          const int w = H[h[0]], hx = H[h[1]], y = H[h[2]], z = H[h[3]];
          s -= Rvvvo[qq + v * (r + v * (d + v * w))] * X3[L3.at(d, p, hx, y, z)];
        }
      for (int m = 0; m < No; ++m)
        for (const auto& h : kTwoTwo) {
          const int w = H[h[0]], hx = H[h[1]], y = H[h[2]], z = H[h[3]];
          s -= Rvooo[p + v * (m + o * (w + o * hx))] * X3[L3.at(qq, r, m, y, z)];
        }
    }
    return x + s;
  });
}

template <class X4>
void hi3t4(double* R3, const X4& X, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No, int Nv) {
  const Level3 L3{No, Nv};
  const int64_t o = No, v = Nv;
  each_canonical(R3, L3, No, Nv, [&](double x, int a, int b, int i, int j, int k) {
    double f = 0.0;
    for (int l = 0; l < No; ++l)
      for (int d = 0; d < Nv; ++d) f += Fvo[d + v * l] * X(a, b, d, i, j, k, l);
    x += -f;
    double s1 = 0.0, s2 = 0.0;
    for (int l = 0; l < No; ++l)
      for (int d = 0; d < Nv; ++d)
        for (int e = 0; e < Nv; ++e)
          s1 += Rvvvo[e + v * (d + v * (a + v * l))] * X(e, b, d, i, j, k, l) +
                Rvvvo[e + v * (d + v * (b + v * l))] * X(a, e, d, i, j, k, l);
    for (int m = 0; m < No; ++m)
      for (int l = 0; l < No; ++l)
        for (int d = 0; d < Nv; ++d)
          s2 += Rvooo[d + v * (i + o * (l + o * m))] * X(a, b, d, m, j, k, l) +
                Rvooo[d + v * (j + o * (l + o * m))] * X(a, b, d, i, m, k, l) +
                Rvooo[d + v * (k + o * (l + o * m))] * X(a, b, d, i, j, m, l);
    const double s = -s1 + s2;
    return x + s / 2.0;
  });
}

template <class X4>
void hi4t4(double* R4, bool packed, const X4& X4r, const double* Foo, const double* Fvv, const double* Roooo,
           const double* Rvovo, const double* Rvvvv, int No, int Nv) {
  const int64_t o = No, v = Nv;
  auto X = [&](const int* P, const int* H) { return X4r(P[0], P[1], P[2], H[0], H[1], H[2], H[3]); };
  constexpr int kPairs3[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  constexpr int kPairs4[6][2] = {{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}};
  accumulate4(R4, packed, No, Nv, [&](double x, int a, int b, int c, int i, int j, int k, int l) {
    const int P0[3] = {a, b, c}, H0[4] = {i, j, k, l};
    int P[3], H[4];
    auto reset = [&] {
      for (int t = 0; t < 3; ++t) P[t] = P0[t];
      for (int t = 0; t < 4; ++t) H[t] = H0[t];
    };
    double s1 = 0.0, t1 = 0.0;
    reset();
    for (int t = 0; t < 3; ++t) {
      for (int d = 0; d < Nv; ++d) {
        P[t] = d;
        s1 += Fvv[d + v * P0[t]] * X(P, H);
      }
      P[t] = P0[t];
    }
    for (int t = 0; t < 4; ++t) {
      for (int m = 0; m < No; ++m) {
        H[t] = m;
        t1 += Foo[m + o * H0[t]] * X(P, H);
      }
      H[t] = H0[t];
    }
    x += s1 - t1;
    double s2 = 0.0;
    for (const auto& pr : kPairs3)
      for (int e = 0; e < Nv; ++e)
        for (int d = 0; d < Nv; ++d) {
          P[pr[0]] = d;
          P[pr[1]] = e;
          s2 += Rvvvv[d + v * (e + v * (P0[pr[0]] + v * P0[pr[1]]))] * X(P, H);
          P[pr[0]] = P0[pr[0]];
          P[pr[1]] = P0[pr[1]];
        }
    x += s2 / 2.0;
    double s3 = 0.0;
    for (int p = 0; p < 3; ++p)
      for (int h = 0; h < 4; ++h)
        for (int m = 0; m < No; ++m)
          for (int d = 0; d < Nv; ++d) {
            P[p] = d;
            H[h] = m;
            s3 += Rvovo[d + v * (H0[h] + o * (P0[p] + v * m))] * X(P, H);
            P[p] = P0[p];
            H[h] = H0[h];
          }
    x += -s3;
    double s4 = 0.0;
    for (const auto& pr : kPairs4)
      for (int n = 0; n < No; ++n)
        for (int m = 0; m < No; ++m) {
          H[pr[0]] = m;
          H[pr[1]] = n;
          s4 += Roooo[m + o * (n + o * (H0[pr[0]] + o * H0[pr[1]]))] * X(P, H);
          H[pr[0]] = H0[pr[0]];
          H[pr[1]] = H0[pr[1]];
        }
    return x + s4 / 2.0;
  });
}

}  // namespace

void sci_HI4T2(double* R4, const double* X2, const double* Rvvoo, int No, int Nv) {
  hi4t2(R4, false, X2, Rvvoo, No, Nv);
}

void sci_HI2T4(double* R2, const double* X4, const double* Rvvoo, int No, int Nv) {
  hi2t4(R2, Whole4{X4, Level4{No, Nv}}, Rvvoo, No, Nv);
}

void sci_HI4T3(double* R4, const double* X3, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
               int Nv) {
  hi4t3(R4, false, X3, Fvo, Rvooo, Rvvvo, No, Nv);
}

void sci_HI3T4(double* R3, const double* X4, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
               int Nv) {
  hi3t4(R3, Whole4{X4, Level4{No, Nv}}, Fvo, Rvooo, Rvvvo, No, Nv);
}

void sci_HI4T4(double* R4, const double* X4, const double* Foo, const double* Fvv, const double* Roooo,
               const double* Rvovo, const double* Rvvvv, int No, int Nv) {
  hi4t4(R4, false, Whole4{X4, Level4{No, Nv}}, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
}

void sci_HI4T2_packed(double* P4, const double* X2, const double* Rvvoo, int No, int Nv) {
  hi4t2(P4, true, X2, Rvvoo, No, Nv);
}

void sci_HI2T4_packed(double* R2, const double* P4, const double* Rvvoo, int No, int Nv) {
  const Packed4 Q(No, Nv);
  hi2t4(R2, Packed4Read{P4, Q}, Rvvoo, No, Nv);
}

void sci_HI4T3_packed(double* P4, const double* X3, const double* Fvo, const double* Rvooo, const double* Rvvvo,
                      int No, int Nv) {
  hi4t3(P4, true, X3, Fvo, Rvooo, Rvvvo, No, Nv);
}

void sci_HI3T4_packed(double* R3, const double* P4, const double* Fvo, const double* Rvooo, const double* Rvvvo,
                      int No, int Nv) {
  const Packed4 Q(No, Nv);
  hi3t4(R3, Packed4Read{P4, Q}, Fvo, Rvooo, Rvvvo, No, Nv);
}

void sci_HI4T4_packed(double* P4, const double* Q4, const double* Foo, const double* Fvv, const double* Roooo,
                      const double* Rvovo, const double* Rvvvv, int No, int Nv) {
  const Packed4 Q(No, Nv);
  hi4t4(P4, true, Packed4Read{Q4, Q}, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
}

void sci_TI4(double* X4, const double* R4, const double* Foo, const double* Fvv, int No, int Nv, double shift) {
  const Level4 L{No, Nv};
  const int64_t o = No, v = Nv;
  each_canonical4(X4, L, No, Nv, [&](double x, int a, int b, int c, int i, int j, int k, int l) {
    double D = Foo[l + o * l] + ((Foo[i + o * i] + Foo[j + o * j]) + Foo[k + o * k]);
    D -= Fvv[a + v * a];
    D -= Fvv[b + v * b];
    D -= Fvv[c + v * c];
    D += shift;
    return x + R4[L.at(a, b, c, i, j, k, l)] / D;
  });
}

int64_t sci_sizeI4(int No, int Nv) {
  const int64_t o = No, v = Nv;
  return v * (v - 1) * (v - 2) / 6 * (o * (o - 1) * (o - 2) * (o - 3) / 24);
}

void sci_packI4(double* P4, const double* X4, int No, int Nv) {
  const Level4 L{No, Nv};
  int64_t at = 0;
  each_distinct4(No, Nv, [&](int a, int b, int c, int i, int j, int k, int l) {
    P4[at++] = X4[L.at(a, b, c, i, j, k, l)];
  });
}

void sci_unpackI4(double* X4, const double* P4, int No, int Nv) {
  const Level4 L{No, Nv};
  int64_t at = 0;
  each_distinct4(No, Nv, [&](int a, int b, int c, int i, int j, int k, int l) {
    scatter4(X4, L, a, b, c, i, j, k, l, P4[at++]);
  });
}

}  // namespace qv
