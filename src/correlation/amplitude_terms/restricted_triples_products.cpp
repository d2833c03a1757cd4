// The closed-shell triples terms of CISDT into triples on matrix products.
// rci_H3T3_mm: every term of the generated loops of rci_H3T3
// (gen/triples_triples_terms.cpp), G3[a,b,c,i,j,k] += s sum_S W[S,F] T3[...],
// is one product
//   Out(F, R) = sum_S W(S, F) T3(S, R)
// over the summed letters S (d, or d e / d l / l m), the letters F of G3 that
// W holds and the rest R of G3's letters, T3 gathered into (S, R) and Out
// added into G3 at (F, R):
//   Fock     + Fvv[d,a] T3[d,b,c,i,j,k] + Fvv[d,b] T3[a,d,c,i,j,k] + Fvv[d,c] T3[a,b,d,i,j,k]
//            - Foo[l,i] T3[a,b,c,l,j,k] - Foo[l,j] T3[a,b,c,i,l,k] - Foo[l,k] T3[a,b,c,i,j,l]
//   ladders  + 1/2 (Rvvvv[d,e,a,b] - Rvvvv[e,d,a,b]) T3[d,e,c,i,j,k]
//            + Rvvvv[d,e,b,c] T3[a,d,e,i,j,k] + Rvvvv[d,e,a,c] T3[d,b,e,i,j,k]
//            + 1/2 (Roooo[l,m,i,j] - Roooo[m,l,i,j]) T3[a,b,c,l,m,k]
//            + Roooo[l,m,j,k] T3[a,b,c,i,l,m] + Roooo[l,m,i,k] T3[a,b,c,l,j,m]
//   rings    - Rvovoaa[d,j,b,l] T3[a,d,c,i,l,k] - Rvovoaa[d,i,a,l] T3[d,b,c,l,j,k]
//            - Rvovoaa[d,i,b,l] T3[a,d,c,l,j,k] - Rvovoaa[d,j,a,l] T3[d,b,c,i,l,k]
//            + Rvvoo[d,c,l,k] (T3[a,b,d,i,j,l] - T3[d,b,a,i,j,l] - T3[a,d,b,i,j,l])
//            - Rvovo[d,i,c,l] T3[a,b,d,l,j,k] - Rvovo[d,j,c,l] T3[a,b,d,i,l,k]
//            - Rvovo[d,k,a,l] T3[d,b,c,i,j,l] - Rvovo[d,k,b,l] T3[a,d,c,i,j,l]
//            + Rvvoo[b,d,j,l] T3[c,d,a,k,l,i] + Rvvoo[a,d,i,l] T3[c,d,b,k,l,j]
//            - Rvvoo[b,d,i,l] T3[c,d,a,k,l,j] - Rvvoo[a,d,j,l] T3[c,d,b,k,l,i]
//            - Rvovoaa[d,k,c,l] T3[a,b,d,i,j,l]
//   with Rvovoaa[d,j,b,l] = Rvovo[d,j,b,l] - Rvvoo[d,b,l,j].
// rci_H3T2_mm: each term of the loops of rci_H3T2 (gen/triples_doubles_terms.cpp)
// one product of its two arrays gathered over its summed letters (none for
// the Fock outer products), added into G3 at its letters:
//   Fock     + Fvo[c,k] Td[a,b,i,j] + Fvo[a,i] T2[b,c,j,k] - Fvo[b,i] T2[a,c,j,k]
//            - Fvo[a,j] T2[b,c,i,k] + Fvo[b,j] T2[a,c,i,k]
//   sum_d    + Td[d,b,i,j] Rvvvo[a,c,d,k] - Td[d,a,i,j] Rvvvo[b,c,d,k] + T2[d,c,j,k] Rvd[b,a,d,i]
//            - T2[d,c,i,k] Rvd[b,a,d,j] + T2[a,d,i,k] Rvvvo[c,b,d,j] - T2[a,d,j,k] Rvvvo[c,b,d,i]
//            + T2[b,d,j,k] Rvvvo[c,a,d,i] - T2[b,d,i,k] Rvvvo[c,a,d,j]
//   sum_l    + T2[a,c,l,k] Rod[b,l,i,j] - T2[b,c,l,k] Rod[a,l,i,j] + Td[a,b,l,i] Rvooo[c,l,k,j]
//            - Td[a,b,l,j] Rvooo[c,l,k,i] + T2[b,c,i,l] Rvooo[a,l,j,k] - T2[b,c,j,l] Rvooo[a,l,i,k]
//            + T2[a,c,j,l] Rvooo[b,l,i,k] - T2[a,c,i,l] Rvooo[b,l,j,k]
//   with Td[a,b,i,j] = T2[a,b,i,j] - T2[b,a,i,j], Rvd[a,b,c,i] = Rvvvo[a,b,c,i] - Rvvvo[b,a,c,i],
//   Rod[a,k,i,j] = Rvooo[a,k,i,j] - Rvooo[a,k,j,i].
// Only the order of the sums differs from the loops: results agree to
// rounding. Scratch from the arena: 2 (No Nv)^3 doubles and the W blocks.
//
// Tests: tests/correlation/amplitude_terms/triples_matrix_products_test.cpp
// (against rci_H3T3 and rci_H3T2 on random closed-shell blocks).
#include "correlation/amplitude_terms/restricted_triples_products.hpp"

