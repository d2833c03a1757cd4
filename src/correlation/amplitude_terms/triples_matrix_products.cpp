// The machinery of the CCSDT terms with triples on matrix products (sci_H3T3,
// sci_H3T22, sci_H3T13, sci_H3T23, sci_H2T3, sci_H2T13, sci_H1T3 and the
// doubles terms sci_H2T2 and sci_H2T22): the classed, ring and slab products,
// the gathers of X3 they and several kernels share, and the sweep that writes
// the signed copies, and sci_H2T2_mm. The other kernels' own rows (their
// gathers, class tables and product calls, each under its equation) are
// generated into gen/triples_product_rows.cpp, the element loops and the
// _spread kernels into gen/triples_matrix_products.cpp.
//
// The generated loops (gen/triples_triples_terms.cpp, gen/triples_products.cpp,
// gen/triples_doubles_terms.cpp, gen/singles_triples_products.cpp) sum every
// term of a canonical element a < b < c, i < j < k apart; the kernels on
// products form each family of terms as one product into an intermediate Z
// whose free indices are those of the element, and the element reads Z at the
// positions of its signed terms. Antisymmetry of T3 (X3) and of the integrals
// turns every term of a family into one Z, e.g. for H3T3
//   ladder  P(a,b,c,K) = sum_de Rvvvv(d,e,a,b) T3(d,e,c,K),
//           p = P(a,b,c) - P(a,c,b) + P(b,c,a), K = (i,j,k);
//   holes   H(i,j,k,A) = sum_lm Roooo(l,m,i,j) T3(A,l,m,k),
//           h = H(i,j,k) - H(i,k,j) + H(j,k,i), A = (a,b,c);
//   rings   Q(x,p;y,z;q,r) = sum_dl Rvovo(d,p,x,l) T3(d,y,z,l,q,r),
//           r = - sum over the nine (x,p) with the signs of A(a/bc) A(i/jk).
// Pairs and triples of the open indices are packed (p < q, p < q < r) where
// every read has them ascending, and a sum over an antisymmetric pair runs
// over d < e twice. Only the order of the sums differs from the loops:
// results agree to rounding (the _spread kernels to the bit). The signed
// copies are written by one sweep in storage order; every triples kernel sets
// the elements with a repeated index to zero. With Copies::left a kernel sets
// the canonical elements only, so a residual of several terms pays for one
// sweep (sci_T3_copies) instead of one a term.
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

