// rci_H3T3 on matrix products. Every term of the loops
//   G3(a,b,c,i,j,k) += alpha sum A(..) T3(..)
// pairs one integral block with one copy of T3; the labels of each factor
// split into those of G3 it keeps (free) and those it sums (shared). The
// integral block is laid out as A(freeA, shared), T3 as X(shared, freeX) and
// the term is the one product Z = A X over the shared composite index,
// written on G3 with the labels put back in order. A factor already in the
// order the product reads is not copied, and Z goes straight into G3 where
// its labels are those of G3. The antisymmetrised blocks the loops form
// inside their sums (Rvvvv(d,e,a,b) - Rvvvv(e,d,a,b), Rvovo(d,j,b,l) -
// Rvvoo(d,b,l,j), Roooo(l,m,i,j) - Roooo(m,l,i,j)) are formed once.
//
// Only the order of the sums differs from the loops, so results agree to
// rounding. Labels a..h are virtual, i..p occupied; arrays are column major,
// the first label fastest. Scratch from the arena: the integral blocks
// formed (Nv^4 + Nv^2 No^2 + No^4) and two triples arrays.
//
// Tests: tests/correlation/amplitude_terms/restricted_triples_products_test.cpp
// (against rci_H3T3 on random blocks).
#include "correlation/amplitude_terms/restricted_triples_products.hpp"

#include <cstring>

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"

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
  Index y = 0;
  for (Index i5 = 0; i5 < ext[5]; ++i5)
    for (Index i4 = 0; i4 < ext[4]; ++i4)
      for (Index i3 = 0; i3 < ext[3]; ++i3)
        for (Index i2 = 0; i2 < ext[2]; ++i2)
          for (Index i1 = 0; i1 < ext[1]; ++i1) {
            const double* x = X + i1 * sx[1] + i2 * sx[2] + i3 * sx[3] + i4 * sx[4] + i5 * sx[5];
            double* out = Y + y;
            if (beta == 0.0)
              for (Index i0 = 0; i0 < ext[0]; ++i0) out[i0] = alpha * x[i0 * sx[0]];
            else
              for (Index i0 = 0; i0 < ext[0]; ++i0) out[i0] = beta * out[i0] + alpha * x[i0 * sx[0]];
            y += ext[0];
          }
}

// G(g) += alpha sum over the shared labels of A(a) X(x).
void contract(double* G, const char* g, double alpha, const double* A, const char* a, const double* X, const char* x,
              const Extents& n) {
  char fa[kMaxLabels + 1] = {}, fx[kMaxLabels + 1] = {}, cs[kMaxLabels + 1] = {};
  int nfa = 0, nfx = 0, ncs = 0;
  for (const char* c = g; *c != '\0'; ++c) (has(a, *c) ? fa[nfa++] : fx[nfx++]) = *c;
  for (const char* c = x; *c != '\0'; ++c)
    if (!has(g, *c)) cs[ncs++] = *c;
  const int rows = static_cast<int>(n.size(fa)), inner = static_cast<int>(n.size(cs)),
            cols = static_cast<int>(n.size(fx));
  char order[2 * kMaxLabels + 1] = {};
  auto joined = [&](const char* p, const char* q) {
    std::strcpy(order, p);
    std::strcat(order, q);
    return order;
  };
  double* mark = arena_alloc<double>(1);
  const double* Ap = A;
  if (std::strcmp(a, joined(fa, cs)) != 0) {
    double* t = arena_alloc<double>(Index{rows} * inner);
    reorder(A, a, t, order, 1.0, 0.0, n);
    Ap = t;
  }
  const double* Xp = X;
  int codeX = kStoreFull;
  if (std::strcmp(x, joined(fx, cs)) == 0) {
    codeX = kStoreTransposed;
  } else if (std::strcmp(x, joined(cs, fx)) != 0) {
    double* t = arena_alloc<double>(Index{inner} * cols);
    reorder(X, x, t, order, 1.0, 0.0, n);
    Xp = t;
  }
  if (std::strcmp(g, joined(fa, fx)) == 0) {
    mulmm(Ap, Xp, G, rows, inner, cols, alpha, 1.0, kStoreFull, codeX, kStoreFull);
  } else if (std::strcmp(g, joined(fx, fa)) == 0) {
    mulmm(Xp, Ap, G, cols, inner, rows, alpha, 1.0, -codeX, kStoreTransposed, kStoreFull);
  } else {
    double* Z = arena_alloc<double>(Index{rows} * cols);
    mulmm(Ap, Xp, Z, rows, inner, cols, 1.0, 0.0, kStoreFull, codeX, kStoreFull);
    reorder(Z, joined(fa, fx), G, g, alpha, 1.0, n);
  }
  arena_free(mark);
}