#include <cstring>
#include <functional>

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "numlib/numerics/mulmm.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

namespace {

// W at the summed letters' values s and the free letters' values f.
using Block = std::function<double(const Index* s, const Index* f)>;

struct Term {
  double x;
  const char* sum;   // the summed letters, first fastest in the rows of W and T3
  const char* free;  // the letters of G3 that W holds, first fastest in the columns of W
  const char* t3;    // the letters of T3's six slots
  Block w;
};

constexpr const char* kG3 = "abcijk";

struct Letters {
  Index nv, no;
  Index dim(char c) const { return (c >= 'a' && c <= 'e') ? nv : no; }
  // The stride of letter c in an array whose slots carry the letters of s (0 if absent).
  Index stride(const char* s, char c) const {
    Index st = 1;
    for (int p = 0; s[p]; ++p) {
      if (s[p] == c) return st;
      st *= dim(s[p]);
    }
    return 0;
  }
};

// For every combination of the letters of s (first fastest): its values into
// val (when given) and sum of value x stride in each array of strides.
template <class F>
void odometer(const Letters& L, const char* s, F&& at) {
  int n = 0;
  Index dims[6], v[6] = {0, 0, 0, 0, 0, 0};
  for (; s[n]; ++n) dims[n] = L.dim(s[n]);
  for (Index count = 0;; ++count) {
    at(count, v);
    int p = 0;
    while (p < n && ++v[p] == dims[p]) v[p++] = 0;
    if (p == n) return;
  }
}

void add_term(double* G3, const double* T3, const Term& t, const Letters& L, double* Tm, double* Out) {
  char rest[7] = {};
  int nr = 0;
  for (int p = 0; kG3[p]; ++p) {
    bool held = false;
    for (int q = 0; t.free[q]; ++q) held = held || t.free[q] == kG3[p];
    if (!held) rest[nr++] = kG3[p];
  }
  Index K = 1, M = 1, N = 1;
  for (int p = 0; t.sum[p]; ++p) K *= L.dim(t.sum[p]);
  for (int p = 0; t.free[p]; ++p) M *= L.dim(t.free[p]);
  for (int p = 0; rest[p]; ++p) N *= L.dim(rest[p]);
  Index* offS = arena_alloc<Index>(K + M + 2 * N);
  Index *offF = offS + K, *offRT = offF + M, *offRG = offRT + N;
  double* W = arena_alloc<double>(K * M);
  auto strides = [&](const char* s, const char* of, Index* st) {
    for (int p = 0; s[p]; ++p) st[p] = L.stride(of, s[p]);
  };
  Index sT[6], fG[6], rT[6], rG[6];
  strides(t.sum, t.t3, sT);
  strides(t.free, kG3, fG);
  strides(rest, t.t3, rT);
  strides(rest, kG3, rG);
  const int ns = static_cast<int>(std::strlen(t.sum)), nf = ns;
  odometer(L, t.sum, [&](Index n, const Index* v) {
    Index o = 0;
    for (int p = 0; p < ns; ++p) o += v[p] * sT[p];
    offS[n] = o;
  });
  odometer(L, t.free, [&](Index m, const Index* f) {
    Index o = 0;
    for (int p = 0; p < nf; ++p) o += f[p] * fG[p];
    offF[m] = o;
    odometer(L, t.sum, [&](Index n, const Index* s) { W[n + K * m] = t.w(s, f); });
  });
  odometer(L, rest, [&](Index n, const Index* v) {
    Index oT = 0, oG = 0;
    for (int p = 0; p < nr; ++p) {
      oT += v[p] * rT[p];
      oG += v[p] * rG[p];
    }
    offRT[n] = oT;
    offRG[n] = oG;
  });
  for (Index n = 0; n < N; ++n) {
    const double* from = T3 + offRT[n];
    double* to = Tm + K * n;
    for (Index k = 0; k < K; ++k) to[k] = from[offS[k]];
  }
  mulmm_ld(W, int(K), -1, Tm, int(K), 1, Out, int(M), int(M), int(K), int(N), t.x, 0.0);
  for (Index n = 0; n < N; ++n) {
    double* to = G3 + offRG[n];
    const double* from = Out + M * n;
    for (Index m = 0; m < M; ++m) to[offF[m]] += from[m];
  }
  arena_free(offS);
}

// Out[out] += x sum_S A[a] B[b] over the summed letters S: A and B gathered
// into (S, letters of A left) and (S, letters of B left), one product, the
// result added into Out at its letters (each an index of A or of B).
void contract(double* Out, const char* out, double x, const double* A, const char* a, const double* B, const char* b,
              const char* sum, const Letters& L) {
  auto left = [&](const char* s, char* to) {
    int n = 0;
    for (int p = 0; s[p]; ++p)
      if (!std::strchr(sum, s[p])) to[n++] = s[p];
    to[n] = 0;
    return n;
  };
  char fa[7], fb[7];
  const int na = left(a, fa), nb = left(b, fb), ns = static_cast<int>(std::strlen(sum));
  Index K = 1, M = 1, N = 1;
  for (int p = 0; p < ns; ++p) K *= L.dim(sum[p]);
  for (int p = 0; p < na; ++p) M *= L.dim(fa[p]);
  for (int p = 0; p < nb; ++p) N *= L.dim(fb[p]);
  Index* offAS = arena_alloc<Index>(2 * K + 2 * M + 2 * N);
  Index *offBS = offAS + K, *offAF = offBS + K, *offOA = offAF + M, *offBF = offOA + M, *offOB = offBF + N;
  double* Am = arena_alloc<double>(K * (M + N) + M * N);
  double *Bm = Am + K * M, *C = Bm + K * N;
  // offsets[n] = sum over the letters of s of value x stride in each of two arrays.
  auto offsets = [&](const char* s, int n, const char* in1, Index* o1, const char* in2, Index* o2) {
    Index st1[6], st2[6];
    for (int p = 0; p < n; ++p) {
      st1[p] = L.stride(in1, s[p]);
      st2[p] = L.stride(in2, s[p]);
    }
    odometer(L, s, [&](Index m, const Index* v) {
      Index u = 0, w = 0;
      for (int p = 0; p < n; ++p) {
        u += v[p] * st1[p];
        w += v[p] * st2[p];
      }
      o1[m] = u;
      o2[m] = w;
    });
  };
  offsets(sum, ns, a, offAS, b, offBS);
  offsets(fa, na, a, offAF, out, offOA);
  offsets(fb, nb, b, offBF, out, offOB);
  for (Index m = 0; m < M; ++m)
    for (Index k = 0; k < K; ++k) Am[k + K * m] = A[offAF[m] + offAS[k]];
  for (Index n = 0; n < N; ++n)
    for (Index k = 0; k < K; ++k) Bm[k + K * n] = B[offBF[n] + offBS[k]];
  mulmm_ld(Am, int(K), -1, Bm, int(K), 1, C, int(M), int(M), int(K), int(N), x, 0.0);
  for (Index n = 0; n < N; ++n) {
    double* to = Out + offOB[n];
    for (Index m = 0; m < M; ++m) to[offOA[m]] += C[m + M * n];
  }
  arena_free(offAS);
}

// X[p,q,r,s] - X[q,p,r,s] (first pair) or X[p,q,r,s] - X[p,q,s,r] (last pair) of a 4-index block.
void antisymmetrise(double* to, const double* X, Index n1, Index n2, Index n3, Index n4, bool first) {
  for (Index s = 0; s < n4; ++s)
    for (Index r = 0; r < n3; ++r)
      for (Index q = 0; q < n2; ++q)
        for (Index p = 0; p < n1; ++p)
          to[at4(p, q, r, s, n1, n2, n3)] = X[at4(p, q, r, s, n1, n2, n3)] -
                                            (first ? X[at4(q, p, r, s, n1, n2, n3)] : X[at4(p, q, s, r, n1, n2, n3)]);
}

struct Product {
  double x;
  int A, B;  // 0 T, 1 Td, 2 Fvo, 3 Rvvvo, 4 Rvd, 5 Rvooo, 6 Rod
  const char *a, *b, *sum;
};

}  // namespace

