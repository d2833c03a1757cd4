// rci_H3T3, rci_H3T2 and rci_H2T3 on matrix products. Every term of the loops
//   G(a,b,c,i,j,k) += alpha sum A(..) X(..)   (G2(a,b,i,j) for rci_H2T3)
// pairs one integral block A with one copy of the amplitudes X; the labels
// of each factor split into those of G it keeps (free) and those it sums
// (shared). A is laid out as A(freeA, shared), X as X(shared, freeX) and the
// term is the one product Z = A X over the shared composite index, written
// on G with the labels put back in order. A factor already in the order the
// product reads is not copied, and Z goes straight into G where its labels
// are those of G. The differences the loops form inside their
// sums (Rvvvv(d,e,a,b) - Rvvvv(e,d,a,b), Rvovo(d,j,b,l) - Rvvoo(d,b,l,j),
// T2(a,b,i,j) - T2(b,a,i,j) and the like) are formed once per call.
//
// Terms that are images of one another under the exchanges of the
// closed-shell symmetries are formed once, times their count; otherwise only
// the order of the sums differs from the loops, so results agree to rounding
// once the part with those symmetries is taken (for rci_H3T3_mm with T3
// antisymmetric, see there). Labels a..h are virtual, i..p occupied;
// arrays are column major, the first label fastest. Scratch from the arena: the blocks formed (at
// most Nv^4 + Nv^2 No^2 + No^4) and two triples arrays.
//
// Tests: tests/correlation/amplitude_terms/restricted_triples_products_test.cpp
// (against the loops on random blocks).
#include "correlation/amplitude_terms/restricted_triples_products.hpp"

