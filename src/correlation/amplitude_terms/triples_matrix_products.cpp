// The CCSDT terms with triples on matrix products: sci_H3T3, sci_H3T22,
// sci_H3T13, sci_H3T23, sci_H2T3, sci_H2T13, sci_H1T3 and the doubles terms
// sci_H2T2 and sci_H2T22 (their generated loops carry the equations). The
// element loops of the triples kernels, which read the products here at the
// positions of each element's signed terms, and sci_T12, sci_H3T1, sci_H3T2,
// sci_T3 with their loops' sums on the distinct canonical elements only, are
// generated (gen/triples_matrix_products.cpp, each under its equation).
//
// The generated loops (gen/triples_triples_terms.cpp, gen/triples_products.cpp,
// gen/triples_doubles_terms.cpp, gen/singles_triples_products.cpp) sum every
// term of a canonical element a < b < c, i < j < k apart; here each family
// of terms is one product into an intermediate Z whose free indices are
// those of the element, and the element reads Z at the positions of its
// signed terms. Antisymmetry of T3 (X3) and of the integrals turns every term
// of a family into one Z, e.g. for H3T3
//   ladder  P(a,b,c,K) = sum_de Rvvvv(d,e,a,b) T3(d,e,c,K),
//           p = P(a,b,c) - P(a,c,b) + P(b,c,a), K = (i,j,k);
//   holes   H(i,j,k,A) = sum_lm Roooo(l,m,i,j) T3(A,l,m,k),
//           h = H(i,j,k) - H(i,k,j) + H(j,k,i), A = (a,b,c);
//   rings   Q(x,p;y,z;q,r) = sum_dl Rvovo(d,p,x,l) T3(d,y,z,l,q,r),
//           r = - sum over the nine (x,p) with the signs of A(a/bc) A(i/jk);
// the others likewise over the intermediates their loops name (formed here
// by products too). Pairs and triples of the open indices are packed
// (p < q, p < q < r) where every read has them ascending, and a sum over an
// antisymmetric pair runs over d < e twice.
// Only the order of the sums differs from the loops: results agree to
// rounding (the _spread kernels to the bit). The signed copies are written by
// one sweep in storage order; every triples kernel sets the elements with a
// repeated index to zero (the loops of sci_H3T22, sci_H3T13 and sci_H3T23
// leave them, which for antisymmetric R3 are zero already). With
// Copies::left a kernel sets the canonical elements only, so a residual of
// several terms pays for one sweep (sci_T3_copies) instead of one a term.
// Spin blocks (SpinSplit, the alpha spin orbitals first): of the 64 spin
// patterns of a triples element only the 20 whose alpha counts balance can
// be nonzero, so with a split the element loops and sweeps visit only those,
// and each product runs over the spin blocks of its operands that can meet:
// the slab products gather the triples box by box (one gather serving the
// products that share a slab), the rings group the vo compounds by
// bv(x) - bo(p), on which their integrals are block-diagonal, and the other
// intermediates are classed products, whose rows, summed index and columns
// fall into classes by spin count and meet only within one class. Elements
// of the other patterns are left as they were (zero in the driver's arrays).
// Scratch from the arena: a few (No Nv)^3 doubles per kernel.
//
// Tests: tests/correlation/amplitude_terms/triples_matrix_products_test.cpp
// (against the loops on random antisymmetric blocks; with a split, against
// the whole arrays on spin-conserving ones).
#include "correlation/amplitude_terms/triples_matrix_products.hpp"

#include <algorithm>

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/signed_scatter.hpp"
#include "correlation/amplitude_terms/triples_product_steps.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace triples_mm {

void spread_triples(double* T, Index nv, Index no, const Split& sp) {
  const Index vv = nv * nv, vvv = vv * nv;
  // The six places of each canonical (a,b,c), the even permutations first, then the repeated-index
  // places, both by beta count.
  Index* six = arena_alloc<Index>(6 * triples(nv) + vvv);
  Index* rep = six + 6 * triples(nv);
  Index c6[5] = {0, 0, 0, 0, 0}, cr[5] = {0, 0, 0, 0, 0};
  for (Index c = 0; c < nv; ++c)
    for (Index b = 0; b < nv; ++b)
      for (Index a = 0; a < nv; ++a) {
        const int n = sp.bv3(a, b, c);
        if (a < b && b < c) ++c6[n + 1];
        if (a == b || b == c || a == c) ++cr[n + 1];
      }
  for (int n = 0; n < 4; ++n) c6[n + 1] += c6[n], cr[n + 1] += cr[n];
  {
    Index f6[4] = {c6[0], c6[1], c6[2], c6[3]}, fr[4] = {cr[0], cr[1], cr[2], cr[3]};
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          const int n = sp.bv3(a, b, c);
          if (a < b && b < c) {
            Index* p = six + 6 * f6[n]++;
            p[0] = a + nv * b + vv * c, p[1] = b + nv * c + vv * a, p[2] = c + nv * a + vv * b;
            p[3] = b + nv * a + vv * c, p[4] = a + nv * c + vv * b, p[5] = c + nv * b + vv * a;
          }
          if (a == b || b == c || a == c) rep[fr[n]++] = a + nv * b + vv * c;
        }
  }
  for (Index r = 0; r < no; ++r)
    for (Index q = 0; q < no; ++q)
      for (Index p = 0; p < no; ++p) {
        double* to = T + vvv * (p + no * (q + no * r));
        const int n = sp.bo3(p, q, r);
        for (Index k = cr[n]; k < cr[n + 1]; ++k) to[rep[k]] = 0.0;
        const Index* x = six + 6 * c6[n];
        const Index* end = six + 6 * c6[n + 1];
        if (p == q || q == r || p == r) {
          for (; x < end; ++x) *(to + *x) = 0.0;
          continue;
        }
        // The canonical (i,j,k) and the sign of the permutation that sorts (p,q,r).
        Index t[3] = {p, q, r};
        const double so = sort3(t);
        const double* from = T + vvv * (t[0] + no * (t[1] + no * t[2]));
        for (; x < end; x += 6) {
          const double y = so * from[x[0]];
          to[x[0]] = y, to[x[1]] = y, to[x[2]] = y;
          to[x[3]] = -y, to[x[4]] = -y, to[x[5]] = -y;
        }
      }
  arena_free(six);
}

}  // namespace triples_mm

namespace {

using namespace triples_mm;

// X3k(d<e,a,K) = X3(d,e,a,i,j,k) for K = (i < j < k): the ladders' right
// operand over the pairs of an antisymmetric (d,e).
// Only where the spins balance (the rest is never read by the classed products).
void gather_occupied_triples(double* X3k, const double* X3, Index nv, Index no, const Split& sp) {
  const Index npv = pairs(nv);
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < k; ++j)
      for (Index i = 0; i < j; ++i)
        for (Index a = 0; a < nv; ++a) {
          const int n = sp.bo3(i, j, k) - sp.bv(a);
          for (Index e = 0; e < nv; ++e)
            for (Index d = 0; d < e; ++d)
              if (sp.bv(d) + sp.bv(e) == n)
                X3k[pair_at(d, e) + npv * (a + nv * triple_at(i, j, k))] =
                    X3[at6(d, e, a, i, j, k, nv, nv, nv, no, no)];
        }
}

// The classes of the particle ladders: pairs (p<q or all p,q) by beta count, and (c, K) by that of K less c
// (K = i < j < k), at c + Nv K.
void virtual_pair_classes(Index* cls, bool packed, const Split& sp, Index nv) {
  for (Index q = 0; q < nv; ++q)
    for (Index p = 0; p < (packed ? q : nv); ++p) cls[packed ? pair_at(p, q) : p + nv * q] = sp.bv(p) + sp.bv(q);
}
void triple_less_virtual_classes(Index* cls, const Split& sp, Index nv, Index no) {
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < k; ++j)
      for (Index i = 0; i < j; ++i)
        for (Index c = 0; c < nv; ++c) {
          const Index n = sp.bo3(i, j, k) - sp.bv(c);
          cls[c + nv * triple_at(i, j, k)] = n >= 0 && n <= 2 ? n : -1;
        }
}

// Vp(d<e, q) = V(d,e,q) for the first pair of a vvvv-shaped block (m columns).
void gather_leading_pairs(double* Vp, const double* V, Index nv, Index m) {
  const Index npv = pairs(nv);
  for (Index q = 0; q < m; ++q)
    for (Index e = 0; e < nv; ++e)
      for (Index d = 0; d < e; ++d) Vp[pair_at(d, e) + npv * q] = V[d + nv * (e + nv * q)];
}