struct Term {
  double alpha;
  const double* A;
  const char* a;
  const char* x;
};

}  // namespace

void rci_H3T3_mm(double* G3, const double* T3, const double* Foo, const double* Fvv, const double* Roooo,
                 const double* Rvovo, const double* Rvvoo, const double* Rvvvv, int No, int Nv) {
  const Extents n{No, Nv};
  const Index o = No, v = Nv;
  double* Wvvvv = arena_alloc<double>(v * v * v * v + v * o * v * o + o * o * o * o);
  double* Wvovo = Wvvvv + v * v * v * v;
  double* Woooo = Wvovo + v * o * v * o;
  reorder(Rvvvv, "edab", Wvvvv, "deab", -1.0, 0.0, n);
  for (Index p = 0; p < v * v * v * v; ++p) Wvvvv[p] += Rvvvv[p];
  reorder(Rvvoo, "dblj", Wvovo, "djbl", -1.0, 0.0, n);
  for (Index p = 0; p < v * o * v * o; ++p) Wvovo[p] += Rvovo[p];
  reorder(Roooo, "mlij", Woooo, "lmij", -1.0, 0.0, n);
  for (Index p = 0; p < o * o * o * o; ++p) Woooo[p] += Roooo[p];
  const Term terms[] = {
      // particle ladders: 1/2 (Rvvvv(d,e,a,b) - Rvvvv(e,d,a,b)) T3(d,e,c,i,j,k), then the two mixed pairs
      {0.5, Wvvvv, "deab", "decijk"},
      {1.0, Rvvvv, "debc", "adeijk"},
      {1.0, Rvvvv, "deac", "dbeijk"},
      // rings through the antisymmetrised Rvovo of the like-spin pairs
      {-1.0, Wvovo, "djbl", "adcilk"},
      {-1.0, Wvovo, "dial", "dbcljk"},
      {-1.0, Wvovo, "dibl", "adcljk"},
      {-1.0, Wvovo, "djal", "dbcilk"},
      {-1.0, Wvovo, "dkcl", "abdijl"},
      // Rvvoo(d,c,l,k) on the like-spin triple T3(a,b,d) - T3(d,b,a) - T3(a,d,b)
      {1.0, Rvvoo, "dclk", "abdijl"},
      {-1.0, Rvvoo, "dclk", "dbaijl"},
      {-1.0, Rvvoo, "dclk", "adbijl"},
      // rings of the unlike-spin pairs
      {-1.0, Rvovo, "dicl", "abdljk"},
      {-1.0, Rvovo, "djcl", "abdilk"},
      {-1.0, Rvovo, "dkal", "dbcijl"},
      {-1.0, Rvovo, "dkbl", "adcijl"},
      // Rvvoo on the opposite-spin triple T3abb(a,c,d,i,k,l) = T3(c,d,a,k,l,i)
      {1.0, Rvvoo, "bdjl", "cdakli"},
      {1.0, Rvvoo, "adil", "cdbklj"},
      {-1.0, Rvvoo, "bdil", "cdaklj"},
      {-1.0, Rvvoo, "adjl", "cdbkli"},
      // hole ladders
      {0.5, Woooo, "lmij", "abclmk"},
      {1.0, Roooo, "lmjk", "abcilm"},
      {1.0, Roooo, "lmik", "abcljm"},
  };
  for (const Term& t : terms) contract(G3, "abcijk", t.alpha, t.A, t.a, T3, t.x, n);
  if (Fvv != nullptr) {
    contract(G3, "abcijk", 1.0, Fvv, "da", T3, "dbcijk", n);
    contract(G3, "abcijk", 1.0, Fvv, "db", T3, "adcijk", n);
    contract(G3, "abcijk", 1.0, Fvv, "dc", T3, "abdijk", n);
  }
  if (Foo != nullptr) {
    contract(G3, "abcijk", -1.0, Foo, "li", T3, "abcljk", n);
    contract(G3, "abcijk", -1.0, Foo, "lj", T3, "abcilk", n);
    contract(G3, "abcijk", -1.0, Foo, "lk", T3, "abcijl", n);
  }
  arena_free(Wvvvv);
}

}  // namespace qv