void rci_H3T2_mm(double* G3, const double* T2, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
                 int Nv) {
  const Index no = No, nv = Nv;
  if (no == 0 || nv == 0) return;
  const Letters L{nv, no};
  double* Td = arena_alloc<double>(nv * nv * no * no + nv * nv * nv * no + nv * no * no * no);
  double *Rvd = Td + nv * nv * no * no, *Rod = Rvd + nv * nv * nv * no;
  antisymmetrise(Td, T2, nv, nv, no, no, true);
  antisymmetrise(Rvd, Rvvvo, nv, nv, nv, no, true);
  antisymmetrise(Rod, Rvooo, nv, no, no, no, false);
  const double* in[] = {T2, Td, Fvo, Rvvvo, Rvd, Rvooo, Rod};
  const Product terms[] = {
      {1.0, 2, 1, "ck", "abij", ""},     {1.0, 2, 0, "ai", "bcjk", ""},     {-1.0, 2, 0, "bi", "acjk", ""},
      {-1.0, 2, 0, "aj", "bcik", ""},    {1.0, 2, 0, "bj", "acik", ""},     {1.0, 1, 3, "dbij", "acdk", "d"},
      {-1.0, 1, 3, "daij", "bcdk", "d"}, {1.0, 0, 4, "dcjk", "badi", "d"},  {-1.0, 0, 4, "dcik", "badj", "d"},
      {1.0, 0, 3, "adik", "cbdj", "d"},  {-1.0, 0, 3, "adjk", "cbdi", "d"}, {1.0, 0, 3, "bdjk", "cadi", "d"},
      {-1.0, 0, 3, "bdik", "cadj", "d"}, {1.0, 0, 6, "aclk", "blij", "l"},  {-1.0, 0, 6, "bclk", "alij", "l"},
      {1.0, 1, 5, "abli", "clkj", "l"},  {-1.0, 1, 5, "ablj", "clki", "l"}, {1.0, 0, 5, "bcil", "aljk", "l"},
      {-1.0, 0, 5, "bcjl", "alik", "l"}, {1.0, 0, 5, "acjl", "blik", "l"},  {-1.0, 0, 5, "acil", "bljk", "l"},
  };
  for (const Product& t : terms) contract(G3, "abcijk", t.x, in[t.A], t.a, in[t.B], t.b, t.sum, L);
  arena_free(Td);
}