VoClasses vo_classes(const Split& sp, Index nv, Index no) {
  const Index vo = nv * no, npv = pairs(nv), npo = pairs(no);
  VoClasses c{};
  c.group = arena_alloc<Index>(3 * vo + 2 * npv + 2 * npo);
  c.local = c.group + vo, c.member = c.local + vo, c.vcls = c.member + vo, c.vloc = c.vcls + npv;
  c.ocls = c.vloc + npv, c.oloc = c.ocls + npo;
  for (Index p = 0; p < no; ++p)
    for (Index x = 0; x < nv; ++x) {
      const Index g = sp.bv(x) - sp.bo(p) + 1;
      c.group[x + nv * p] = g;
      c.local[x + nv * p] = c.size[g]++;
    }
  c.start[0] = 0;
  for (int g = 0; g < 3; ++g) c.start[g + 1] = c.start[g] + c.size[g];
  for (Index xp = 0; xp < vo; ++xp) c.member[c.start[c.group[xp]] + c.local[xp]] = xp;
  for (Index q = 0; q < nv; ++q)
    for (Index p = 0; p < q; ++p) {
      const Index n = sp.bv(p) + sp.bv(q);
      c.vcls[pair_at(p, q)] = n, c.vloc[pair_at(p, q)] = c.vcount[n]++;
    }
  for (Index q = 0; q < no; ++q)
    for (Index p = 0; p < q; ++p) {
      const Index n = sp.bo(p) + sp.bo(q);
      c.ocls[pair_at(p, q)] = n, c.oloc[pair_at(p, q)] = c.ocount[n]++;
    }
  return c;
}

void vo_classes_free(VoClasses& c) { arena_free(c.group); }

// For each class block (group g of the vo coupling C; n1 of the virtual pair,
// n2 = n1 + g - 1 of the occupied pair) that has members: Cg, the G x G
// coupling between the group's members, and a gather space B go to f, which
// writes the block's G x m product (m pairs of the class) at out + vc.at[c],
// c = n1 + 3 n2.
template <class F>
void for_class_blocks(double* out, VoClasses& vc, const double* C, Index nv, Index no, F&& f) {
  const Index vo = nv * no;
  double* Cg = arena_alloc<double>(vo * vo + vo * pairs(nv) * pairs(no));
  double* B = Cg + vo * vo;
  Index at = 0;
  for (int c = 0; c < 9; ++c) vc.at[c] = -1;
  for (int g = 0; g < 3; ++g) {
    const Index G = vc.size[g];
    if (G == 0) continue;
    const Index* mem = vc.member + vc.start[g];
    for (Index t = 0; t < G; ++t)
      for (Index r = 0; r < G; ++r) Cg[r + G * t] = C[mem[r] + vo * mem[t]];
    for (int n1 = 0; n1 < 3; ++n1) {
      const int n2 = n1 + g - 1;
      if (n2 < 0 || n2 > 2) continue;
      const Index m = vc.vcount[n1] * vc.ocount[n2];
      if (m == 0) continue;
      f(out + at, Cg, B, mem, G, n1, n2, m);
      vc.at[n1 + 3 * n2] = at;
      at += G * m;
    }
  }
  arena_free(Cg);
}

// Q(x,p; y<z; q<r) = sum_dl M(x,p; d,l) X3(d,y,z,l,q,r), M vo x vo coupling
// equal d only: for each class (y<z of n1 beta, q<r of n2) the compounds
// of d = n2 - n1. Block c = n1 + 3 n2 holds Q(group row, yz + q<r local)
// from rings.at[c]; ring_at reads it (zero where spin makes it so).
void ring_products(double* Q, VoClasses& vc, const double* M, const double* X3, Index nv, Index no) {
  for_class_blocks(Q, vc, M, nv, no,
                   [&](double* Qc, const double* Mg, double* B, const Index* mem, Index G, int n1, int n2, Index cols) {
                     for (Index r = 0; r < no; ++r)
                       for (Index q = 0; q < r; ++q) {
                         if (vc.ocls[pair_at(q, r)] != n2) continue;
                         for (Index z = 0; z < nv; ++z)
                           for (Index y = 0; y < z; ++y) {
                             if (vc.vcls[pair_at(y, z)] != n1) continue;
                             double* b = B + G * (vc.vloc[pair_at(y, z)] + vc.vcount[n1] * vc.oloc[pair_at(q, r)]);
                             for (Index k = 0; k < G; ++k) {
                               const Index d = mem[k] % nv, l = mem[k] / nv;
                               b[k] = X3[at6(d, y, z, l, q, r, nv, nv, nv, no, no)];
                             }
                           }
                       }
                     mulmm_ld(Mg, int(G), 1, B, int(G), 1, Qc, int(G), int(G), int(G), int(cols), 1.0, 0.0);
                   });
}

// Z(a<b, i<j; c,k) = sum_dl X3(a,b,d,i,j,l) W(d,l; c,k), W vo x vo coupling
// equal d only: block c = n1 + 3 n2 for a<b of n1 beta and i<j of n2 holds
// Z(ab + ij local, group column) from vc.at[c]; pair_ring_at reads it.
void pair_ring_products(double* Z, VoClasses& vc, const double* X3, const double* W, Index nv, Index no) {
  for_class_blocks(Z, vc, W, nv, no,
                   [&](double* Zc, const double* Wg, double* B, const Index* mem, Index G, int n1, int n2, Index rows) {
                     for (Index k = 0; k < G; ++k) {
                       const Index d = mem[k] % nv, l = mem[k] / nv;
                       double* b = B + rows * k;
                       for (Index j = 0; j < no; ++j)
                         for (Index i = 0; i < j; ++i) {
                           if (vc.ocls[pair_at(i, j)] != n2) continue;
                           const Index o = vc.vcount[n1] * vc.oloc[pair_at(i, j)];
                           for (Index bb = 0; bb < nv; ++bb)
                             for (Index a = 0; a < bb; ++a)
                               if (vc.vcls[pair_at(a, bb)] == n1)
                                 b[vc.vloc[pair_at(a, bb)] + o] = X3[at6(a, bb, d, i, j, l, nv, nv, nv, no, no)];
                         }
                     }
                     mulmm_ld(B, int(rows), 1, Wg, int(G), 1, Zc, int(rows), int(rows), int(G), int(G), 1.0, 0.0);
                   });
}

Classed classed_alloc(Index n, Index k, Index m) {
  Classed z{};
  z.rc = arena_alloc<Index>(2 * (n + k + m));
  z.rl = z.rc + n, z.kc = z.rl + n, z.kl = z.kc + k, z.cc = z.kl + k, z.cl = z.cc + m;
  z.n = n, z.k = k, z.m = m;
  return z;
}

void classed_free(Classed& z) { arena_free(z.rc); }

// codeA 1: A(r,k) at A[r + lda k], -1 at A[k + lda r]; likewise B; beta 1 adds to C of the same classes.
void classed_product(double* C, Classed& z, const double* A, Index lda, int codeA, const double* B, Index ldb,
                     int codeB, double beta, double alpha = 1.0) {
  auto number = [](const Index* cls, Index* loc, Index n, Index count[3]) {
    count[0] = count[1] = count[2] = 0;
    for (Index p = 0; p < n; ++p)
      if (cls[p] >= 0) loc[p] = count[cls[p]]++;
  };
  number(z.rc, z.rl, z.n, z.rows);
  number(z.kc, z.kl, z.k, z.ks);
  number(z.cc, z.cl, z.m, z.cols);
  double* Ac = arena_alloc<double>(z.n * z.k + z.k * z.m);
  double* Bc = Ac + z.n * z.k;
  Index at = 0;
  for (int c = 0; c < 3; ++c) {
    z.at[c] = at;
    const Index nr = z.rows[c], nk = z.ks[c], nc = z.cols[c];
    if (nr * nc == 0) continue;
    at += nr * nc;
    if (nk == 0) {
      if (beta == 0) std::fill(C + z.at[c], C + at, 0.0);
      continue;
    }
    for (Index q = 0; q < z.k; ++q) {
      if (z.kc[q] != c) continue;
      double* a = Ac + nr * z.kl[q];
      for (Index r = 0; r < z.n; ++r)
        if (z.rc[r] == c) a[z.rl[r]] = codeA == 1 ? A[r + lda * q] : A[q + lda * r];
    }
    for (Index p = 0; p < z.m; ++p) {
      if (z.cc[p] != c) continue;
      double* b = Bc + nk * z.cl[p];
      for (Index q = 0; q < z.k; ++q)
        if (z.kc[q] == c) b[z.kl[q]] = codeB == 1 ? B[q + ldb * p] : B[p + ldb * q];
    }
    mulmm_ld(Ac, int(nr), 1, Bc, int(nk), 1, C + z.at[c], int(nr), int(nr), int(nk), int(nc), alpha, beta);
  }
  // The reading keys: class in the top bits, the row's offset and the column's; equal classes meet.
  for (Index r = 0; r < z.n; ++r) z.rl[r] = z.rc[r] < 0 ? kNoRow : (z.rc[r] << 48) + z.at[z.rc[r]] + z.rl[r];
  for (Index p = 0; p < z.m; ++p) z.cl[p] = z.cc[p] < 0 ? kNoColumn : (z.cc[p] << 48) + z.rows[z.cc[p]] * z.cl[p];
  arena_free(Ac);
}

