// The ionised-state blocks that reach the 4h3p level, the Hamiltonian
// measured from the reference determinant:
//   <abc;ijkl|H|e;mn>     : Rvvoo over the three cyclic particle orders and
//                           the six splittings of the holes two and two (HI4T2, HI2T4)
//   <abc;ijkl|H|de;mnp>   : Fvo, Rvvvo and Rvooo (HI4T3, HI3T4)
//   <abc;ijkl|H|def;mnpq> : Fvv, Foo, Rvvvv, Rvovo and Roooo (HI4T4)
// Each independent 4h3p element is formed once; over the block stored whole
// it is scattered to its 144 signed images. The splittings are even
// permutations of the output indices, so each term carries a plain sign.
// The _packed kernels hold the 4h3p vector and accumulator as their
// distinct elements alone (1/144 of the block: CO2's 4h3p block stored
// whole is 268 MB, packed 0.8 MB).
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (the packed
// kernels against element-by-element sums over the block stored whole,
// over random vectors; those, with the lower blocks, are the determinant
// Hamiltonian of the cation of five electrons).
#include "correlation/ionised/ionised_quadruples.hpp"

#include <algorithm>
#include <cstdint>

#include "correlation/ionised/dot_block.hpp"
#include "correlation/ionised/level_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

using ionised::each_canonical;
using ionised::each_canonical4;
using ionised::each_distinct4;
using ionised::each_packed4;
using ionised::kPerm3;
using ionised::Level3;
using ionised::Level4;
using ionised::Packed4;
using ionised::Permutation4;
using ionised::scatter4;
using ionised::x2;

namespace {

int64_t choose2(int64_t n) { return n * (n - 1) / 2; }
int64_t choose3(int64_t n) { return n * (n - 1) * (n - 2) / 6; }
int64_t choose4(int64_t n) { return n * (n - 1) * (n - 2) * (n - 3) / 24; }
int64_t pair_rank(int q, int r) { return q + choose2(r); }
int64_t triple_rank(int j, int k, int l) { return j + choose2(k) + choose3(l); }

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

void sci_HI4T2_packed(double* P4, const double* X2, const double* Rvvoo, int No, int Nv) {
  hi4t2(P4, true, X2, Rvvoo, No, Nv);
}

// Over contiguous runs: the Rvvvo terms along the first particle of the
// 3h2p block stored whole, the Rvooo terms along its first hole (a copy with
// that hole fastest), each against its integrals laid out the same way; the
// sums run in another order than element by element over the images (so
// its terms took a third of CO2's CISDTQ(I) once the others were dot
// products). For each canonical hole set H, every term its elements take
// is formed first as a block over the particles, in the order of the loops
// it replaces (running_block_packed: an element's own loop, one running
// sum), then each element adds its terms in their order. The blocks hold
// every particle pair and index, three to four times the terms taken: they
// pay from kBlocksFrom particle sets (CO2's 56: 37 -> 19 ms a sigma
// vector); the NO doublet's 10 took twice as long as element by element.
//   E1(q,r; p) = Fvo(p,w) X3(q,r; x,y,z) - sum_d A(d; q,r,w) X3(d,p; x,y,z)  (w; x,y,z) of H
//   E2(p; q,r) = sum_m B(m; p,w,x) M(m; q,r,y,z)                             (w,x; y,z) of H
constexpr int64_t kBlocksFrom = 35;

void sci_HI4T3_packed(double* P4, const double* X3, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
                      int Nv) {
  const int64_t o = No, v = Nv, vv = v * v, N3 = vv * o * o * o, nv3 = choose3(v);
  const int64_t nA = dot_rows_doubles(vv, v), nB = dot_rows_doubles(v, o);
  // M(m; b,c, y,z) = X3(b,c,m,y,z); A(d; q,r,w) = Rvvvo(q,r,d,w); B(m; p,w,x) = Rvooo(p,m,w,x); their
  // rows packed (A for each w, B for each (w,x)); E1 and E2 for one H.
  double* M = arena_alloc<double>(N3 + vv * v * o + o * v * o * o + o * nA + o * o * nB + 10 * vv * v);
  double *A = M + N3, *B = A + vv * v * o, *At = B + o * v * o * o, *Bt = At + o * nA, *E1 = Bt + o * o * nB,
         *E2 = E1 + 4 * vv * v;
  for (int z = 0; z < No; ++z)
    for (int y = 0; y < No; ++y)
      for (int m = 0; m < No; ++m)
        for (int c = 0; c < Nv; ++c)
          for (int b = 0; b < Nv; ++b)
            M[m + o * (b + v * (c + v * (y + o * z)))] = X3[b + v * (c + v * (m + o * (y + o * z)))];
  for (int w = 0; w < No; ++w)
    for (int d = 0; d < Nv; ++d)
      for (int r = 0; r < Nv; ++r)
        for (int q = 0; q < Nv; ++q) A[d + v * (q + v * (r + v * w))] = Rvvvo[q + v * (r + v * (d + v * w))];
  for (int x = 0; x < No; ++x)
    for (int w = 0; w < No; ++w)
      for (int m = 0; m < No; ++m)
        for (int p = 0; p < Nv; ++p) B[m + o * (p + v * (w + o * x))] = Rvooo[p + v * (m + o * (w + o * x))];
  if (nv3 < kBlocksFrom) {
    each_packed4(P4, No, Nv, [&](double x, int a, int b, int c, int i, int j, int k, int l) {
      const int P[3] = {a, b, c}, H[4] = {i, j, k, l};
      double s = 0.0;
      for (const auto& q : kCyclic) {
        const int p = P[q[0]], qq = P[q[1]], r = P[q[2]];
        for (const auto& h : kOneThree) {
          const int w = H[h[0]], hx = H[h[1]], y = H[h[2]], z = H[h[3]];
          const double* Xd = X3 + v * p + vv * (hx + o * (y + o * z));
          const double* Ad = A + v * (qq + v * (r + v * w));
          double t = Fvo[p + v * w] * X3[qq + v * r + vv * (hx + o * (y + o * z))];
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
    return;
  }
  for (int w = 0; w < No; ++w) dot_rows_pack(At + nA * w, A + vv * v * w, v, vv, v);
  for (int64_t wx = 0; wx < o * o; ++wx) dot_rows_pack(Bt + nB * wx, B + o * v * wx, o, v, o);
  for (int l = 0, hr = 0; l < No; ++l)
    for (int k = 0; k < l; ++k)
      for (int j = 0; j < k; ++j)
        for (int i = 0; i < j; ++i, ++hr) {
          const int H[4] = {i, j, k, l};
          for (int t = 0; t < 4; ++t) {
            const int* h = kOneThree[t];
            const int w = H[h[0]];
            const double* X = X3 + vv * (H[h[1]] + o * (H[h[2]] + o * H[h[3]]));
            double* E = E1 + vv * v * t;
            for (int p = 0; p < Nv; ++p) {
              const double f = Fvo[p + v * w];
              for (int64_t qr = 0; qr < vv; ++qr) E[qr + vv * p] = f * X[qr];
            }
            running_block_packed(E, 1, vv, At + nA * w, vv, X, v, v, v, true);
          }
          for (int t = 0; t < 6; ++t) {
            const int* h = kTwoTwo[t];
            double* E = E2 + vv * v * t;
            std::fill(E, E + vv * v, 0.0);
            running_block_packed(E, 1, v, Bt + nB * (H[h[0]] + o * H[h[1]]), v, M + o * vv * (H[h[2]] + o * H[h[3]]), o,
                                 vv, o, false);
          }
          for (int c = 0, pr = 0; c < Nv; ++c)
            for (int b = 0; b < c; ++b)
              for (int a = 0; a < b; ++a, ++pr) {
                const int P[3] = {a, b, c};
                double s = 0.0;
                for (const auto& q : kCyclic) {
                  const int64_t p = P[q[0]], qr = P[q[1]] + v * P[q[2]];
                  for (int t = 0; t < 4; ++t) s += E1[vv * v * t + qr + vv * p];
                  for (int t = 0; t < 6; ++t) s -= E2[vv * v * t + p + v * qr];
                }
                double& x = P4[pr + nv3 * hr];
                x = x + s;
              }
        }
  arena_free(M);
}

namespace {

// Three blocks of a packed 4h3p vector that free one or two indices, each
// element read once from the packed ones (zero where an index repeats), so
// that a term of a kernel is a dot product over contiguous runs:
//   Y(d,e; r; H)   = X(d,e,r; H)     at d + Nv e + Nv^2 (r + Nv h), h the rank of canonical H
//   Z(d,m; q<r; T) = X(d,q,r; m,T)   at d + Nv m + Nv No (pair + C(Nv,2) t), T a canonical triple
//   Q(m,n; P; s<t) = X(P; m,n,s,t)   at m + No n + No^2 (p + C(Nv,3) pair), P canonical
// in one arena block (Y first; arena_free(Y) drops them; Y alone if asked).
// Z and Q are read in the order they are written (the packed elements
// scattered to their places took three times as long on CO2's); Y is
// written block by block, each in cache.
struct Freed4 {
  double *Y, *Z, *Q;
};

Freed4 freed4(const double* P4, const Packed4& X, int No, int Nv, bool y_alone = false) {
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, vo = v * o;
  const int64_t nv2 = choose2(v), nv3 = choose3(v), no2 = choose2(o), no3 = choose3(o), no4 = choose4(o);
  const int64_t nY = vv * v * no4, nZ = vo * nv2 * no3, nQ = oo * nv3 * no2;
  double* w = arena_alloc<double>(y_alone ? nY : nY + nZ + nQ);
  const Freed4 F{w, y_alone ? nullptr : w + nY, y_alone ? nullptr : w + nY + nZ};
  // Y for one H is its particle sets' images, a block of Nv^3 written in place.
  std::fill(F.Y, F.Y + nY, 0.0);
  for (int64_t h = 0; h < no4; ++h) {
    double* Yh = F.Y + vv * v * h;
    const double* x = P4 + nv3 * h;
    for (int c = 0, pr = 0; c < Nv; ++c)
      for (int b = 0; b < c; ++b)
        for (int a = 0; a < b; ++a, ++pr) {
          const int P[3] = {a, b, c};
          for (const Permutation4& t : kPerm3) Yh[P[t.p[0]] + v * (P[t.p[1]] + v * P[t.p[2]])] = t.odd ? -x[pr] : x[pr];
        }
  }
  if (y_alone) return F;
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
// (element by element, its terms took a third of CO2's CISDTQ(I)). The
// Rvvvo and Rvooo dot products are formed first by dot_block (the bits of
// dot), those an element takes and few others:
//   D1(x,a; s,H)  = Rvvvo(.,.,x,H_s) . Y(.,.; a; H)     H canonical, s the place of l in it
//   D2(i,jk; s,P) = T(.,.; P_s,i) . Q(.,.; P; j<k)      P canonical, s the place of d in it
// with T(m,l; d,i) = Rvooo(d,i,l,m).
void sci_HI3T4_packed(double* R3, const double* P4, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
                      int Nv) {
  const Level3 L3{No, Nv};
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, vo = v * o, nv2 = choose2(v), nv3 = choose3(v);
  const int64_t no2 = choose2(o), no4 = choose4(o);
  const Packed4 X(No, Nv);
  const Freed4 F = freed4(P4, X, No, Nv);
  const int64_t nD1 = vv * 4 * no4, nD2 = o * no2 * 3 * nv3, nA1 = dot_rows_doubles(v, vv),
                nA2 = dot_rows_doubles(o, oo);
  double* T = arena_alloc<double>(oo * vo + nD1 + nD2 + o * nA1 + v * nA2);
  double *D1 = T + oo * vo, *D2 = D1 + nD1, *A1 = D2 + nD2, *A2 = A1 + o * nA1;
  // T(m,l; d,i) = Rvooo(d,i,l,m), (m,l) fastest.
  for (int m = 0; m < No; ++m)
    for (int l = 0; l < No; ++l)
      for (int i = 0; i < No; ++i)
        for (int d = 0; d < Nv; ++d) T[m + o * l + oo * (d + v * i)] = Rvooo[d + v * (i + o * (l + o * m))];
  for (int l = 0; l < No; ++l) dot_rows_pack(A1 + nA1 * l, Rvvvo + vv * v * l, vv, v, vv);
  for (int d = 0; d < Nv; ++d) dot_rows_pack(A2 + nA2 * d, T + oo * d, oo * v, o, oo);
  for (int l = 0, h = 0; l < No; ++l)
    for (int k = 0; k < l; ++k)
      for (int j = 0; j < k; ++j)
        for (int i = 0; i < j; ++i, ++h) {
          const int H[4] = {i, j, k, l};
          for (int s = 0; s < 4; ++s)
            dot_block_packed(D1 + vv * (s + 4 * h), 1, v, A1 + nA1 * H[s], v, F.Y + vv * v * h, vv, v, vv);
        }
  for (int c = 0, p = 0; c < Nv; ++c)
    for (int b = 0; b < c; ++b)
      for (int a = 0; a < b; ++a, ++p) {
        const int P[3] = {a, b, c};
        for (int s = 0; s < 3; ++s)
          dot_block_packed(D2 + o * no2 * (s + 3 * p), 1, o, A2 + nA2 * P[s], o, F.Q + oo * p, oo * nv3, no2, oo);
      }
  each_canonical(R3, L3, No, Nv, [&](double x, int a, int b, int i, int j, int k) {
    x += dot(Fvo, F.Z + vo * (pair_rank(a, b) + nv2 * triple_rank(i, j, k)), vo);
    double s1 = 0.0, s2 = 0.0;
    for (int l = 0; l < No; ++l) {
      const int sign = X.hole_sign(i, j, k, l);
      if (sign == 0) continue;
      const int64_t h = X.hole_rank(i, j, k, l), s = (i < l) + (j < l) + (k < l);
      const double* D = D1 + vv * (s + 4 * h);
      const double f = D[b + v * a] - D[a + v * b];
      s1 += sign > 0 ? f : -f;
    }
    for (int d = 0; d < Nv; ++d) {
      if (d == a || d == b) continue;
      int q[3] = {d, a, b};
      if (d > a) std::swap(q[0], q[1]);
      if (d > b) std::swap(q[1], q[2]);
      const int64_t p = q[0] + choose2(q[1]) + choose3(q[2]), s = (d > a) + (d > b);
      const double* D = D2 + o * no2 * (s + 3 * p);
      const double f = D[i + o * pair_rank(j, k)] - D[j + o * pair_rank(i, k)] + D[k + o * pair_rank(i, j)];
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
  const Freed4 F = freed4(P4, X, No, Nv, true);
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
// another order than element by element over the images (to rounding the
// same). Every dot product of a term is formed first, for all its columns
// at once, by dot_block with the bits of dot (one dot call per term of each
// element, the kernel took 40 % of CO2's CISDTQ(I), at 2 GFlop/s):
//   G0(P; h,n,s<t)   = Foo(.,h) . Q(.,n; P; s<t)
//   G1(p; q,r,H)     = Fvv(.,p) . Y(.,q; r; H)
//   G2(x<y; r,H)     = Rvvvv(.,.,x,y) . Y(.,.; r; H)
//   G3(a,q<r; i,T)   = W(.,.; a,i) . Z(.,.; q<r; T)
//   G4(P; x<y,s<t)   = Roooo(.,.,x,y) . Q(.,.; P; s<t)
// and each element adds its terms from them in the order of the sums
// element by element.
void sci_HI4T4_packed(double* P4, const double* Q4, const double* Foo, const double* Fvv, const double* Roooo,
                      const double* Rvovo, const double* Rvvvv, int No, int Nv) {
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, vo = v * o, nv2 = choose2(v), nv3 = choose3(v);
  const int64_t no2 = choose2(o), no3 = choose3(o), no4 = choose4(o);
  const int64_t nG0 = o * o * nv3 * no2, nG1 = v * vv * no4, nG2 = nv2 * v * no4, nG3 = vo * nv2 * no3,
                nG4 = no2 * nv3 * no2;
  const int64_t nFoo = dot_rows_doubles(o, o), nO2 = dot_rows_doubles(no2, oo), nW = dot_rows_doubles(v, vo);
  double* G0 = arena_alloc<double>(nG0 + nG1 + nG2 + nG3 + nG4 + vo * vo + vv * nv2 + oo * no2 + nFoo + nO2 + o * nW);
  double *G1 = G0 + nG0, *G2 = G1 + nG1, *G3 = G2 + nG2, *G4 = G3 + nG3, *W = G4 + nG4, *V2 = W + vo * vo,
         *O2 = V2 + vv * nv2, *FooT = O2 + oo * no2, *O2T = FooT + nFoo, *WT = O2T + nO2;
  // W(d,m; a,i) = Rvovo(d,i,a,m), (d,m) fastest; V2(d,e; x<y) = Rvvvv(d,e,x,y); O2(m,n; x<y) = Roooo(m,n,x,y).
  for (int m = 0; m < No; ++m)
    for (int a = 0; a < Nv; ++a)
      for (int i = 0; i < No; ++i)
        for (int d = 0; d < Nv; ++d) W[d + v * m + vo * (a + v * i)] = Rvovo[d + v * (i + o * (a + v * m))];
  for (int y = 0; y < Nv; ++y)
    for (int x = 0; x < y; ++x)
      for (int64_t de = 0; de < vv; ++de) V2[de + vv * pair_rank(x, y)] = Rvvvv[de + vv * (x + v * y)];
  for (int y = 0; y < No; ++y)
    for (int x = 0; x < y; ++x)
      for (int64_t mn = 0; mn < oo; ++mn) O2[mn + oo * pair_rank(x, y)] = Roooo[mn + oo * (x + o * y)];
  dot_rows_pack(FooT, Foo, o, o, o);
  dot_rows_pack(O2T, O2, oo, no2, oo);
  for (int i = 0; i < No; ++i) dot_rows_pack(WT + nW * i, W + vo * v * i, vo, v, vo);
  {
    // G0 and G4 with the particles fastest, as the elements run.
    const Freed4 F = freed4(Q4, Packed4(No, Nv), No, Nv);
    for (int64_t st = 0; st < no2; ++st) {
      for (int64_t n = 0; n < o; ++n)
        dot_block_packed(G0 + nv3 * o * (n + o * st), nv3, 1, FooT, o, F.Q + o * n + oo * nv3 * st, oo, nv3, o);
      dot_block_packed(G4 + nv3 * no2 * st, nv3, 1, O2T, no2, F.Q + oo * nv3 * st, oo, nv3, oo);
    }
    dot_block(G1, Fvv, v, v, F.Y, v, vv * no4, v);
    dot_block(G2, V2, vv, nv2, F.Y, vv, v * no4, vv);
    // G3 at (a, q<r; i, T), an element's block of (a, q<r) in one run; zero where i is in T.
    for (int l = 0, t = 0; l < No; ++l)
      for (int k = 0; k < l; ++k)
        for (int j = 0; j < k; ++j, ++t)
          for (int i = 0; i < No; ++i) {
            double* C = G3 + v * nv2 * (i + o * t);
            if (i == j || i == k || i == l)
              std::fill(C, C + v * nv2, 0.0);
            else
              dot_block_packed(C, 1, v, WT + nW * i, v, F.Z + vo * nv2 * t, vo, nv2, vo);
          }
    arena_free(F.Y);
  }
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
      const double f = G1[P[t] + v * (q + v * (r + v * hr))];
      s1 += t == 1 ? -f : f;
    }
    for (int t = 0; t < 4; ++t) {
      const int* rest = kRest4[t];
      const double f = G0[pr + nv3 * (H[t] + o * (H[rest[0]] + o * pair_rank(H[rest[1]], H[rest[2]])))];
      t1 += t % 2 == 1 ? -f : f;
    }
    for (const auto& pq : kPairs3) {
      const double f = G2[pair_rank(P[pq[0]], P[pq[1]]) + nv2 * (P[pq[2]] + v * hr)];
      s2 += (pq[0] + pq[1]) % 2 == 0 ? -f : f;
    }
    for (int p = 0; p < 3; ++p)
      for (int h = 0; h < 4; ++h) {
        const int* rest = kRest4[h];
        const int64_t qr = pair_rank(P[kRest3[p][0]], P[kRest3[p][1]]),
                      t = H[h] + o * triple_rank(H[rest[0]], H[rest[1]], H[rest[2]]);
        const double f = G3[P[p] + v * (qr + nv2 * t)];
        s3 += (p + h) % 2 == 1 ? -f : f;
      }
    for (const auto& hp : kPairs4) {
      const double f = G4[pr + nv3 * (pair_rank(H[hp[0]], H[hp[1]]) + no2 * pair_rank(H[hp[2]], H[hp[3]]))];
      s4 += (hp[0] + hp[1]) % 2 == 0 ? -f : f;
    }
    return x + (s1 - t1) + s2 / 2.0 - s3 + s4 / 2.0;
  });
  arena_free(G0);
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