void rci_H3T3_mm(double* G3, const double* T3, const double* Foo, const double* Fvv, const double* Roooo,
                 const double* Rvovo, const double* Rvvoo, const double* Rvvvv, int No, int Nv) {
  const Index no = No, nv = Nv, n3 = nv * nv * nv * no * no * no;
  if (n3 == 0) return;
  const Letters L{nv, no};
  auto fvv = [&](const Index* s, const Index* f) { return Fvv[at2(s[0], f[0], nv)]; };
  auto foo = [&](const Index* s, const Index* f) { return Foo[at2(s[0], f[0], no)]; };
  // W(d,e; a,b) = Rvvvv[d,e,a,b] - Rvvvv[e,d,a,b]; W(d,e; b,c) = Rvvvv[d,e,b,c].
  auto vvvv_aa = [&](const Index* s, const Index* f) {
    return Rvvvv[at4(s[0], s[1], f[0], f[1], nv, nv, nv)] - Rvvvv[at4(s[1], s[0], f[0], f[1], nv, nv, nv)];
  };
  auto vvvv = [&](const Index* s, const Index* f) { return Rvvvv[at4(s[0], s[1], f[0], f[1], nv, nv, nv)]; };
  auto oooo_aa = [&](const Index* s, const Index* f) {
    return Roooo[at4(s[0], s[1], f[0], f[1], no, no, no)] - Roooo[at4(s[1], s[0], f[0], f[1], no, no, no)];
  };
  auto oooo = [&](const Index* s, const Index* f) { return Roooo[at4(s[0], s[1], f[0], f[1], no, no, no)]; };
  // Summed (d, l), free (o, v) in that order: Rvovoaa[d,o,v,l], Rvovo[d,o,v,l].
  auto vovo_aa = [&](const Index* s, const Index* f) {
    return Rvovo[at4(s[0], f[0], f[1], s[1], nv, no, nv)] - Rvvoo[at4(s[0], f[1], s[1], f[0], nv, nv, no)];
  };
  auto vovo = [&](const Index* s, const Index* f) { return Rvovo[at4(s[0], f[0], f[1], s[1], nv, no, nv)]; };
  // Summed (d, l), free (v, o): Rvvoo[d,v,l,o] and Rvvoo[v,d,o,l].
  auto vvoo_dl = [&](const Index* s, const Index* f) { return Rvvoo[at4(s[0], f[0], s[1], f[1], nv, nv, no)]; };
  auto vvoo_vo = [&](const Index* s, const Index* f) { return Rvvoo[at4(f[0], s[0], f[1], s[1], nv, nv, no)]; };
  const Term fock[] = {
      {1.0, "d", "a", "dbcijk", fvv},  {1.0, "d", "b", "adcijk", fvv},  {1.0, "d", "c", "abdijk", fvv},
      {-1.0, "l", "i", "abcljk", foo}, {-1.0, "l", "j", "abcilk", foo}, {-1.0, "l", "k", "abcijl", foo},
  };
  const Term terms[] = {
      {0.5, "de", "ab", "decijk", vvvv_aa},  {1.0, "de", "bc", "adeijk", vvvv},
      {1.0, "de", "ac", "dbeijk", vvvv},     {0.5, "lm", "ij", "abclmk", oooo_aa},
      {1.0, "lm", "jk", "abcilm", oooo},     {1.0, "lm", "ik", "abcljm", oooo},
      {-1.0, "dl", "jb", "adcilk", vovo_aa}, {-1.0, "dl", "ia", "dbcljk", vovo_aa},
      {-1.0, "dl", "ib", "adcljk", vovo_aa}, {-1.0, "dl", "ja", "dbcilk", vovo_aa},
      {1.0, "dl", "ck", "abdijl", vvoo_dl},  {-1.0, "dl", "ck", "dbaijl", vvoo_dl},
      {-1.0, "dl", "ck", "adbijl", vvoo_dl}, {-1.0, "dl", "ic", "abdljk", vovo},
      {-1.0, "dl", "jc", "abdilk", vovo},    {-1.0, "dl", "ka", "dbcijl", vovo},
      {-1.0, "dl", "kb", "adcijl", vovo},    {1.0, "dl", "bj", "cdakli", vvoo_vo},
      {1.0, "dl", "ai", "cdbklj", vvoo_vo},  {-1.0, "dl", "bi", "cdaklj", vvoo_vo},
      {-1.0, "dl", "aj", "cdbkli", vvoo_vo}, {-1.0, "dl", "kc", "abdijl", vovo_aa},
  };
  double* Tm = arena_alloc<double>(2 * n3);
  double* Out = Tm + n3;
  if (Fvv)
    for (int t = 0; t < 3; ++t) add_term(G3, T3, fock[t], L, Tm, Out);
  if (Foo)
    for (int t = 3; t < 6; ++t) add_term(G3, T3, fock[t], L, Tm, Out);
  for (const Term& t : terms) add_term(G3, T3, t, L, Tm, Out);
  arena_free(Tm);
}

}  // namespace qv