// X3o(l,m,k,A) = X3(a,b,c,l,m,k) for A = (a < b < c): the transpose of the
// virtual columns Xt (virtual_columns), which stream where the slabs of X3
// would be read at stride Nv^3; eight occupied triples at a time, each
// written line read from eight streams of Xt.
void gather_virtual_triples(double* X3o, const double* Xt, Index nv, Index no) {
  const Index nA = triples(nv), nK = no * no * no;
  constexpr Index kTile = 8;
  for (Index K0 = 0; K0 < nK; K0 += kTile) {
    const Index K1 = std::min(nK, K0 + kTile);
    for (Index A = 0; A < nA; ++A)
      for (Index K = K0; K < K1; ++K) X3o[K + nK * A] = Xt[A + nA * K];
  }
}

// The classes of the hole ladders: occupied pairs (l,m) by beta count, and
// (z, A) by that of A less z (A = a < b < c), at z + No A or A + nA z.
void occupied_pair_classes(Index* cls, const Split& sp, Index no) {
  for (Index m = 0; m < no; ++m)
    for (Index l = 0; l < no; ++l) cls[l + no * m] = sp.bo(l) + sp.bo(m);
}
void triple_less_one_classes(Index* cls, bool a_first, const Split& sp, Index nv, Index no) {
  const Index nA = triples(nv);
  for (Index c = 0; c < nv; ++c)
    for (Index b = 0; b < c; ++b)
      for (Index a = 0; a < b; ++a)
        for (Index z = 0; z < no; ++z) {
          const Index A = triple_at(a, b, c), n = sp.bv3(a, b, c) - sp.bo(z);
          cls[a_first ? A + nA * z : z + no * A] = n >= 0 && n <= 2 ? n : -1;
        }
}

// to(p..) = from(p..) (or +=) over an n[0] x ... x n[5] box, both with their
// own strides (the first 1) and already at the box's corner.
void copy_box(double* to, const Index ts[6], const double* from, const Index fs[6], const Index n[6], bool add) {
  const Index n0 = n[0];
  for (Index p5 = 0; p5 < n[5]; ++p5)
    for (Index p4 = 0; p4 < n[4]; ++p4)
      for (Index p3 = 0; p3 < n[3]; ++p3)
        for (Index p2 = 0; p2 < n[2]; ++p2) {
          double* t = to + ts[2] * p2 + ts[3] * p3 + ts[4] * p4 + ts[5] * p5;
          const double* f = from + fs[2] * p2 + fs[3] * p3 + fs[4] * p4 + fs[5] * p5;
          if (add)
            for (Index p1 = 0; p1 < n[1]; ++p1, t += ts[1], f += fs[1])
              for (Index p0 = 0; p0 < n0; ++p0) t[p0] += f[p0];
          else
            for (Index p1 = 0; p1 < n[1]; ++p1, t += ts[1], f += fs[1])
              for (Index p0 = 0; p0 < n0; ++p0) t[p0] = f[p0];
        }
}

// The two products over the slabs X3(.,.,.,.,.,u) (n of spin sn counted
// width times, as n w + k):
//   lead   Y(r,s,t,n) = sum_u sum_pq X3(p,q,r,s,t,u) B(p,q,n,u), B (Nv,Nv,n,No),
//          Y (Nv,No,No,n), B conserving spin as an integral <pq||nu>;
//   trail  Y(p,q,n,u) = sum_rst X3(p,q,r,s,t,u) B(r,s,t,n), B (Nv,No,No,n),
//          Y (Nv,Nv,n,No), B nonzero where the alpha counts of (r,n) and (s,t)
//          agree.
// For one u and (p,q) spin pair the (r,s,t) spin boxes that balance are the
// same for both, so one gather of X3 (which streams from memory) serves both
// products. Either term may be absent.
struct SlabTerm {
  const double* B;
  double* Y;
  Index n;  // indices n
  bool occupied;
  Index width;  // columns per n
};

Range columns(const SlabTerm* t, const Split& sp, int s, Index nv, Index no) {
  if (t == nullptr) return {0, 0};
  const Range r = t->occupied ? orange(sp, s, no) : vrange(sp, s, nv);
  return {r.lo * t->width, r.n * t->width};
}

void slab_products(const double* X3, const SlabTerm* lead, const SlabTerm* trail, Index nv, Index no,
                   const Split& sp) {
  const Index vv = nv * nv, vo = nv * no, voo = vo * no;
  const Index cl = lead ? lead->n * lead->width : 0, ct = trail ? trail->n * trail->width : 0;
  const Index sbl[6] = {1, nv, vv, vv * cl, 0, 0}, syl[6] = {1, nv, vo, voo, 0, 0}, sbt[6] = {1, nv, vo, voo, 0, 0},
              syt[6] = {1, nv, vv, vv * ct, 0, 0};
  if (lead) std::fill(lead->Y, lead->Y + voo * cl, 0.0);
  if (trail) std::fill(trail->Y, trail->Y + vv * ct * no, 0.0);
  double* A = arena_alloc<double>(vv * voo + vv * cl + 2 * voo * cl + 2 * voo * ct + vv * ct);
  double *Bl = A + vv * voo, *Cl = Bl + vv * cl, *Bt = Cl + 2 * voo * cl, *Ct = Bt + 2 * voo * ct;
  Index* column = arena_alloc<Index>(2 * voo);
  // For n of spin sn: the (r,s,t) boxes that meet it, the column of each (r,s,t) in them (-1: none),
  // and the trailing B over them (the same for every u).
  Range box[2][8][3], Nl[2], Nt[2];
  Index at[2][8], nbox[2] = {0, 0}, K[2] = {0, 0};
  for (int sn = 0; sn < 2; ++sn) {
    Nl[sn] = columns(lead, sp, sn, nv, no), Nt[sn] = columns(trail, sp, sn, nv, no);
    std::fill(column + voo * sn, column + voo * (sn + 1), Index{-1});
    for (int sr = 0; sr < 2; ++sr)
      for (int ss = 0; ss < 2; ++ss)
        for (int st = 0; st < 2; ++st) {
          if (ss + st - sr != sn) continue;
          const Range R = vrange(sp, sr, nv), S = orange(sp, ss, no), T = orange(sp, st, no);
          if (R.n * S.n * T.n == 0) continue;
          box[sn][nbox[sn]][0] = R, box[sn][nbox[sn]][1] = S, box[sn][nbox[sn]][2] = T;
          at[sn][nbox[sn]++] = K[sn];
          for (Index t = 0; t < T.n; ++t)
            for (Index q = 0; q < S.n; ++q)
              for (Index r = 0; r < R.n; ++r)
                column[voo * sn + (R.lo + r) + nv * (S.lo + q) + vo * (T.lo + t)] = K[sn] + r + R.n * (q + S.n * t);
          K[sn] += R.n * S.n * T.n;
        }
    if (Nt[sn].n > 0)
      for (Index b = 0; b < nbox[sn]; ++b) {
        const Range *R = &box[sn][b][0], *S = &box[sn][b][1], *T = &box[sn][b][2];
        const Index nb[6] = {R->n, S->n, T->n, Nt[sn].n, 1, 1}, tb[6] = {1, R->n, R->n * S->n, K[sn], 0, 0};
        copy_box(Bt + voo * ct * sn + at[sn][b], tb, trail->B + at4(R->lo, S->lo, T->lo, Nt[sn].lo, nv, no, no), sbt,
                 nb, false);
      }
  }
  for (Index u = 0; u < no; ++u) {
    // The (p,q) spin quadrants that balance for this u, each gathered into its own part of A.
    struct Quadrant {
      Range P, Q;
      int sn;
      double* a;
    } quad[4];
    int nq = 0;
    double* next = A;
    for (int sq = 0; sq < 2; ++sq)
      for (int s_p = 0; s_p < 2; ++s_p) {
        const int sn = s_p + sq - sp.bo(u);
        if (sn < 0 || sn > 1 || K[sn] == 0 || (Nl[sn].n == 0 && Nt[sn].n == 0)) continue;
        const Range P = vrange(sp, s_p, nv), Q = vrange(sp, sq, nv);
        if (P.n * Q.n == 0) continue;
        quad[nq++] = {P, Q, sn, next};
        next += P.n * Q.n * K[sn];
      }
    // One pass over the slab in storage order, each (p,q) plane giving its quadrants to their columns.
    for (Index rst = 0; rst < voo; ++rst) {
      const double* plane = X3 + vv * (rst + voo * u);
      for (int w = 0; w < nq; ++w) {
        const Quadrant& d = quad[w];
        const Index c = column[voo * d.sn + rst];
        if (c < 0) continue;
        double* to = d.a + d.P.n * d.Q.n * c;
        for (Index q = 0; q < d.Q.n; ++q) {
          const double* from = plane + d.P.lo + nv * (d.Q.lo + q);
          for (Index p = 0; p < d.P.n; ++p) to[p + d.P.n * q] = from[p];
        }
      }
    }
    bool first[2] = {true, true};
    for (int w = 0; w < nq; ++w) {
      const Quadrant& d = quad[w];
      const int sn = d.sn;
      const Index kk = d.P.n * d.Q.n;
      if (Nl[sn].n > 0) {
        const Index nb[6] = {d.P.n, d.Q.n, Nl[sn].n, 1, 1, 1}, tb[6] = {1, d.P.n, kk, 0, 0, 0};
        copy_box(Bl, tb, lead->B + at4(d.P.lo, d.Q.lo, Nl[sn].lo, u, nv, nv, cl), sbl, nb, false);
        mulmm_ld(d.a, int(kk), -1, Bl, int(kk), 1, Cl + voo * cl * sn, int(K[sn]), int(K[sn]), int(kk),
                 int(Nl[sn].n), 1.0, first[sn] ? 0.0 : 1.0);
        first[sn] = false;
      }
      if (Nt[sn].n > 0) {
        mulmm_ld(d.a, int(kk), 1, Bt + voo * ct * sn, int(K[sn]), 1, Ct, int(kk), int(kk), int(K[sn]),
                 int(Nt[sn].n), 1.0, 0.0);
        const Index n[6] = {d.P.n, d.Q.n, Nt[sn].n, 1, 1, 1}, fc[6] = {1, d.P.n, kk, 0, 0, 0};
        copy_box(trail->Y + at4(d.P.lo, d.Q.lo, Nt[sn].lo, u, nv, nv, ct), syt, Ct, fc, n, false);
      }
    }
    for (int sn = 0; sn < 2; ++sn) {
      if (first[sn]) continue;
      for (Index b = 0; b < nbox[sn]; ++b) {
        const Range *R = &box[sn][b][0], *S = &box[sn][b][1], *T = &box[sn][b][2];
        const Index n[6] = {R->n, S->n, T->n, Nl[sn].n, 1, 1}, fc[6] = {1, R->n, R->n * S->n, K[sn], 0, 0};
        copy_box(lead->Y + at4(R->lo, S->lo, T->lo, Nl[sn].lo, nv, no, no), syl, Cl + voo * cl * sn + at[sn][b], fc,
                 n, true);
      }
    }
  }
  arena_free(column);
  arena_free(A);
}