#include <cassert>
#include <cstring>

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {

using amplitude::Index;

namespace {

constexpr int kMaxLabels = 6;

struct Extents {
  Index no, nv;
  Index of(char c) const { return c >= 'i' && c <= 'p' ? no : nv; }
  Index size(const char* s) const {
    Index n = 1;
    for (; *s != '\0'; ++s) n *= of(*s);
    return n;
  }
};

bool has(const char* s, char c) { return std::strchr(s, c) != nullptr; }

// out = the first m labels of s.
void prefix(char* out, const char* s, std::size_t m) {
  std::memcpy(out, s, m);
  out[m] = '\0';
}

// Y(ys) = beta Y + alpha X(xs), ys the labels of xs in another order (beta
// 0 does not read Y).
void reorder(const double* X, const char* xs, double* Y, const char* ys, double alpha, double beta, const Extents& n) {
  const int rank = static_cast<int>(std::strlen(ys));
  Index xstride[kMaxLabels] = {}, ext[kMaxLabels], sx[kMaxLabels];
  Index s = 1;
  for (int q = 0; xs[q] != '\0'; ++q) {
    xstride[q] = s;
    s *= n.of(xs[q]);
  }
  for (int q = 0; q < kMaxLabels; ++q) {
    ext[q] = 1;
    sx[q] = 0;
    if (q < rank) {
      ext[q] = n.of(ys[q]);
      sx[q] = xstride[std::strchr(xs, ys[q]) - xs];
    }
  }
  // Two inner loops: the first label of Y (writes in order) and the label
  // that runs in order through X, so that both sides of the tile stay in cache.
  Index ystride[kMaxLabels];
  Index t = 1;
  for (int q = 0; q < kMaxLabels; ++q) {
    ystride[q] = t;
    t *= ext[q];
  }
  int mid = 1;
  for (int q = 1; q < rank; ++q)
    if (sx[q] == 1) mid = q;
  int od[kMaxLabels - 2];
  for (int q = 1, m = 0; q < kMaxLabels; ++q)
    if (q != mid) od[m++] = q;
  for (Index i3 = 0; i3 < ext[od[3]]; ++i3)
    for (Index i2 = 0; i2 < ext[od[2]]; ++i2)
      for (Index i1 = 0; i1 < ext[od[1]]; ++i1)
        for (Index i0 = 0; i0 < ext[od[0]]; ++i0) {
          const Index xb = i0 * sx[od[0]] + i1 * sx[od[1]] + i2 * sx[od[2]] + i3 * sx[od[3]];
          const Index yb = i0 * ystride[od[0]] + i1 * ystride[od[1]] + i2 * ystride[od[2]] + i3 * ystride[od[3]];
          for (Index im = 0; im < ext[mid]; ++im) {
            const double* x = X + xb + im * sx[mid];
            double* out = Y + yb + im * ystride[mid];
            if (beta == 0.0)
              for (Index i = 0; i < ext[0]; ++i) out[i] = alpha * x[i * sx[0]];
            else
              for (Index i = 0; i < ext[0]; ++i) out[i] = beta * out[i] + alpha * x[i * sx[0]];
          }
        }
}

struct Term {
  double alpha;
  const double* A;
  const char* a;
  const double* X;
  const char* x;
};

// The labels of G that A keeps (fa) and that X keeps (fx), in the order of
// G, and those the two sum (cs), in the order of X.
struct Labels {
  char fa[kMaxLabels + 1] = {}, fx[kMaxLabels + 1] = {}, cs[kMaxLabels + 1] = {};
};

Labels split(const char* g, const char* a, const char* x) {
  Labels l;
  int nfa = 0, nfx = 0, ncs = 0;
  for (const char* c = g; *c != '\0'; ++c) (has(a, *c) ? l.fa[nfa++] : l.fx[nfx++]) = *c;
  for (const char* c = x; *c != '\0'; ++c)
    if (!has(g, *c)) l.cs[ncs++] = *c;
  return l;
}

bool joins(const char* s, const char* p, const char* q) {
  const std::size_t m = std::strlen(p);
  return std::strncmp(s, p, m) == 0 && std::strcmp(s + m, q) == 0;
}

// The copies of X and of the product a term needs.
int copies(const char* g, const char* x, const Labels& l) {
  return int{!joins(x, l.fx, l.cs) && !joins(x, l.cs, l.fx)} + int{!joins(g, l.fa, l.fx) && !joins(g, l.fx, l.fa)};
}

// G(g) += sum over the terms of alpha sum over the shared labels of A(a)
// X(x). Where a term's product is not laid out as G, it goes to one array Z
// laid out as the first such product, which the later ones fill as it stands
// or transposed (the labels A keeps those X keeps in the first, and the
// other way round); Z is then copied into G once.
void contract(double* G, const char* g, const Term* terms, int count, const Extents& n) {
  // Labels that end both G and X in the same order may run outside the
  // products (one product for each of their values) where that spares every
  // copy and A is no larger than what X holds for one value.
  const int lg = static_cast<int>(std::strlen(g)), lx = static_cast<int>(std::strlen(terms[0].x));
  int tail = 0;
  if (count == 1 && copies(g, terms[0].x, split(g, terms[0].a, terms[0].x)) > 0)
    for (int t = 1; t < lg && t < lx && g[lg - t] == terms[0].x[lx - t]; ++t) {
      char gs[kMaxLabels + 1] = {}, xs[kMaxLabels + 1] = {};
      prefix(gs, g, lg - t);
      prefix(xs, terms[0].x, lx - t);
      if (copies(gs, xs, split(gs, terms[0].a, xs)) == 0 && n.size(terms[0].a) <= n.size(xs)) {
        tail = t;
        break;
      }
    }
  char gs[kMaxLabels + 1] = {};
  prefix(gs, g, lg - tail);
  const Index values = n.size(g + lg - tail), gstep = n.size(gs);
  char order[2 * kMaxLabels + 1] = {};
  auto joined = [&](const char* p, const char* q) {
    std::strcpy(order, p);
    std::strcat(order, q);
    return order;
  };
  double* mark = arena_alloc<double>(1);
  double* Z = nullptr;
  Labels z;
  for (int q = 0; q < count; ++q) {
    const Term& t = terms[q];
    char xs[kMaxLabels + 1] = {};
    prefix(xs, t.x, std::strlen(t.x) - tail);
    const Labels l = split(gs, t.a, xs);
    const int rows = static_cast<int>(n.size(l.fa)), inner = static_cast<int>(n.size(l.cs)),
              cols = static_cast<int>(n.size(l.fx));
    const bool direct = joins(gs, l.fa, l.fx), swapped = !direct && joins(gs, l.fx, l.fa);
    const bool first = !direct && !swapped && Z == nullptr;
    if (first) {
      z = l;
      Z = arena_alloc<double>(Index{rows} * cols);
    }
    const bool along = !direct && !swapped && std::strcmp(l.fa, z.fa) == 0 && std::strcmp(l.fx, z.fx) == 0;
    assert(direct || swapped || along || (std::strcmp(l.fa, z.fx) == 0 && std::strcmp(l.fx, z.fa) == 0));
    const Index xstep = n.size(xs);
    double* const copies_of_term = arena_alloc<double>(1);
    const double* Ap = t.A;
    if (!joins(t.a, l.fa, l.cs)) {
      double* w = arena_alloc<double>(Index{rows} * inner);
      reorder(t.A, t.a, w, joined(l.fa, l.cs), 1.0, 0.0, n);
      Ap = w;
    }
    const bool transposed = joins(xs, l.fx, l.cs), in_order = transposed || joins(xs, l.cs, l.fx);
    const int codeX = transposed ? kStoreTransposed : kStoreFull;
    double* copied = in_order ? nullptr : arena_alloc<double>(Index{inner} * cols);
    for (Index b = 0; b < values; ++b) {
      const double* Xp = t.X + b * xstep;
      if (!in_order) {
        reorder(Xp, xs, copied, joined(l.cs, l.fx), 1.0, 0.0, n);
        Xp = copied;
      }
      // Z holds only what the terms before put in it
      const double beta = first ? 0.0 : 1.0;
      double* Gb = G + b * gstep;
      if (direct)
        mulmm(Ap, Xp, Gb, rows, inner, cols, t.alpha, 1.0, kStoreFull, codeX, kStoreFull);
      else if (swapped)
        mulmm(Xp, Ap, Gb, cols, inner, rows, t.alpha, 1.0, -codeX, kStoreTransposed, kStoreFull);
      else if (along)
        mulmm(Ap, Xp, Z, rows, inner, cols, t.alpha, beta, kStoreFull, codeX, kStoreFull);
      else
        mulmm(Xp, Ap, Z, cols, inner, rows, t.alpha, beta, -codeX, kStoreTransposed, kStoreFull);
    }
    arena_free(copies_of_term);
  }
  if (Z != nullptr) reorder(Z, joined(z.fa, z.fx), G, g, 1.0, 1.0, n);
  arena_free(mark);
}

void contract(double* G, const char* g, const Term& t, const Extents& n) { contract(G, g, &t, 1, n); }

// W(ws) = P(ws) - R(rs), rs the labels of ws in another order.
void difference(const double* P, const double* R, const char* rs, double* W, const char* ws, const Extents& n) {
  reorder(R, rs, W, ws, -1.0, 0.0, n);
  const Index size = n.size(ws);
  for (Index p = 0; p < size; ++p) W[p] += P[p];
}

// W(ws) = R(ws) - R(rs), rs the labels of ws with one pair exchanged.
void antisymmetrised(const double* R, const char* rs, double* W, const char* ws, const Extents& n) {
  difference(R, R, rs, W, ws, n);
}

// The particle ladder of the like-spin pairs, 1/2 sum_de (Rvvvv(d,e,a,b) -
// Rvvvv(e,d,a,b)) T3(d,e,c,i,j,k), over the pairs d < e (T3 antisymmetric
// under d <-> e) and, for its part antisymmetric under a <-> b, over a < b:
// a quarter of the full product, written on G3(a,b,..) and with the
// opposite sign on G3(b,a,..).
void pair_ladder(double* G3, const double* T3, const double* Rvvvv, Index o, Index v) {
  const Index pairs = v * (v - 1) / 2, rest = v * o * o * o, vv = v * v;
  if (pairs == 0) return;
  double* W = arena_alloc<double>(pairs * pairs + 2 * pairs * rest);
  double* X = W + pairs * pairs;
  double* Z = X + pairs * rest;
  auto r = [&](Index d, Index e, Index a, Index b) { return Rvvvv[d + v * (e + v * (a + v * b))]; };
  for (Index e = 1, de = 0; e < v; ++e)
    for (Index d = 0; d < e; ++d, ++de)
      for (Index b = 1, ab = 0; b < v; ++b)
        for (Index a = 0; a < b; ++a, ++ab)
          W[ab + pairs * de] = 0.5 * ((r(d, e, a, b) - r(e, d, a, b)) - (r(d, e, b, a) - r(e, d, b, a)));
  for (Index q = 0; q < rest; ++q) {
    const double* t = T3 + vv * q;
    double* x = X + pairs * q;
    for (Index e = 1, de = 0; e < v; ++e)
      for (Index d = 0; d < e; ++d) x[de++] = t[d + v * e];
  }
  mulmm(W, X, Z, static_cast<int>(pairs), static_cast<int>(pairs), static_cast<int>(rest), 1.0, 0.0, kStoreFull,
        kStoreFull, kStoreFull);
  for (Index q = 0; q < rest; ++q) {
    double* g = G3 + vv * q;
    const double* z = Z + pairs * q;
    for (Index b = 1, ab = 0; b < v; ++b)
      for (Index a = 0; a < b; ++a, ++ab) {
        g[a + v * b] += z[ab];
        g[b + v * a] -= z[ab];
      }
  }
  arena_free(W);
}

}  // namespace

void rci_H3T3_mm(double* G3, const double* T3, const double* Foo, const double* Fvv, const double* Roooo,
                 const double* Rvovo, const double* Rvvoo, const double* Rvvvv, int No, int Nv) {
  const Extents n{No, Nv};
  const Index o = No, v = Nv;
  double* Wvovo = arena_alloc<double>(2 * v * o * v * o + o * o * o * o);
  double* Yvovo = Wvovo + v * o * v * o;
  double* Woooo = Yvovo + v * o * v * o;
  difference(Rvovo, Rvvoo, "dblj", Wvovo, "djbl", n);
  antisymmetrised(Roooo, "mlij", Woooo, "lmij", n);
  // Yvovo(d,k,c,l) = 2 Rvvoo(d,c,l,k) - Rvovo(d,k,c,l): the factor of the two terms on T3(a,b,d,i,j,l)
  reorder(Rvvoo, "dclk", Yvovo, "dkcl", 2.0, 0.0, n);
  for (Index p = 0; p < v * o * v * o; ++p) Yvovo[p] -= Rvovo[p];
  // For T3 antisymmetric under a <-> b and under i <-> j, the exchange a <-> b
  // (i <-> j) turns a term of the loops into minus another one, whose part of
  // the same symmetry is then the same: each set of such images is formed
  // once, times its count (the images left out named beside it), and of the
  // terms whose products keep the same labels, one image each is taken, so
  // that their products add up before one copy into G3.
  pair_ladder(G3, T3, Rvvvv, o, v);
  const Term ladders[] = {
      // the particle ladders of the mixed pairs
      {2.0, Rvvvv, "debc", T3, "adeijk"},  // Rvvvv(d,e,a,c) T3(d,b,e,i,j,k)
      // hole ladders
      {0.5, Woooo, "lmij", T3, "abclmk"},
      {2.0, Roooo, "lmjk", T3, "abcilm"},  // Roooo(l,m,i,k) T3(a,b,c,l,j,m)
      // rings of the unlike-spin pairs
      {-2.0, Rvovo, "dicl", T3, "abdljk"},  // Rvovo(d,j,c,l) T3(a,b,d,i,l,k)
      {-2.0, Rvovo, "dkal", T3, "dbcijl"},  // Rvovo(d,k,b,l) T3(a,d,c,i,j,l)
  };
  for (const Term& t : ladders) contract(G3, "abcijk", t, n);
  // Rings through the antisymmetrised Rvovo of the like-spin pairs, Wvovo(d,j,b,l) T3(a,d,c,i,l,k) and its
  // images Wvovo(d,i,a,l) T3(d,b,c,l,j,k), Wvovo(d,i,b,l) T3(a,d,c,l,j,k), Wvovo(d,j,a,l) T3(d,b,c,i,l,k);
  // with Rvvoo(b,d,j,l) on the opposite-spin triple T3abb(a,c,d,i,k,l) = T3(c,d,a,k,l,i), and its images
  // Rvvoo(a,d,i,l) T3(c,d,b,k,l,j), -Rvvoo(b,d,i,l) T3(c,d,a,k,l,j), -Rvvoo(a,d,j,l) T3(c,d,b,k,l,i).
  const Term rings[] = {
      {-4.0, Wvovo, "djbl", T3, "adcilk"},
      {4.0, Rvvoo, "bdjl", T3, "cdakli"},
  };
  contract(G3, "abcijk", rings, 2, n);
  // -Wvovo(d,k,c,l) T3(a,b,d,i,j,l) and Rvvoo(d,c,l,k) on the like-spin triple T3(a,b,d) - T3(d,b,a) - T3(a,d,b)
  // (the last two images), the second taken as its image Rvvoo(d,c,l,k) T3(d,a,b,i,j,l).
  const Term like[] = {
      {1.0, Yvovo, "dkcl", T3, "abdijl"},
      {2.0, Rvvoo, "dclk", T3, "dabijl"},
  };
  contract(G3, "abcijk", like, 2, n);
  if (Fvv != nullptr) {
    contract(G3, "abcijk", {2.0, Fvv, "da", T3, "dbcijk"}, n);  // Fvv(d,b) T3(a,d,c,i,j,k)
    contract(G3, "abcijk", {1.0, Fvv, "dc", T3, "abdijk"}, n);
  }
  if (Foo != nullptr) {
    contract(G3, "abcijk", {-2.0, Foo, "li", T3, "abcljk"}, n);  // Foo(l,j) T3(a,b,c,i,l,k)
    contract(G3, "abcijk", {-1.0, Foo, "lk", T3, "abcijl"}, n);
  }
  arena_free(Wvovo);
}

void rci_H3T2_mm(double* G3, const double* T2, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
                 int Nv) {
  const Extents n{No, Nv};
  const Index o = No, v = Nv;
  double* Td = arena_alloc<double>(v * v * o * o + v * v * v * o + v * o * o * o);
  double* Rvd = Td + v * v * o * o;
  double* Rod = Rvd + v * v * v * o;
  antisymmetrised(T2, "baij", Td, "abij", n);
  antisymmetrised(Rvvvo, "baci", Rvd, "abci", n);
  antisymmetrised(Rvooo, "akji", Rod, "akij", n);
  // The terms of the loops come in sets of images under a <-> b and i <-> j
  // (each term's image the next one with the opposite sign): each set is
  // formed once, times its count, for any T2; of the pairs whose products
  // keep labels the other way round, one image each is taken, so that they
  // add up before one copy into G3.
  const Term fock[] = {
      // Fvo times the doubles; Fvo(a,i) T2(b,c,j,k) and its images
      // -Fvo(b,i) T2(a,c,j,k), -Fvo(a,j) T2(b,c,i,k), Fvo(b,j) T2(a,c,i,k)
      {1.0, Fvo, "ck", Td, "abij"},
      {4.0, Fvo, "ai", T2, "bcjk"},
  };
  for (const Term& t : fock) contract(G3, "abcijk", t, n);
  // Rvvvo over one virtual and Rvooo over one occupied: Rvvvo(a,c,d,k) Td(d,b,i,j) and
  // -Rvvvo(b,c,d,k) Td(d,a,i,j), with Rod(b,l,i,j) T2(a,c,l,k) and -Rod(a,l,i,j) T2(b,c,l,k)
  const Term on_ack[] = {
      {2.0, Rvvvo, "acdk", Td, "dbij"},
      {2.0, Rod, "blij", T2, "aclk"},
  };
  contract(G3, "abcijk", on_ack, 2, n);
  // Rvd(b,a,d,i) T2(d,c,j,k) and -Rvd(b,a,d,j) T2(d,c,i,k), with Rvooo(c,l,k,j) Td(a,b,l,i) and
  // -Rvooo(c,l,k,i) Td(a,b,l,j)
  const Term on_abi[] = {
      {2.0, Rvd, "badi", T2, "dcjk"},
      {2.0, Rvooo, "clkj", Td, "abli"},
  };
  contract(G3, "abcijk", on_abi, 2, n);
  // Rvvvo(c,b,d,j) T2(a,d,i,k) and -Rvvvo(c,b,d,i) T2(a,d,j,k), -Rvvvo(c,a,d,j) T2(b,d,i,k),
  // Rvvvo(c,a,d,i) T2(b,d,j,k); with Rvooo(a,l,j,k) T2(b,c,i,l) and -Rvooo(a,l,i,k) T2(b,c,j,l),
  // -Rvooo(b,l,j,k) T2(a,c,i,l), Rvooo(b,l,i,k) T2(a,c,j,l), taken as the second
  const Term on_bcj[] = {
      {4.0, Rvvvo, "cbdj", T2, "adik"},
      {-4.0, Rvooo, "alik", T2, "bcjl"},
  };
  contract(G3, "abcijk", on_bcj, 2, n);
  arena_free(Td);
}

void rci_H2T3_mm(double* G2, const double* T3, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
                 int Nv) {
  const Extents n{No, Nv};
  const Index o = No, v = Nv;
  double* Rve = arena_alloc<double>(v * v * v * o + v * o * o * o);
  double* Rod = Rve + v * v * v * o;
  antisymmetrised(Rvvvo, "baci", Rve, "abci", n);
  antisymmetrised(Rvooo, "akji", Rod, "akij", n);
  // The image under (a,i) <-> (b,j) of a term of the loops is another of
  // them (for T3 antisymmetric under a <-> b and under i <-> j): such pairs
  // are formed once, twice over.
  const Term terms[] = {
      // Fvo on T3(a,d,b,i,l,j) + T3(b,d,a,j,l,i)
      {2.0, Fvo, "dl", T3, "adbilj"},
      // Rvvvo over two virtuals and an occupied: 1/2 Rve(e,d,a,l) T3(d,e,b,l,i,j) and 1/2 Rve(e,d,b,l)
      // T3(e,d,a,j,l,i); Rvvvo(e,d,b,l) T3(d,a,e,l,i,j) and Rvvvo(e,d,a,l) T3(b,d,e,j,l,i)
      {1.0, Rve, "edal", T3, "deblij"},
      {2.0, Rvvvo, "edbl", T3, "daelij"},
      // Rvooo over a virtual and two occupied: Rod(d,i,m,l) T3(a,d,b,l,m,j) and Rod(d,j,m,l)
      // T3(b,d,a,l,m,i); Rvooo(d,j,m,l) T3(a,d,b,i,m,l) and Rvooo(d,i,m,l) T3(b,d,a,j,m,l)
      {-1.0, Rod, "diml", T3, "adblmj"},
      {-2.0, Rvooo, "djml", T3, "adbiml"},
  };
  for (const Term& t : terms) contract(G2, "abij", t, n);
  arena_free(Rve);
}

void rci_G3_antisymmetric(double* G3, int No, int Nv) {
  const Index o = No, v = Nv, vvv = v * v * v;
  auto at = [&](Index a, Index b, Index c, Index i, Index j, Index k) {
    return a + v * (b + v * c) + vvv * (i + o * (j + o * k));
  };
  for (Index k = 0; k < o; ++k)
    for (Index j = 0; j < o; ++j)
      for (Index i = 0; i <= j; ++i)
        for (Index c = 0; c < v; ++c)
          for (Index b = 0; b < v; ++b)
            for (Index a = 0; a <= b; ++a) {
              double& x1 = G3[at(a, b, c, i, j, k)];
              double& x2 = G3[at(b, a, c, i, j, k)];
              double& x3 = G3[at(a, b, c, j, i, k)];
              double& x4 = G3[at(b, a, c, j, i, k)];
              // Each exchange swaps the two sums, so the images are negatives to the bit.
              const double s = 0.25 * ((x1 + x4) - (x2 + x3));
              const bool repeated = a == b || i == j;
              x1 = repeated ? 0.0 : s;
              x2 = repeated ? 0.0 : -s;
              x3 = repeated ? 0.0 : -s;
              x4 = repeated ? 0.0 : s;
            }
}

void rci_G2_symmetric(double* G2, int No, int Nv) {
  const Index o = No, v = Nv, vv = v * v;
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          const Index p = a + v * b + vv * (i + o * j), q = b + v * a + vv * (j + o * i);
          if (q <= p) continue;
          const double s = 0.5 * (G2[p] + G2[q]);
          G2[p] = s;
          G2[q] = s;
        }
}

}  // namespace qv