namespace {

// The gathers of the ring products, out of line: inside the class-block loop their pointers spilled (a
// third more instructions in the pair rings). B(k, y<z of n1 beta, q<r of n2) = X3(d,y,z,l,q,r) for the
// members k = d + Nv l of the group, at the pairs' places in their classes.
[[gnu::noinline]] void ring_gather(double* B, const double* X3, const VoClasses& vc, const Index* mem, Index G, int n1,
                                   int n2, Index nv, Index no) {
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
}

// b(a<b of n1 beta, i<j of n2) = X3(a,b,d,i,j,l) at the pairs' places in their classes.
[[gnu::noinline]] void pair_ring_gather(double* b, const double* X3, const VoClasses& vc, Index d, Index l, int n1,
                                        int n2, Index nv, Index no) {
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

}  // namespace

// Q(x,p; y<z; q<r) = sum_dl M(x,p; d,l) X3(d,y,z,l,q,r), M vo x vo coupling
// equal d only: for each class (y<z of n1 beta, q<r of n2) the compounds
// of d = n2 - n1. Block c = n1 + 3 n2 holds Q(group row, yz + q<r local)
// from rings.at[c]; ring_at reads it (zero where spin makes it so).
void ring_products(double* Q, VoClasses& vc, const double* M, const double* X3, Index nv, Index no) {
  for_class_blocks(Q, vc, M, nv, no,
                   [&](double* Qc, const double* Mg, double* B, const Index* mem, Index G, int n1, int n2, Index cols) {
                     ring_gather(B, X3, vc, mem, G, n1, n2, nv, no);
                     mulmm_ld(Mg, int(G), 1, B, int(G), 1, Qc, int(G), int(G), int(G), int(cols), 1.0, 0.0);
                   });
}

// Z(a<b, i<j; c,k) = sum_dl X3(a,b,d,i,j,l) W(d,l; c,k), W vo x vo coupling
// equal d only: block c = n1 + 3 n2 for a<b of n1 beta and i<j of n2 holds
// Z(ab + ij local, group column) from vc.at[c]; pair_ring_at reads it.
void pair_ring_products(double* Z, VoClasses& vc, const double* X3, const double* W, Index nv, Index no) {
  for_class_blocks(Z, vc, W, nv, no,
                   [&](double* Zc, const double* Wg, double* B, const Index* mem, Index G, int n1, int n2, Index rows) {
                     for (Index k = 0; k < G; ++k)
                       pair_ring_gather(B + rows * k, X3, vc, mem[k] % nv, mem[k] / nv, n1, n2, nv, no);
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
// The operands are gathered from the members of each class in ascending order, listed in rl, kl and cl (a
// class check per element cost about as much as the copy); the class tables then take the reading keys,
// which go to rl and cl.
void classed_product(double* C, Classed& z, const double* A, Index lda, int codeA, const double* B, Index ldb,
                     int codeB, double beta, double alpha) {
  auto list = [](const Index* cls, Index* member, Index n, Index count[3], Index start[3]) {
    count[0] = count[1] = count[2] = 0;
    for (Index p = 0; p < n; ++p)
      if (cls[p] >= 0) ++count[cls[p]];
    Index fill[3] = {0, count[0], count[0] + count[1]};
    for (int c = 0; c < 3; ++c) start[c] = fill[c];
    for (Index p = 0; p < n; ++p)
      if (cls[p] >= 0) member[fill[cls[p]]++] = p;
  };
  Index rs[3], ks[3], cs[3];
  list(z.rc, z.rl, z.n, z.rows, rs);
  list(z.kc, z.kl, z.k, z.ks, ks);
  list(z.cc, z.cl, z.m, z.cols, cs);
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
    const Index *R = z.rl + rs[c], *K = z.kl + ks[c], *P = z.cl + cs[c];
    if (codeA == 1)
      for (Index t = 0; t < nk; ++t) {
        const double* from = A + lda * K[t];
        for (Index s = 0; s < nr; ++s) Ac[s + nr * t] = from[R[s]];
      }
    else
      for (Index s = 0; s < nr; ++s) {
        const double* from = A + lda * R[s];
        for (Index t = 0; t < nk; ++t) Ac[s + nr * t] = from[K[t]];
      }
    if (codeB == 1)
      for (Index u = 0; u < nc; ++u) {
        const double* from = B + ldb * P[u];
        for (Index t = 0; t < nk; ++t) Bc[t + nk * u] = from[K[t]];
      }
    else
      for (Index t = 0; t < nk; ++t) {
        const double* from = B + ldb * K[t];
        for (Index u = 0; u < nc; ++u) Bc[t + nk * u] = from[P[u]];
      }
    mulmm_ld(Ac, int(nr), 1, Bc, int(nk), 1, C + z.at[c], int(nr), int(nr), int(nk), int(nc), alpha, beta);
  }
  // The reading keys: class in the top bits, the row's offset and the column's; equal classes meet.
  for (Index r = 0; r < z.n; ++r)
    if (z.rc[r] < 0) z.rc[r] = kNoRow;
  for (Index p = 0; p < z.m; ++p)
    if (z.cc[p] < 0) z.cc[p] = kNoColumn;
  for (Index c = 0; c < 3; ++c) {
    for (Index s = 0; s < z.rows[c]; ++s) z.rc[z.rl[rs[c] + s]] = (c << 48) + z.at[c] + s;
    for (Index u = 0; u < z.cols[c]; ++u) z.cc[z.cl[cs[c] + u]] = (c << 48) + z.rows[c] * u;
  }
  std::copy(z.rc, z.rc + z.n, z.rl);
  std::copy(z.cc, z.cc + z.m, z.cl);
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

namespace {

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

Range columns(const SlabTerm* t, const Split& sp, int s, Index nv, Index no) {
  if (t == nullptr) return {0, 0};
  const Range r = t->occupied ? orange(sp, s, no) : vrange(sp, s, nv);
  return {r.lo * t->width, r.n * t->width};
}

}  // namespace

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

}  // namespace triples_mm

namespace {

using namespace triples_mm;

}  // namespace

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
// group 2 - g (the amplitudes' spins balance). Hand-written: as classed
// products (copies of packed operands) the ladders took twice the scratch,
// which on two occupied spin orbitals (no triples kernel) raised the arena's
// high-water mark, a printed number, by Nv^4 / 4 doubles.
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

}  // namespace qv