// x(a) = sum_jk sum_bc T3(b,c,a,j,k,i) R(b,c,j,k) for one i, R (Nv,Nv,No,No)
// conserving spin: (b,c) of the alpha count of (j,k), zero where a and i
// differ in spin. Both antisymmetric in (b,c) and in (j,k): four times the
// sum over b < c, j < k, each (j,k) over b + Nv c ascending, the slabs of T3
// in storage order.
void pair_dots(double* x, const double* T3, const double* R, Index i, Index nv, Index no, const Split& sp) {
  std::fill(x, x + nv, 0.0);
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < k; ++j) {
      const int n = sp.bo(j) + sp.bo(k);
      const double* r = R + at4(0, 0, j, k, nv, nv, no);
      for (Index a = 0; a < nv; ++a) {
        if (sp.bv(a) != sp.bo(i)) continue;
        const double* t = T3 + at6(0, 0, a, j, k, i, nv, nv, nv, no, no);
        double s = x[a];
        for (Index c = 0; c < nv; ++c) {
          const int sb = n - sp.bv(c);
          if (sb < 0 || sb > 1) continue;
          const Range B = vrange(sp, sb, nv);
          for (Index b = B.lo; b < std::min(B.lo + B.n, c); ++b) s += t[b + nv * c] * r[b + nv * c];
        }
        x[a] = s;
      }
    }
  for (Index a = 0; a < nv; ++a) x[a] *= 4.0;
}

// TP(a,b,i,j) = sum_del X3(b,d,e,i,j,l) Rvvvo(d,e,a,l), TH(a,b,i,j) =
// sum_dlm X3(a,d,b,j,l,m) Rvooo(d,i,l,m), TF(a,b,i,j) = sum_dl X3(a,b,d,i,j,l)
// Fvo(d,l): the triples seen through the singles blocks; TH 2 No^2 Nv^2 long,
// scratch Pt (No^2 Nv^2), Rq (2 No^3 Nv).
void triples_projections(double* TP, double* TH, double* TF, double* Pt, double* Rq, const double* X3,
                         const double* Fvo, const double* Rvooo, const double* Rvvvo, Index nv, Index no,
                         const Split& sp) {
  const Index vv = nv * nv, oo = no * no, vo = nv * no, voo = vo * no;
  // TP(a,b,i,j) = sum_del X3(d,e,b,i,j,l) Rvvvo(d,e,a,l) into Pt(b,i,j,a); TH(a,b,i,j) = - sum_dlm
  // X3(a,b,d,l,m,j) Rvooo(d,i,l,m) and TF(a,b,i,j) = sum_dl X3(a,b,d,l,i,j) Fvo(d,l) as the columns
  // (i, 0) and (i, 1) of one product, Rq(d,l,m; i,w) = - Rvooo(d,i,l,m) and Fvo(d,l) [m = i].
  for (Index i = 0; i < no; ++i)
    for (Index m = 0; m < no; ++m)
      for (Index l = 0; l < no; ++l)
        for (Index d = 0; d < nv; ++d) {
          double* q = Rq + (d + nv * l + vo * m) + voo * 2 * i;
          q[0] = -Rvooo[at4(d, i, l, m, nv, no, no)];
          q[voo] = m == i ? Fvo[at2(d, l, nv)] : 0.0;
        }
  const SlabTerm lead{Rvvvo, Pt, nv, false, 1}, trail{Rq, TH, no, true, 2};
  slab_products(X3, &lead, &trail, nv, no, sp);
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) TP[at4(a, b, i, j, nv, nv, no)] = Pt[(b + nv * i + vo * j) + voo * a];
  // TH(a,b,(i,w),j) holds both: the columns (i, 1) out, the others closed up (never onto one unread).
  for (Index ij = 0; ij < oo; ++ij) {
    const double* y = TH + vv * (2 * ij);
    std::copy(y + vv, y + 2 * vv, TF + vv * ij);
    if (ij > 0) std::copy(y, y + vv, TH + vv * ij);
  }
}

// Xt(A, p,q,r) = X3(a,b,c,p,q,r) for the canonical A = (a < b < c), A
// fastest: the occupied sums of the elements (X3(A,l,j,k), X3(A,i,l,k),
// X3(A,i,j,l) over l), read element by element from the slabs of X3 at
// stride Nv^3, miss the cache; gathered once they stream. Only the slabs
// p < q < r are read from X3 (antisymmetric in p,q,r: the others are their
// signed copies, zero where an index repeats). With a spin split the entries
// whose spins do not balance are zero (they meet zero integrals).
void virtual_columns(double* Xt, const double* X3, Index nv, Index no, const Split& sp) {
  const Index vvv = nv * nv * nv, nA = triples(nv);
  for (Index r = 0; r < no; ++r)
    for (Index q = 0; q < r; ++q)
      for (Index p = 0; p < q; ++p) {
        const Index slab = p + no * (q + no * r);
        const int n = sp.bo3(p, q, r);
        const double* x = X3 + vvv * slab;
        double* to = Xt + nA * slab;
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b < c; ++b)
            for (Index a = 0; a < b; ++a) *to++ = sp.bv3(a, b, c) == n ? x[a + nv * (b + nv * c)] : 0.0;
      }
  for (Index r = 0; r < no; ++r)
    for (Index q = 0; q < no; ++q)
      for (Index p = 0; p < no; ++p) {
        double* to = Xt + nA * (p + no * (q + no * r));
        if (p == q || q == r || p == r) {
          std::fill(to, to + nA, 0.0);
          continue;
        }
        if (p < q && q < r) continue;
        Index t[3] = {p, q, r};
        const double so = sort3(t);
        const double* from = Xt + nA * (t[0] + no * (t[1] + no * t[2]));
        for (Index A = 0; A < nA; ++A) to[A] = so * from[A];
      }
}

}  // namespace

