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
// the same terms, all but HI4T2's in another order.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (with the lower
// blocks, the determinant Hamiltonian of the cation of four electrons; the
// _packed twins against them over random vectors).
#include "correlation/ionised/ionised_quadruples.hpp"

#include <cstdint>

#include "correlation/ionised/level_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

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

}  // namespace

void sci_HI4T2(double* R4, const double* X2, const double* Rvvoo, int No, int Nv) {
  hi4t2(R4, false, X2, Rvvoo, No, Nv);
}

void sci_HI2T4(double* R2, const double* X4, const double* Rvvoo, int No, int Nv) {
  const Level4 L{No, Nv};
  const int64_t o = No, v = Nv;
  for (int j = 0; j < No; ++j)
    for (int i = 0; i <= j; ++i)
      for (int a = 0; a < Nv; ++a) {
        double s = 0.0;
        for (int l = 0; l < No; ++l)
          for (int k = 0; k < No; ++k)
            for (int c = 0; c < Nv; ++c)
              for (int b = 0; b < Nv; ++b) s += X4[L.at(a, b, c, i, j, k, l)] * Rvvoo[b + v * (c + v * (k + o * l))];
        double& r = R2[x2(a, i, j, No, Nv)];
        r += 0.25 * s;
        if (i == j)
          r = 0.0;
        else
          R2[x2(a, j, i, No, Nv)] = -r;
      }
}

void sci_HI4T3(double* R4, const double* X3, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
               int Nv) {
  hi4t3(R4, false, X3, Fvo, Rvooo, Rvvvo, No, Nv);
}

void sci_HI3T4(double* R3, const double* X4, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
               int Nv) {
  const Level3 L3{No, Nv};
  const Level4 L{No, Nv};
  const int64_t o = No, v = Nv;
  each_canonical(R3, L3, No, Nv, [&](double x, int a, int b, int i, int j, int k) {
    double f = 0.0;
    for (int l = 0; l < No; ++l)
      for (int d = 0; d < Nv; ++d) f += Fvo[d + v * l] * X4[L.at(a, b, d, i, j, k, l)];
    x += -f;
    double s1 = 0.0, s2 = 0.0;
    for (int l = 0; l < No; ++l)
      for (int d = 0; d < Nv; ++d)
        for (int e = 0; e < Nv; ++e)
          s1 += Rvvvo[e + v * (d + v * (a + v * l))] * X4[L.at(e, b, d, i, j, k, l)] +
                Rvvvo[e + v * (d + v * (b + v * l))] * X4[L.at(a, e, d, i, j, k, l)];
    for (int m = 0; m < No; ++m)
      for (int l = 0; l < No; ++l)
        for (int d = 0; d < Nv; ++d)
          s2 += Rvooo[d + v * (i + o * (l + o * m))] * X4[L.at(a, b, d, m, j, k, l)] +
                Rvooo[d + v * (j + o * (l + o * m))] * X4[L.at(a, b, d, i, m, k, l)] +
                Rvooo[d + v * (k + o * (l + o * m))] * X4[L.at(a, b, d, i, j, m, l)];
    const double s = -s1 + s2;
    return x + s / 2.0;
  });
}