void sci_H3T3_mm(double* G3, const double* T3, const double* Foo, const double* Fvv, const double* Roooo,
                 const double* Rvovo, const double* Rvvvv, int No, int Nv, Copies copies, SpinSplit spins) {
  const Index no = No, nv = Nv, vv = nv * nv, oo = no * no, vo = nv * no;
  const Split sp = split_of(spins, no, nv);
  const Index nK = triples(no), nA = triples(nv), npv = pairs(nv), npo = pairs(no);
  if (nK > 0 && nA > 0) {
    const Index sizes[8] = {npv * nv * nK, npv * nv * nK, vo * vo, vo * npv * npo, oo * no * nA, oo * no * nA,
                            npv * vv, nA * oo * no};
    double* w[8];
    double* block = arena_carve(w, 8, [&](int k) { return sizes[k]; });
    double *T3k = w[0], *P = w[1], *M = w[2], *Q = w[3], *T3o = w[4], *H = w[5], *Rp = w[6], *Xt = w[7];
    // P(a<b; c, K) = 2 sum_d<e Rvvvv(d,e,a,b) T3(d,e,c,K).
    gather_occupied_triples(T3k, T3, nv, no, sp);
    for (Index b = 0; b < nv; ++b)
      for (Index a = 0; a < b; ++a)
        for (Index e = 0; e < nv; ++e)
          for (Index d = 0; d < e; ++d) Rp[pair_at(d, e) + npv * pair_at(a, b)] = Rvvvv[at4(d, e, a, b, nv, nv, nv)];
    Classed cl = classed_alloc(npv, npv, nv * nK);
    virtual_pair_classes(cl.rc, true, sp, nv);
    virtual_pair_classes(cl.kc, true, sp, nv);
    triple_less_virtual_classes(cl.cc, sp, nv, no);
    classed_product(P, cl, Rp, npv, -1, T3k, npv, 1, 0.0, 2.0);
    for (Index l = 0; l < no; ++l)
      for (Index d = 0; d < nv; ++d)
        for (Index i = 0; i < no; ++i)
          for (Index a = 0; a < nv; ++a) M[(a + nv * i) + vo * (d + nv * l)] = Rvovo[at4(d, i, a, l, nv, no, nv)];
    VoClasses vc = vo_classes(sp, nv, no);
    ring_products(Q, vc, M, T3, nv, no);
    virtual_columns(Xt, T3, nv, no, sp);
    gather_virtual_triples(T3o, Xt, nv, no);
    Classed ch = classed_alloc(oo, oo, no * nA);
    occupied_pair_classes(ch.rc, sp, no);
    occupied_pair_classes(ch.kc, sp, no);
    triple_less_one_classes(ch.cc, false, sp, nv, no);
    classed_product(H, ch, Roooo, oo, -1, T3o, oo, 1, 0.0);

    h3t3_elements(G3, T3, Xt, Foo, Fvv, {P, &cl}, Q, vc, {H, &ch}, no, nv, sp);
    classed_free(ch);
    vo_classes_free(vc);
    classed_free(cl);
    arena_free(block);
  }
  if (copies == Copies::written) spread_triples(G3, nv, no, sp);
}

void sci_H3T23_mm(double* R3, const double* X2, const double* X3, const double* Rvvoo, int No, int Nv, Copies copies,
                  SpinSplit spins) {
  const Index no = No, nv = Nv, vv = nv * nv, oo = no * no, vo = nv * no, voo = vo * no;
  const Split sp = split_of(spins, no, nv);
  const Index nK = triples(no), nA = triples(nv), npv = pairs(nv), npo = pairs(no), nr = npv * npo;
  if (nK == 0 || nA == 0) return;
  const Index nvo2 = nv * npo, nv2o = npv * no;
  const Index sizes[21] = {oo * oo, voo * no, vv * vo, vv * vv, vo * vo, oo, vo, vv, voo * nv, nv2o * no,
                           nv2o * nvo2, nvo2 * nv2o, nr * vo, nA * no * oo, nA * no * oo, npv * nv * nK,
                           npv * nv * nK, nvo2 * nv, nvo2 * no, nv * nv2o, npv * npv};
  double* w[21];
  double* block = arena_carve(w, 21, [&](int k) { return sizes[k]; });
  double *WooooD = w[0], *WvoooD = w[1], *WvvvoD = w[2], *WvvvvD = w[3], *WvovoD = w[4], *IooD = w[5], *IvoD = w[6],
         *IvvD = w[7], *Rp = w[8], *X2r = w[9], *Z1 = w[10], *Z2 = w[11], *Z3 = w[12], *Xt = w[13],
         *Z4 = w[14], *X3k = w[15], *Z5 = w[16], *X2p = w[17], *Wr = w[18], *Wp = w[19], *Wvp = w[20];

  // WvoooD(a,i,j,k) = sum_del X3(d,e,a,i,j,l) Rvvoo(d,e,k,l), WvvvoD(a,b,c,i) = sum_dlm
  // X3(a,b,d,l,m,i) Rvvoo(c,d,l,m), on one pass over X3.
  for (Index c = 0; c < nv; ++c)
    for (Index dlm = 0; dlm < voo; ++dlm) Rp[dlm + voo * c] = Rvvoo[c + nv * dlm];
  {
    const SlabTerm lead{Rvvoo, WvoooD, no, true, 1}, trail{Rp, WvvvoD, nv, false, 1};
    slab_products(X3, &lead, &trail, nv, no, sp);
  }
  mulmm_ld(Rvvoo, int(vv), -1, X2, int(vv), 1, WooooD, int(oo), int(oo), int(vv), int(oo), 1.0, 0.0);
  mulmm_ld(Rvvoo, int(vv), 1, X2, int(vv), -1, WvvvvD, int(vv), int(vv), int(oo), int(vv), 1.0, 0.0);
  // WvovoD(a,i,b,j) = sum_dl Rvvoo(a,d,i,l) X2(b,d,j,l), one product over the (d,l) compounds.
  {
    double* Ra = arena_alloc<double>(2 * vo * vo);
    double* Xb = Ra + vo * vo;
    for (Index l = 0; l < no; ++l)
      for (Index d = 0; d < nv; ++d)
        for (Index i = 0; i < no; ++i)
          for (Index a = 0; a < nv; ++a) {
            Ra[(a + nv * i) + vo * (d + nv * l)] = Rvvoo[at4(a, d, i, l, nv, nv, no)];
            Xb[(d + nv * l) + vo * (a + nv * i)] = X2[at4(a, d, i, l, nv, nv, no)];
          }
    mulmm_ld(Ra, int(vo), 1, Xb, int(vo), 1, WvovoD, int(vo), int(vo), int(vo), int(vo), 1.0, 0.0);
    arena_free(Ra);
  }
  const double ED = h3t23_traces(IvoD, IvvD, IooD, WvoooD, WvovoD, no, nv);

  // Z1(p<q,r; s,t<u) = sum_l X2(p,q,r,l) WvoooD(s,t,u,l).
  for (Index l = 0; l < no; ++l)
    for (Index r = 0; r < no; ++r)
      for (Index q = 0; q < nv; ++q)
        for (Index p = 0; p < q; ++p) X2r[(pair_at(p, q) + npv * r) + nv2o * l] = X2[at4(p, q, r, l, nv, nv, no)];
  for (Index l = 0; l < no; ++l)
    for (Index u = 0; u < no; ++u)
      for (Index t = 0; t < u; ++t)
        for (Index q = 0; q < nv; ++q) Wr[(q + nv * pair_at(t, u)) + nvo2 * l] = WvoooD[at4(q, t, u, l, nv, no, no)];
  // Rows and columns meet l (d) of the spin count of their pair less their single index.
  Classed c1 = classed_alloc(nv2o, no, nvo2), c2 = classed_alloc(nvo2, nv, nv2o);
  for (Index r = 0; r < no; ++r)
    for (Index q = 0; q < nv; ++q)
      for (Index p = 0; p < q; ++p) {
        c1.rc[pair_at(p, q) + npv * r] = spin_class(sp.bv(p) + sp.bv(q) - sp.bo(r));
        c2.cc[pair_at(p, q) + npv * r] = spin_class(sp.bv(p) + sp.bv(q) - sp.bo(r));
      }
  for (Index u = 0; u < no; ++u)
    for (Index t = 0; t < u; ++t)
      for (Index q = 0; q < nv; ++q) {
        c1.cc[q + nv * pair_at(t, u)] = spin_class(sp.bo(t) + sp.bo(u) - sp.bv(q));
        c2.rc[q + nv * pair_at(t, u)] = spin_class(sp.bo(t) + sp.bo(u) - sp.bv(q));
      }
  for (Index l = 0; l < no; ++l) c1.kc[l] = sp.bo(l);
  for (Index d = 0; d < nv; ++d) c2.kc[d] = sp.bv(d);
  classed_product(Z1, c1, X2r, nv2o, 1, Wr, nvo2, -1, 0.0);
  // Z2(a,i<j; b<c,k) = sum_d X2(a,d,i,j) WvvvoD(b,c,d,k).
  for (Index d = 0; d < nv; ++d)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < j; ++i)
        for (Index a = 0; a < nv; ++a) X2p[(a + nv * pair_at(i, j)) + nvo2 * d] = X2[at4(a, d, i, j, nv, nv, no)];
  for (Index k = 0; k < no; ++k)
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < c; ++b)
        for (Index d = 0; d < nv; ++d) Wp[d + nv * (pair_at(b, c) + npv * k)] = WvvvoD[at4(b, c, d, k, nv, nv, nv)];
  classed_product(Z2, c2, X2p, nvo2, 1, Wp, nv, 1, 0.0);
  // Z3(a<b, i<j; c,k) = sum_dl X3(a,b,d,i,j,l) WvovoD(d,l,c,k).
  VoClasses vc = vo_classes(sp, nv, no);
  pair_ring_products(Z3, vc, X3, WvovoD, nv, no);
  // Z4(a<b<c, i; j,k) = sum_lm X3(a,b,c,i,l,m) WooooD(l,m,j,k).
  virtual_columns(Xt, X3, nv, no, sp);
  Classed c4 = classed_alloc(nA * no, oo, oo);
  triple_less_one_classes(c4.rc, true, sp, nv, no);
  occupied_pair_classes(c4.kc, sp, no);
  occupied_pair_classes(c4.cc, sp, no);
  classed_product(Z4, c4, Xt, nA * no, 1, WooooD, oo, 1, 0.0);
  // Z5(b<c; a, i<j<k) = 2 sum_d<e WvvvvD(d,e,b,c) X3(d,e,a,i,j,k), both antisymmetric in (d,e).
  gather_occupied_triples(X3k, X3, nv, no, sp);
  for (Index c = 0; c < nv; ++c)
    for (Index b = 0; b < c; ++b)
      for (Index e = 0; e < nv; ++e)
        for (Index d = 0; d < e; ++d) Wvp[pair_at(d, e) + npv * pair_at(b, c)] = WvvvvD[at4(d, e, b, c, nv, nv, nv)];
  Classed c5 = classed_alloc(npv, npv, nv * nK);
  virtual_pair_classes(c5.rc, true, sp, nv);
  virtual_pair_classes(c5.kc, true, sp, nv);
  triple_less_virtual_classes(c5.cc, sp, nv, no);
  classed_product(Z5, c5, Wvp, npv, -1, X3k, npv, 1, 0.0, 2.0);

  h3t23_elements(R3, X2, X3, Xt, IvvD, IooD, IvoD, ED, {Z1, &c1}, {Z2, &c2}, Z3, vc, {Z4, &c4}, {Z5, &c5}, no, nv, sp);
  classed_free(c5);
  classed_free(c4);
  vo_classes_free(vc);
  classed_free(c2);
  classed_free(c1);
  if (copies == Copies::written) spread_triples(R3, nv, no, sp);
  arena_free(block);
}

void sci_H3T13_mm(double* R3, const double* X1, const double* X3, const double* Fvo, const double* Rvooo,
                  const double* Rvvvo, double x, int No, int Nv, Copies copies, SpinSplit spins) {
  const Index no = No, nv = Nv, vv = nv * nv, oo = no * no, vo = nv * no, voo = vo * no;
  const Split sp = split_of(spins, no, nv);
  const Index nK = triples(no), nA = triples(nv), npv = pairs(nv), npo = pairs(no);
  if (nK == 0 || nA == 0) return;
  const Index sizes[21] = {oo * oo, vo * vo, vo * vo, vv * oo, 2 * vv * oo, vv * oo, vv * vv, oo, oo, vv, vv,
                           vv * oo, 2 * voo * no, vo * vo, vo * npv * npo, npv * nv * nK, vv * nv * nK,
                           oo * no * nA, oo * no * nA, npv * vv, nA * oo * no};
  double* w[21];
  double* block = arena_carve(w, 21, [&](int k) { return sizes[k]; });
  double *WooooH = w[0], *WvovoP = w[1], *WvovoH = w[2], *TP = w[3], *TH = w[4], *TF = w[5], *WvvvvP = w[6],
         *IooH = w[7], *IooF = w[8], *IvvP = w[9], *IvvF = w[10], *Pt = w[11], *Rq = w[12], *M = w[13],
         *Q = w[14], *X3k = w[15], *Z10 = w[16], *X3o = w[17], *Z16 = w[18], *Wq = w[19], *Xt = w[20];
  const double EF =
      h3t13_dressings(WvovoP, WvovoH, IvvP, IvvF, WvvvvP, WooooH, IooH, IooF, X1, Fvo, Rvooo, Rvvvo, no, nv);
  triples_projections(TP, TH, TF, Pt, Rq, X3, Fvo, Rvooo, Rvvvo, nv, no, sp);

  // Q(x,p; y<z; q<r) = sum_dl (WvovoP - WvovoH)(d,p,x,l) X3(d,y,z,l,q,r).
  for (Index l = 0; l < no; ++l)
    for (Index d = 0; d < nv; ++d)
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a)
          M[(a + nv * i) + vo * (d + nv * l)] = WvovoP[at4(d, i, a, l, nv, no, nv)] - WvovoH[at4(d, i, a, l, nv, no, nv)];
  VoClasses vc = vo_classes(sp, nv, no);
  ring_products(Q, vc, M, X3, nv, no);
  // Z10(x,y; z, K) = 2 sum_d<e WvvvvP(d,e,x,y) X3(d,e,z,K), both antisymmetric in (d,e).
  gather_occupied_triples(X3k, X3, nv, no, sp);
  gather_leading_pairs(Wq, WvvvvP, nv, vv);
  Classed c10 = classed_alloc(vv, npv, nv * nK);
  virtual_pair_classes(c10.rc, false, sp, nv);
  virtual_pair_classes(c10.kc, true, sp, nv);
  triple_less_virtual_classes(c10.cc, sp, nv, no);
  classed_product(Z10, c10, Wq, npv, -1, X3k, npv, 1, 0.0, 2.0);
  // Z16(x,y; z, A) = sum_lm WooooH(x,y,l,m) X3(A,l,m,z).
  virtual_columns(Xt, X3, nv, no, sp);
  gather_virtual_triples(X3o, Xt, nv, no);
  Classed c16 = classed_alloc(oo, oo, no * nA);
  occupied_pair_classes(c16.rc, sp, no);
  occupied_pair_classes(c16.kc, sp, no);
  triple_less_one_classes(c16.cc, false, sp, nv, no);
  classed_product(Z16, c16, WooooH, oo, 1, X3o, oo, 1, 0.0);

  h3t13_elements(R3, X1, X3, Xt, TP, TH, TF, IooF, IooH, IvvP, IvvF, EF, Q, vc, {Z10, &c10}, {Z16, &c16}, x, no, nv,
                 sp);
  classed_free(c16);
  classed_free(c10);
  vo_classes_free(vc);
  if (copies == Copies::written) spread_triples(R3, nv, no, sp);
  arena_free(block);
}

void sci_H2T3_mm(double* G2, const double* T3, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
                 int Nv, SpinSplit spins) {
  const Index no = No, nv = Nv, vv = nv * nv, oo = no * no, voo = nv * oo;
  const Split sp = split_of(spins, no, nv);
  const Index sizes[5] = {vv * oo, 2 * vv * oo, vv * oo, vv * oo, 2 * voo * no};
  double* w[5];
  double* block = arena_carve(w, 5, [&](int k) { return sizes[k]; });
  double *TP = w[0], *TH = w[1], *TF = w[2], *Pt = w[3], *Rq = w[4];
  triples_projections(TP, TH, TF, Pt, Rq, T3, Fvo, Rvooo, Rvvvo, nv, no, sp);
  h2t3_elements(G2, TP, TH, TF, no, nv);
  arena_free(block);
}