void sci_HI4T4(double* R4, const double* X4, const double* Foo, const double* Fvv, const double* Roooo,
               const double* Rvovo, const double* Rvvvv, int No, int Nv) {
  const Level4 L{No, Nv};
  const int64_t o = No, v = Nv;
  auto X = [&](const int* P, const int* H) { return X4[L.at(P[0], P[1], P[2], H[0], H[1], H[2], H[3])]; };
  constexpr int kPairs3[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  constexpr int kPairs4[6][2] = {{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}};
  each_canonical4(R4, L, No, Nv, [&](double x, int a, int b, int c, int i, int j, int k, int l) {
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

void sci_HI4T2_packed(double* P4, const double* X2, const double* Rvvoo, int No, int Nv) {
  hi4t2(P4, true, X2, Rvvoo, No, Nv);
}

// Over contiguous runs: the Rvvvo terms along the first particle of the
// 3h2p block stored whole, the Rvooo terms along its first hole (a copy with
// that hole fastest), each against its integrals laid out the same way; the
// sums run in another order than sci_HI4T3's (element by element, its terms
// took a third of CO2's CISDTQ(I) once the others were dot products).
void sci_HI4T3_packed(double* P4, const double* X3, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
                      int Nv) {
  const Level3 L3{No, Nv};
  const int64_t o = No, v = Nv, vv = v * v, N3 = vv * o * o * o;
  // M(m; b,c, y,z) = X3(b,c,m,y,z); A(d; q,r,w) = Rvvvo(q,r,d,w); B(m; p,w,x) = Rvooo(p,m,w,x).
  double* M = arena_alloc<double>(N3 + vv * v * o + o * v * o * o);
  double *A = M + N3, *B = A + vv * v * o;
  for (int z = 0; z < No; ++z)
    for (int y = 0; y < No; ++y)
      for (int m = 0; m < No; ++m)
        for (int c = 0; c < Nv; ++c)
          for (int b = 0; b < Nv; ++b) M[m + o * (b + v * (c + v * (y + o * z)))] = X3[L3.at(b, c, m, y, z)];
  for (int w = 0; w < No; ++w)
    for (int d = 0; d < Nv; ++d)
      for (int r = 0; r < Nv; ++r)
        for (int q = 0; q < Nv; ++q) A[d + v * (q + v * (r + v * w))] = Rvvvo[q + v * (r + v * (d + v * w))];
  for (int x = 0; x < No; ++x)
    for (int w = 0; w < No; ++w)
      for (int m = 0; m < No; ++m)
        for (int p = 0; p < Nv; ++p) B[m + o * (p + v * (w + o * x))] = Rvooo[p + v * (m + o * (w + o * x))];
  each_packed4(P4, No, Nv, [&](double x, int a, int b, int c, int i, int j, int k, int l) {
    const int P[3] = {a, b, c}, H[4] = {i, j, k, l};
    double s = 0.0;
    for (const auto& q : kCyclic) {
      const int p = P[q[0]], qq = P[q[1]], r = P[q[2]];
      for (const auto& h : kOneThree) {
        const int w = H[h[0]], hx = H[h[1]], y = H[h[2]], z = H[h[3]];
        const double* Xd = X3 + L3.at(0, p, hx, y, z);
        const double* Ad = A + v * (qq + v * (r + v * w));
        double t = Fvo[p + v * w] * X3[L3.at(qq, r, hx, y, z)];
        for (int d = 0; d < Nv; ++d) t -= Ad[d] * Xd[d];
        s += t;
      }
      for (const auto& h : kTwoTwo) {
        const int w = H[h[0]], hx = H[h[1]], y = H[h[2]], z = H[h[3]];
        const double* Mm = M + o * (qq + v * (r + v * (y + o * z)));
        const double* Bm = B + o * (p + v * (w + o * hx));
        double t = 0.0;
        for (int m = 0; m < No; ++m) t += Bm[m] * Mm[m];
        s -= t;
      }
    }
    return x + s;
  });
  arena_free(M);
}

namespace {

int64_t choose2(int64_t n) { return n * (n - 1) / 2; }
int64_t choose3(int64_t n) { return n * (n - 1) * (n - 2) / 6; }
int64_t choose4(int64_t n) { return n * (n - 1) * (n - 2) * (n - 3) / 24; }
int64_t pair_rank(int q, int r) { return q + choose2(r); }
int64_t triple_rank(int j, int k, int l) { return j + choose2(k) + choose3(l); }

// Three blocks of a packed 4h3p vector that free one or two indices, each
// element read once from the packed ones (zero where an index repeats), so
// that a term of a kernel is a dot product over contiguous runs:
//   Y(d,e; r; H)   = X(d,e,r; H)     at d + Nv e + Nv^2 (r + Nv h), h the rank of canonical H
//   Z(d,m; q<r; T) = X(d,q,r; m,T)   at d + Nv m + Nv No (pair + C(Nv,2) t), T a canonical triple
//   Q(m,n; P; s<t) = X(P; m,n,s,t)   at m + No n + No^2 (p + C(Nv,3) pair), P canonical
// in one arena block (Y first; arena_free(Y) drops them).
struct Freed4 {
  double *Y, *Z, *Q;
};

Freed4 freed4(const double* P4, const Packed4& X, int No, int Nv) {
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, vo = v * o;
  const int64_t nv2 = choose2(v), nv3 = choose3(v), no2 = choose2(o), no3 = choose3(o), no4 = choose4(o);
  const int64_t nY = vv * v * no4, nZ = vo * nv2 * no3, nQ = oo * nv3 * no2;
  double* w = arena_alloc<double>(nY + nZ + nQ);
  const Freed4 F{w, w + nY, w + nY + nZ};
  for (int l = 0, h = 0; l < No; ++l)
    for (int k = 0; k < l; ++k)
      for (int j = 0; j < k; ++j)
        for (int i = 0; i < j; ++i, ++h)
          for (int r = 0; r < Nv; ++r)
            for (int e = 0; e < Nv; ++e)
              for (int d = 0; d < Nv; ++d) F.Y[d + v * e + vv * (r + v * h)] = X(P4, d, e, r, i, j, k, l);
  for (int l = 0, t = 0; l < No; ++l)
    for (int k = 0; k < l; ++k)
      for (int j = 0; j < k; ++j, ++t)
        for (int r = 0, q2 = 0; r < Nv; ++r)
          for (int q = 0; q < r; ++q, ++q2)
            for (int m = 0; m < No; ++m)
              for (int d = 0; d < Nv; ++d) F.Z[d + v * m + vo * (q2 + nv2 * t)] = X(P4, d, q, r, m, j, k, l);
  for (int t = 0, h2 = 0; t < No; ++t)
    for (int s = 0; s < t; ++s, ++h2)
      for (int c = 0, p3 = 0; c < Nv; ++c)
        for (int b = 0; b < c; ++b)
          for (int a = 0; a < b; ++a, ++p3)
            for (int n = 0; n < No; ++n)
              for (int m = 0; m < No; ++m) F.Q[m + o * n + oo * (p3 + nv3 * h2)] = X(P4, a, b, c, m, n, s, t);
  return F;
}

}  // namespace

// Over the packed vector, as sci_HI4T4_packed, each term a dot product with
// a block of Freed4 (an index moved through t others signs it by (-1)^t):
//   Fvo:   X(a,b,d; i,j,k,l) = -Z(d,l; a<b; ijk)
//   Rvvvo: X(e,b,d; ijkl) = -X(e,d,b; ijkl), X(a,e,d; ijkl) = X(e,d,a; ijkl), Y at the holes sorted
//   Rvooo: X(a,b,d; m,j,k,l) = X(a,b,d; m,l,j,k), the particles sorted, Q
// (element by element, its terms took a third of CO2's CISDTQ(I)).
void sci_HI3T4_packed(double* R3, const double* P4, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
                      int Nv) {
  const Level3 L3{No, Nv};
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, vo = v * o, nv2 = choose2(v), nv3 = choose3(v);
  const Packed4 X(No, Nv);
  const Freed4 F = freed4(P4, X, No, Nv);
  // T(m,l; d,i) = Rvooo(d,i,l,m), (m,l) fastest.
  double* T = arena_alloc<double>(oo * vo);
  for (int m = 0; m < No; ++m)
    for (int l = 0; l < No; ++l)
      for (int i = 0; i < No; ++i)
        for (int d = 0; d < Nv; ++d) T[m + o * l + oo * (d + v * i)] = Rvooo[d + v * (i + o * (l + o * m))];
  each_canonical(R3, L3, No, Nv, [&](double x, int a, int b, int i, int j, int k) {
    x += dot(Fvo, F.Z + vo * (pair_rank(a, b) + nv2 * triple_rank(i, j, k)), vo);
    double s1 = 0.0, s2 = 0.0;
    for (int l = 0; l < No; ++l) {
      const int sign = X.hole_sign(i, j, k, l);
      if (sign == 0) continue;
      const int64_t h = X.hole_rank(i, j, k, l);
      const double f = dot(Rvvvo + vv * (b + v * l), F.Y + vv * (a + v * h), vv) -
                       dot(Rvvvo + vv * (a + v * l), F.Y + vv * (b + v * h), vv);
      s1 += sign > 0 ? f : -f;
    }
    for (int d = 0; d < Nv; ++d) {
      if (d == a || d == b) continue;
      int q[3] = {d, a, b};
      if (d > a) std::swap(q[0], q[1]);
      if (d > b) std::swap(q[1], q[2]);
      const int64_t p = q[0] + choose2(q[1]) + choose3(q[2]);
      const double* Qp = F.Q + oo * p;
      const double f = dot(T + oo * (d + v * i), Qp + oo * nv3 * pair_rank(j, k), oo) -
                       dot(T + oo * (d + v * j), Qp + oo * nv3 * pair_rank(i, k), oo) +
                       dot(T + oo * (d + v * k), Qp + oo * nv3 * pair_rank(i, j), oo);
      s2 += d > a && d < b ? -f : f;
    }
    return x + (-s1 + s2) / 2.0;
  });
  arena_free(T);
  arena_free(F.Y);
}

// Over the packed vector: X(a,b,c; i,j,k,l) = X(b,c,a; ijkl), Y at the holes
// sorted, a dot product over (b,c) for each pair (k,l).
void sci_HI2T4_packed(double* R2, const double* P4, const double* Rvvoo, int No, int Nv) {
  const int64_t o = No, v = Nv, vv = v * v;
  const Packed4 X(No, Nv);
  const Freed4 F = freed4(P4, X, No, Nv);
  for (int j = 0; j < No; ++j)
    for (int i = 0; i <= j; ++i)
      for (int a = 0; a < Nv; ++a) {
        double s = 0.0;
        for (int l = 0; l < No && i < j; ++l)
          for (int k = 0; k < No; ++k) {
            const int sign = X.hole_sign(i, j, k, l);
            if (sign == 0) continue;
            const double f = dot(Rvvoo + vv * (k + o * l), F.Y + vv * (a + v * X.hole_rank(i, j, k, l)), vv);
            s += sign > 0 ? f : -f;
          }
        double& r = R2[x2(a, i, j, No, Nv)];
        r += 0.25 * s;
        if (i == j)
          r = 0.0;
        else
          R2[x2(a, j, i, No, Nv)] = -r;
      }
  arena_free(F.Y);
}

// Over the packed vector the terms of an element are dot products with
// three blocks of the vector that free one or two indices (each made from
// the packed elements once per call, zero where an index repeats):
//   Y(d,e; r; H)    = X(d,e,r; H)        H canonical       (Fvv, Rvvvv)
//   Z(d,m; q<r; T)  = X(d,q,r; m,T)      T a canonical triple (Rvovo)
//   Q(m,n; P; s<t)  = X(P; m,n,s,t)      P canonical       (Foo, Roooo)
// An index moved to the front from place t of the canonical order signs the
// term by (-1)^t, a pair from places x < y by (-1)^(x+y-1). The sums run in
// another order than sci_HI4T4's (to rounding the same; element by element
// over the images, this kernel took 80 % of CO2's CISDTQ(I)).
void sci_HI4T4_packed(double* P4, const double* Q4, const double* Foo, const double* Fvv, const double* Roooo,
                      const double* Rvovo, const double* Rvvvv, int No, int Nv) {
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, vo = v * o, nv2 = choose2(v), nv3 = choose3(v);
  const Freed4 F = freed4(Q4, Packed4(No, Nv), No, Nv);
  const double *Y = F.Y, *Z = F.Z, *Q = F.Q;
  double* W = arena_alloc<double>(vo * vo);
  // W(d,m; a,i) = Rvovo(d,i,a,m), (d,m) fastest.
  for (int m = 0; m < No; ++m)
    for (int a = 0; a < Nv; ++a)
      for (int i = 0; i < No; ++i)
        for (int d = 0; d < Nv; ++d) W[d + v * m + vo * (a + v * i)] = Rvovo[d + v * (i + o * (a + v * m))];
  auto pair = pair_rank;
  auto triple = triple_rank;
  constexpr int kRest3[3][2] = {{1, 2}, {0, 2}, {0, 1}};
  constexpr int kRest4[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
  constexpr int kPairs3[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};
  constexpr int kPairs4[6][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}, {1, 2, 0, 3}, {0, 3, 1, 2}, {1, 3, 0, 2}, {2, 3, 0, 1}};
  each_packed4(P4, No, Nv, [&](double x, int a, int b, int c, int i, int j, int k, int l) {
    const int P[3] = {a, b, c}, H[4] = {i, j, k, l};
    const int64_t hr = i + choose2(j) + choose3(k) + choose4(l), pr = a + choose2(b) + choose3(c);
    double s1 = 0.0, t1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;
    for (int t = 0; t < 3; ++t) {
      const int q = P[kRest3[t][0]], r = P[kRest3[t][1]];
      const double f = dot(Fvv + v * P[t], Y + v * q + vv * (r + v * hr), v);
      s1 += t == 1 ? -f : f;
    }
    for (int t = 0; t < 4; ++t) {
      const int* rest = kRest4[t];
      const double f = dot(Foo + o * H[t], Q + o * H[rest[0]] + oo * (pr + nv3 * pair(H[rest[1]], H[rest[2]])), o);
      t1 += t % 2 == 1 ? -f : f;
    }
    for (const auto& pq : kPairs3) {
      const double f = dot(Rvvvv + vv * (P[pq[0]] + v * P[pq[1]]), Y + vv * (P[pq[2]] + v * hr), vv);
      s2 += (pq[0] + pq[1]) % 2 == 0 ? -f : f;
    }
    for (int p = 0; p < 3; ++p)
      for (int h = 0; h < 4; ++h) {
        const int* rest = kRest4[h];
        const int64_t z = pair(P[kRest3[p][0]], P[kRest3[p][1]]) + nv2 * triple(H[rest[0]], H[rest[1]], H[rest[2]]);
        const double f = dot(W + vo * (P[p] + v * H[h]), Z + vo * z, vo);
        s3 += (p + h) % 2 == 1 ? -f : f;
      }
    for (const auto& hp : kPairs4) {
      const double f = dot(Roooo + oo * (H[hp[0]] + o * H[hp[1]]), Q + oo * (pr + nv3 * pair(H[hp[2]], H[hp[3]])), oo);
      s4 += (hp[0] + hp[1]) % 2 == 0 ? -f : f;
    }
    return x + (s1 - t1) + s2 / 2.0 - s3 + s4 / 2.0;
  });
  arena_free(W);
  arena_free(F.Y);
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