void sci_H3T22_mm(double* R3, const double* X2, const double* Y2, const double* Fvo, const double* Rvooo,
                  const double* Rvvvo, double x, int No, int Nv, Copies copies, SpinSplit spins) {
  const Index no = No, nv = Nv, vv = nv * nv, vo = nv * no, voo = vo * no, vvo = vv * no;
  const Split sp = split_of(spins, no, nv);
  if (triples(no) == 0 || triples(nv) == 0) return;
  const Index npv = pairs(nv), npo = pairs(no), nvo2 = nv * npo, nv2o = npv * no;
  const Index sizes[16] = {voo * no, voo * no, voo * no, vvo * nv, vvo * nv, vo, vo, vo, nvo2 * no, nv2o * nv,
                           nvo2 * nv, nvo2 * nv, nv2o * nvo2, nv2o * voo, nvo2 * vvo, nv2o * no};
  double* w[16];
  double* block = arena_carve(w, 16, [&](int k) { return sizes[k]; });
  double *WvoooP = w[0], *WvoooH = w[1], *WvoooF = w[2], *WvvvoP = w[3], *WvvvoH = w[4], *IvoP = w[5], *IvoH = w[6],
         *IvoF = w[7], *Gp = w[8], *WHp = w[9], *Y2p = w[10], *Y2q = w[11], *ZG = w[12], *ZO = w[13], *ZP = w[14],
         *Y2r = w[15];
  // The intermediates of the loops, by products: WvvvoP(d,b;c,i) = sum_el Rvvvo(d,e,b,l) X2(c,e,i,l),
  // WvoooP(c,l;j,k) = sum_de Rvvvo(d,e,c,l) X2(d,e,j,k), WvoooH(c,j;k,l) = sum_dm X2(d,c,m,j) Rvooo(d,k,m,l),
  // WvvvoH(a,b;d,i) = sum_lm X2(a,b,l,m) Rvooo(d,i,l,m).
  const Index more[4] = {vv * vo, vo * vo, vo * vo, vo * no * no};
  double* v4[4];
  double* extra = arena_carve(v4, 4, [&](int k) { return more[k]; });
  double *Ap = v4[0], *Bp = v4[1], *Cp = v4[2], *Dp = v4[3];
  for (Index l = 0; l < no; ++l)
    for (Index e = 0; e < nv; ++e)
      for (Index b = 0; b < nv; ++b)
        for (Index d = 0; d < nv; ++d) Ap[(d + nv * b) + vv * (e + nv * l)] = Rvvvo[at4(d, e, b, l, nv, nv, nv)];
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index l = 0; l < no; ++l)
        for (Index e = 0; e < nv; ++e) Bp[(e + nv * l) + vo * (c + nv * i)] = X2[at4(c, e, i, l, nv, nv, no)];
  mulmm_ld(Ap, int(vv), 1, Bp, int(vo), 1, WvvvoP, int(vv), int(vv), int(vo), int(vo), 1.0, 0.0);
  mulmm_ld(Rvvvo, int(vv), -1, X2, int(vv), 1, WvoooP, int(vo), int(vo), int(vv), int(no * no), 1.0, 0.0);
  for (Index m = 0; m < no; ++m)
    for (Index d = 0; d < nv; ++d)
      for (Index j = 0; j < no; ++j)
        for (Index c = 0; c < nv; ++c) Cp[(c + nv * j) + vo * (d + nv * m)] = X2[at4(d, c, m, j, nv, nv, no)];
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k)
      for (Index m = 0; m < no; ++m)
        for (Index d = 0; d < nv; ++d) Dp[(d + nv * m) + vo * (k + no * l)] = Rvooo[at4(d, k, m, l, nv, no, no)];
  mulmm_ld(Cp, int(vo), 1, Dp, int(vo), 1, WvoooH, int(vo), int(vo), int(vo), int(no * no), 1.0, 0.0);
  mulmm_ld(X2, int(vv), 1, Rvooo, int(vo), -1, WvvvoH, int(vv), int(vv), int(no * no), int(vo), 1.0, 0.0);
  arena_free(extra);
  h3t22_traces(IvoP, IvoH, IvoF, WvoooF, WvvvoP, WvvvoH, X2, Fvo, no, nv);

  // ZG(x<y,p; z,q<r) = sum_l Y2(x,y,p,l) (2 WvoooF + WvoooP)(z,l,q,r) + sum_d WvvvoH(x,y,d,p) Y2(z,d,q,r).
  for (Index l = 0; l < no; ++l)
    for (Index p = 0; p < no; ++p)
      for (Index y = 0; y < nv; ++y)
        for (Index x = 0; x < y; ++x) Y2r[(pair_at(x, y) + npv * p) + nv2o * l] = Y2[at4(x, y, p, l, nv, nv, no)];
  for (Index r = 0; r < no; ++r)
    for (Index q = 0; q < r; ++q)
      for (Index z = 0; z < nv; ++z)
        for (Index l = 0; l < no; ++l) {
          const Index at = at4(z, l, q, r, nv, no, no);
          Gp[l + no * (z + nv * pair_at(q, r))] = 2.0 * WvoooF[at] + WvoooP[at];
        }
  // Rows (x<y,p) meet l or d of the spin count of (x,y) less p, columns (z,q<r) of (q,r) less z.
  Classed cg = classed_alloc(nv2o, no, nvo2), co = classed_alloc(nv2o, no, voo), cp = classed_alloc(nvo2, nv, vvo);
  for (Index p = 0; p < no; ++p)
    for (Index y = 0; y < nv; ++y)
      for (Index x = 0; x < y; ++x)
        cg.rc[pair_at(x, y) + npv * p] = co.rc[pair_at(x, y) + npv * p] = spin_class(sp.bv(x) + sp.bv(y) - sp.bo(p));
  for (Index r = 0; r < no; ++r)
    for (Index q = 0; q < r; ++q)
      for (Index z = 0; z < nv; ++z)
        cg.cc[z + nv * pair_at(q, r)] = cp.rc[z + nv * pair_at(q, r)] = spin_class(sp.bo(q) + sp.bo(r) - sp.bv(z));
  for (Index l = 0; l < no; ++l) cg.kc[l] = co.kc[l] = sp.bo(l);
  for (Index d = 0; d < nv; ++d) cp.kc[d] = sp.bv(d);
  for (Index r = 0; r < no; ++r)
    for (Index q = 0; q < no; ++q)
      for (Index z = 0; z < nv; ++z) co.cc[z + nv * q + vo * r] = spin_class(sp.bo(q) + sp.bo(r) - sp.bv(z));
  for (Index p = 0; p < no; ++p)
    for (Index z = 0; z < nv; ++z)
      for (Index y = 0; y < nv; ++y) cp.cc[y + nv * z + vv * p] = spin_class(sp.bv(y) + sp.bv(z) - sp.bo(p));
  classed_product(ZG, cg, Y2r, nv2o, 1, Gp, no, 1, 0.0);
  for (Index d = 0; d < nv; ++d)
    for (Index p = 0; p < no; ++p)
      for (Index y = 0; y < nv; ++y)
        for (Index x = 0; x < y; ++x) WHp[(pair_at(x, y) + npv * p) + nv2o * d] = WvvvoH[at4(x, y, d, p, nv, nv, nv)];
  for (Index r = 0; r < no; ++r)
    for (Index q = 0; q < r; ++q)
      for (Index d = 0; d < nv; ++d)
        for (Index z = 0; z < nv; ++z) {
          Y2p[d + nv * (z + nv * pair_at(q, r))] = Y2[at4(z, d, q, r, nv, nv, no)];
          Y2q[(z + nv * pair_at(q, r)) + nvo2 * d] = Y2[at4(z, d, q, r, nv, nv, no)];
        }
  {
    Classed cd = classed_alloc(nv2o, nv, nvo2);
    std::copy(cg.rc, cg.rc + nv2o, cd.rc);
    std::copy(cg.cc, cg.cc + nvo2, cd.cc);
    std::copy(cp.kc, cp.kc + nv, cd.kc);
    classed_product(ZG, cd, WHp, nv2o, 1, Y2p, nv, 1, 1.0);
    classed_free(cd);
  }
  // ZO(x<y,p; z,q,r) = sum_l Y2(x,y,p,l) WvoooH(z,q,r,l).
  classed_product(ZO, co, Y2r, nv2o, 1, WvoooH, voo, -1, 0.0);
  // ZP(x,q<r; y,z,p) = sum_d Y2(x,d,q,r) WvvvoP(d,y,z,p).
  classed_product(ZP, cp, Y2q, nvo2, 1, WvvvoP, nv, 1, 0.0);

  h3t22_elements(R3, Y2, IvoF, IvoP, IvoH, {ZG, &cg}, {ZO, &co}, {ZP, &cp}, x, no, nv, sp);
  classed_free(cp);
  classed_free(co);
  classed_free(cg);
  if (copies == Copies::written) spread_triples(R3, nv, no, sp);
  arena_free(block);
}

void sci_H2T13_mm(double* R2, const double* X1, const double* T3, const double* V, double x, int No, int Nv,
                  SpinSplit spins) {
  const Index no = No, nv = Nv, vv = nv * nv, oo = no * no, voo = nv * oo;
  const Split sp = split_of(spins, no, nv);
  const Index sizes[9] = {voo * no,     vv * nv * no, nv * no, nv * no, vv * oo,
                          2 * vv * oo, vv * oo,      vv * oo, 2 * voo * no};
  double* w[9];
  double* block = arena_carve(w, 9, [&](int k) { return sizes[k]; });
  double *Ivooo = w[0], *Ivvvo = w[1], *Ivo = w[2], *Svo = w[3], *TP = w[4], *TH = w[5], *TF = w[6], *Pt = w[7],
         *Rq = w[8];
  // The singles-dressed blocks of the loops, by the same sums.
  h2t13_dressings(Ivooo, Ivvvo, Ivo, X1, V, no, nv);
  // Svo(a,i) = sum_klcd T3(d,c,a,l,k,i) V(d,c,l,k).
  for (Index i = 0; i < no; ++i) pair_dots(Svo + nv * i, T3, V, i, nv, no, sp);
  // The sums over T3 are the projections of T3 through Ivo, Ivooo and Ivvvo: the symmetrised triples of
  // the loops are twice (four times for the Ivo term) the antisymmetric ones.
  triples_projections(TP, TH, TF, Pt, Rq, T3, Ivo, Ivooo, Ivvvo, nv, no, sp);
  h2t13_elements(R2, X1, Svo, TP, TH, TF, x, no, nv);
  arena_free(block);
}

// (sci_T12_spread, sci_H3T1_spread, sci_H3T2_spread, sci_T3_spread and the canonical sums and copies are
// generated: gen/triples_matrix_products.cpp.)

void sci_T3_copies(double* T3, int No, int Nv, SpinSplit spins) {
  spread_triples(T3, Nv, No, split_of(spins, No, Nv));
}

// The doubles terms of sci_H2T2 by products, Y antisymmetric: with
//   A(a,b,i,j) = sum_c Fvv(a,c) Y(c,b,i,j),  B(a,b,i,j) = sum_k Y(a,b,i,k) Foo(j,k),
//   L(a<b,i<j) = sum_{c<d} Rvvvv(c,d,a,b) Y(c,d,i,j) + sum_{k<l} Y(a,b,k,l) Roooo(k,l,i,j),
//   Z(a,i;b,j) = sum_ck Rvovo(c,i,a,k) Y(c,b,k,j)
// the element is A(a,b,i,j) - A(b,a,i,j) + B(a,b,j,i) - B(a,b,i,j) + L
// - Z(a,i;b,j) + Z(b,i;a,j) + Z(a,j;b,i) - Z(b,j;a,i). The ladders run per
// pair class and the ring per vo group g, whose columns are the compounds of
// group 2 - g (the amplitudes' spins balance).
void sci_H2T2_mm(double* G2, const double* T2, const double* Foo, const double* Fvv, const double* Roooo,
                 const double* Rvovo, const double* Rvvvv, int No, int Nv, SpinSplit spins) {
  const Index no = No, nv = Nv, vv = nv * nv, oo = no * no, vo = nv * no, npv = pairs(nv), npo = pairs(no);
  if (no <= 0 || nv <= 0) return;
  const Split sp = split_of(spins, no, nv);
  VoClasses vc = vo_classes(sp, nv, no);
  const Index sizes[7] = {Fvv ? vv * oo : 0, Foo ? vv * oo : 0, npv * npo, 3 * vo * vo, npv * npv, npv * npo,
                          npo * npo};
  double* w[7];
  double* block = arena_carve(w, 7, [&](int k) { return sizes[k]; });
  double *A = w[0], *B = w[1], *L = w[2], *Z = w[3], *Rg = w[4], *Tg = w[5], *Og = w[6];
  double *Wg = Z + vo * vo, *Yg = Wg + vo * vo;
  if (Fvv) mulmm_ld(Fvv, int(nv), 1, T2, int(nv), 1, A, int(nv), int(nv), int(nv), int(nv * oo), 1.0, 0.0);
  if (Foo) mulmm_ld(T2, int(vv * no), 1, Foo, int(no), -1, B, int(vv * no), int(vv * no), int(no), int(no), 1.0, 0.0);
  // The particle and hole ladders per class n of beta counts, L(n) from at[n].
  Index lat[3] = {0, 0, 0};
  Index at = 0;
  for (int n = 0; n < 3; ++n) {
    const Index V = vc.vcount[n], O = vc.ocount[n];
    lat[n] = at;
    if (V * O == 0) continue;
    for (Index b = 0; b < nv; ++b)
      for (Index a = 0; a < b; ++a) {
        if (vc.vcls[pair_at(a, b)] != n) continue;
        const Index r = vc.vloc[pair_at(a, b)];
        for (Index d = 0; d < nv; ++d)
          for (Index c = 0; c < d; ++c)
            if (vc.vcls[pair_at(c, d)] == n) Rg[r + V * vc.vloc[pair_at(c, d)]] = Rvvvv[at4(c, d, a, b, nv, nv, nv)];
        for (Index j = 0; j < no; ++j)
          for (Index i = 0; i < j; ++i)
            if (vc.ocls[pair_at(i, j)] == n) Tg[r + V * vc.oloc[pair_at(i, j)]] = T2[at4(a, b, i, j, nv, nv, no)];
      }
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < j; ++i) {
        if (vc.ocls[pair_at(i, j)] != n) continue;
        const Index u = vc.oloc[pair_at(i, j)];
        for (Index l = 0; l < no; ++l)
          for (Index k = 0; k < l; ++k)
            if (vc.ocls[pair_at(k, l)] == n) Og[vc.oloc[pair_at(k, l)] + O * u] = Roooo[at4(k, l, i, j, no, no, no)];
      }
    mulmm_ld(Rg, int(V), 1, Tg, int(V), 1, L + at, int(V), int(V), int(V), int(O), 1.0, 0.0);
    mulmm_ld(Tg, int(V), 1, Og, int(O), 1, L + at, int(V), int(V), int(O), int(O), 1.0, 1.0);
    at += V * O;
  }
  // The ring per group g: rows and summed compounds of g, columns of 2 - g.
  Index zat[3] = {-1, -1, -1};
  at = 0;
  for (int g = 0; g < 3; ++g) {
    const Index G = vc.size[g], H = vc.size[2 - g];
    if (G * H == 0) continue;
    const Index *mg = vc.member + vc.start[g], *mh = vc.member + vc.start[2 - g];
    for (Index t = 0; t < G; ++t) {
      const Index c = mg[t] % nv, k = mg[t] / nv;
      for (Index r = 0; r < G; ++r) Wg[r + G * t] = Rvovo[at4(c, mg[r] / nv, mg[r] % nv, k, nv, no, nv)];
      for (Index u = 0; u < H; ++u) Yg[t + G * u] = T2[at4(c, mh[u] % nv, k, mh[u] / nv, nv, nv, no)];
    }
    mulmm_ld(Wg, int(G), 1, Yg, int(G), 1, Z + at, int(G), int(G), int(G), int(H), 1.0, 0.0);
    zat[g] = at;
    at += G * H;
  }
  h2t2_elements(G2, A, B, L, lat, Z, zat, vc, Fvv != nullptr, Foo != nullptr, no, nv, sp);
  arena_free(block);
  vo_classes_free(vc);
}

void sci_H2T22_mm(double* R2, const double* X2, const double* Y2, const double* V2, double x, int No, int Nv,
                  SpinSplit spins) {
  const Index no = No, nv = Nv, vv = nv * nv, oo = no * no, vo = nv * no;
  const Split sp = split_of(spins, no, nv);
  if (no <= 0 || nv <= 0) return;
  const Index sizes[8] = {oo * oo, vo * vo, oo, vv, vo * vo, vo * vo, vo * vo, vv * oo};
  double* w[8];
  double* block = arena_carve(w, 8, [&](int k) { return sizes[k]; });
  double *Woooo = w[0], *Wvovo = w[1], *Ioo = w[2], *Ivv = w[3], *Vp = w[4], *Xp = w[5], *RG = w[6], *L = w[7];
  // Woooo(k,l,i,j) = 1/2 sum_cd V2(c,d,k,l) X2(c,d,i,j).
  mulmm_ld(V2, int(vv), -1, X2, int(vv), 1, Woooo, int(oo), int(oo), int(vv), int(oo), 0.5, 0.0);
  // Wvovo(e,m,b,j) = 1/2 sum_fn V2(e,f,m,n) X2(b,f,j,n).
  for (Index n = 0; n < no; ++n)
    for (Index f = 0; f < nv; ++f)
      for (Index m = 0; m < no; ++m)
        for (Index e = 0; e < nv; ++e) {
          Vp[(e + nv * m) + vo * (f + nv * n)] = V2[at4(e, f, m, n, nv, nv, no)];
          Xp[(f + nv * n) + vo * (e + nv * m)] = X2[at4(e, f, m, n, nv, nv, no)];
        }
  mulmm_ld(Vp, int(vo), 1, Xp, int(vo), 1, Wvovo, int(vo), int(vo), int(vo), int(vo), 0.5, 0.0);
  const double Exv = h2t22_traces(Ioo, Ivv, Wvovo, no, nv);
  // The ring RG(a,i;b,j) = sum_em Y2(a,e,i,m) Wvovo(e,m,b,j); with Y2 antisymmetric its four terms
  // are RG(a,i;b,j) - RG(b,i;a,j) - RG(a,j;b,i) + RG(b,j;a,i). The ladder L = Y2 Woooo.
  for (Index m = 0; m < no; ++m)
    for (Index e = 0; e < nv; ++e)
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a) Vp[(a + nv * i) + vo * (e + nv * m)] = Y2[at4(a, e, i, m, nv, nv, no)];
  mulmm_ld(Vp, int(vo), 1, Wvovo, int(vo), 1, RG, int(vo), int(vo), int(vo), int(vo), 1.0, 0.0);
  mulmm_ld(Y2, int(vv), 1, Woooo, int(oo), 1, L, int(vv), int(vv), int(oo), int(oo), 1.0, 0.0);
  h2t22_elements(R2, Y2, Exv, Ivv, Ioo, RG, L, x, no, nv, sp);
  arena_free(block);
}

void sci_H1T3_mm(double* G1, const double* T3, const double* Rvvoo, int No, int Nv, SpinSplit spins) {
  const Index no = No, nv = Nv;
  const Split sp = split_of(spins, no, nv);
  // T3(a,b,c,i,j,k) = T3(b,c,a,j,k,i).
  double* y = arena_alloc<double>(nv);
  for (Index i = 0; i < no; ++i) {
    pair_dots(y, T3, Rvvoo, i, nv, no, sp);
    for (Index a = 0; a < nv; ++a) G1[at2(a, i, nv)] += 0.25 * y[a];
  }
  arena_free(y);
}

}  // namespace qv
