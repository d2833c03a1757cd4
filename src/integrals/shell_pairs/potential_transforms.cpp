// Pair potential transforms, the reverse road of density_transforms.cpp.
//
// Per record and shell-degree pair (lB, lA): every Cartesian pair's Hermite
// coefficients (Cxyz, or the operator sets Cxyzr, Cxyzh, Cxyzm, Cxyzmh and
// the gradient-gradient sets C4xyz, C4xyzr of integrals/auxiliary) are
// dotted with the record's potential, the Cartesian block goes to real
// solid harmonics, and each contracted shell pair adds the block times its
// two coefficients into the output (ijVLL). A shift is applied in that dot product, so a
// list can be transformed again.
//
// Tests: tests/integrals/shell_pairs/pair_transforms_test.cpp (constant
// potentials against the overlap kernel and the kinetic kernel and its
// differences, the dual identity with the density transforms, the field
// form against dipole integrals).
#include "integrals/shell_pairs/potential_transforms.hpp"

#include <cassert>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/cartesian_assembly.hpp"
#include "integrals/auxiliary/derivative_tables.hpp"
#include "integrals/auxiliary/four_component.hpp"
#include "integrals/auxiliary/hermite_coefficients.hpp"
#include "integrals/auxiliary/solid_harmonics.hpp"
#include "integrals/auxiliary/spinor_transforms.hpp"
#include "integrals/shell_pairs/angular_blocks.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/block_transfer.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kInv2Pi = 0.15915494309189535;

inline const double* row(const double* E, int i, int j) { return E + i * kHermRow + j * kHermBlock; }

// kGrad: the product and grad . grad of the two functions (C4xyz);
// kGradDeriv: their six centre derivatives (C4xyzr without II and JJ).
enum Op { kPlain, kDeriv, kField, kMoment, kMixed, kGrad, kGradDeriv };

struct Tabs {
  double* E[3];
  double* I[3];
  double* J[3];
  double* IJ[3];
  double* IIJ[3];
  double* IJJ[3];
};

// Coefficients of primitive p in the shells of a block: the first set, or
// the second (small-component) set for the matrices that ask for it.
struct Coefficients {
  int every = 0;  // matrix m takes the second set when every > 0 and m % every != 0
  const double* first(const AtomicBasisBlock* b, int p) const { return b->c1 + int64_t{p} * b->ns; }
  const double* of(const AtomicBasisBlock* b, int p, int m) const {
    return every > 0 && m % every != 0 ? b->c2 + int64_t{p} * b->ns : first(b, p);
  }
  bool zero(const AtomicBasisBlock* b, int p, int s) const {
    return b->c1[int64_t{p} * b->ns + s] == 0.0 && (every == 0 || b->c2[int64_t{p} * b->ns + s] == 0.0);
  }
};

// Shell-degree pairs that some contracted shell pair of primitives pa, pb uses.
void reached_pairs(const AtomicBasisBlock* A, const AtomicBasisBlock* B, int pa, int pb, const Coefficients& sets,
                   bool reached[100]) {
  for (int k = 0; k < 100; ++k) reached[k] = false;
  for (int s = 0; s < B->ns; ++s) {
    if (sets.zero(B, pb, s)) continue;
    for (int r = 0; r < A->ns; ++r)
      if (!sets.zero(A, pa, r)) reached[10 * B->lshell[s] + A->lshell[r]] = true;
  }
}

// Fills sub-blocks of `block` for the shell pair (lA, lB) with operator op:
// density k's component q from pot + (k pstride + p0 + (op == kPlain ? q :
// 0)) nH into sub-block k bstride + b0 + q; ncomp components. term0: per-k
// constant added to term 0 of the plain potential (or null).
void fill_blocks(Op op, double* block, const double* pot, const Tabs& t, const int32_t* Ixyz, int nH, int lA, int lB,
                 int pstride, int p0, int bstride, int b0, int ncomp, int ndens, const double* term0,
                 const double* AB) {
  const int raise = op == kPlain ? 0 : op == kDeriv || op == kField ? 1 : op == kMoment || op == kGrad ? 2 : 3;
  // C4xyzr clears room for its 30 sets even when it forms the first 12.
  const int nop = op == kPlain ? 1 : op == kDeriv ? 6 : op == kMixed ? 9 : op == kGrad ? 5 : op == kGradDeriv ? 30 : 3;
  const int c = h3(lA + lB + raise);
  assert(c <= nH);
  const int nAc = ncart(lA), nBc = ncart(lB);
  const int nsub = (2 * lA + 1) * (2 * lB + 1);
  const int64_t ncart_blk = int64_t{nAc} * nBc;
  double* work = arena_alloc<double>(int64_t{nop} * c + int64_t{ndens} * ncomp * ncart_blk);
  double* coef = work;
  double* cart = work + int64_t{nop} * c;
  const int8_t* cb = cartlist(lB);
  const int8_t* ca = cartlist(lA);
  for (int ib = 0; ib < nBc; ++ib) {
    const int ex = cb[3 * ib], ey = cb[3 * ib + 1], ez = cb[3 * ib + 2];
    for (int ia = 0; ia < nAc; ++ia) {
      const int fx = ca[3 * ia], fy = ca[3 * ia + 1], fz = ca[3 * ia + 2];
      const double *x = row(t.E[0], fx, ex), *y = row(t.E[1], fy, ey), *z = row(t.E[2], fz, ez);
      const int lx = fx + ex, ly = fy + ey, lz = fz + ez;
      switch (op) {
        case kPlain:
          Cxyz(coef, x, y, z, Ixyz, lx, ly, lz, c);
          break;
        case kDeriv:
          Cxyzr(coef, x, y, z, row(t.I[0], fx, ex), row(t.I[1], fy, ey), row(t.I[2], fz, ez), row(t.J[0], fx, ex),
                row(t.J[1], fy, ey), row(t.J[2], fz, ez), Ixyz, lx, ly, lz, c);
          break;
        case kField:
          Cxyzh(coef, x, y, z, row(t.E[0], fx + 1, ex), row(t.E[1], fy + 1, ey), row(t.E[2], fz + 1, ez), AB[0],
                AB[1], AB[2], AB[3], AB[4], AB[5], Ixyz, lx, ly, lz, c);
          break;
        case kMoment:
          Cxyzm(coef, x, y, z, row(t.I[0], fx, ex), row(t.I[1], fy, ey), row(t.I[2], fz, ez), row(t.J[0], fx, ex),
                row(t.J[1], fy, ey), row(t.J[2], fz, ez), Ixyz, lx, ly, lz, c);
          break;
        case kMixed:
          Cxyzmh(coef, x, y, z, row(t.I[0], fx, ex), row(t.I[1], fy, ey), row(t.I[2], fz, ez), row(t.J[0], fx, ex),
                 row(t.J[1], fy, ey), row(t.J[2], fz, ez), row(t.E[0], fx + 1, ex), row(t.E[1], fy + 1, ey),
                 row(t.E[2], fz + 1, ez), row(t.E[0], fx, ex + 1), row(t.E[1], fy, ey + 1), row(t.E[2], fz, ez + 1),
                 row(t.I[0], fx + 1, ex), row(t.I[1], fy + 1, ey), row(t.I[2], fz + 1, ez), row(t.I[0], fx, ex + 1),
                 row(t.I[1], fy, ey + 1), row(t.I[2], fz, ez + 1), row(t.J[0], fx + 1, ex), row(t.J[1], fy + 1, ey),
                 row(t.J[2], fz + 1, ez), row(t.J[0], fx, ex + 1), row(t.J[1], fy, ey + 1), row(t.J[2], fz, ez + 1),
                 AB[0], AB[1], AB[2], AB[3], AB[4], AB[5], Ixyz, lx, ly, lz, c);
          break;
        case kGrad:
          C4xyz(coef, x, y, z, row(t.I[0], fx, ex), row(t.I[1], fy, ey), row(t.I[2], fz, ez), row(t.J[0], fx, ex),
                row(t.J[1], fy, ey), row(t.J[2], fz, ez), row(t.IJ[0], fx, ex), row(t.IJ[1], fy, ey),
                row(t.IJ[2], fz, ez), lx, ly, lz, Ixyz, c);
          break;
        case kGradDeriv:
          C4xyzr(coef, x, y, z, row(t.I[0], fx, ex), row(t.I[1], fy, ey), row(t.I[2], fz, ez), row(t.J[0], fx, ex),
                 row(t.J[1], fy, ey), row(t.J[2], fz, ez), nullptr, nullptr, nullptr, row(t.IJ[0], fx, ex),
                 row(t.IJ[1], fy, ey), row(t.IJ[2], fz, ez), nullptr, nullptr, nullptr, row(t.IIJ[0], fx, ex),
                 row(t.IIJ[1], fy, ey), row(t.IIJ[2], fz, ez), row(t.IJJ[0], fx, ex), row(t.IJJ[1], fy, ey),
                 row(t.IJJ[2], fz, ez), lx, ly, lz, Ixyz, c);
          break;
      }
      const int64_t at = ia + int64_t{nAc} * ib;
      for (int k = 0; k < ndens; ++k)
        for (int q = 0; q < ncomp; ++q) {
          // kGradDeriv: block 2d + s is set 6s + d of C4xyzr.
          const int oq = op == kPlain ? 0 : op == kGradDeriv ? 6 * (q % 2) + q / 2 : q;
          const double* v = pot + (int64_t{k} * pstride + p0 + (op == kPlain ? q : 0)) * nH;
          double s = dot(coef + int64_t{oq} * c, v, c);
          // A constant potential: term 0 of every component of the sum.
          if (term0 != nullptr && (q == 0 || op == kGrad)) s += coef[int64_t{oq} * c] * term0[k];
          if (op == kField) s *= 0.5;
          cart[(int64_t{k} * ncomp + q) * ncart_blk + at] = s;
        }
    }
  }
  for (int k = 0; k < ndens; ++k)
    for (int q = 0; q < ncomp; ++q)
      spharm2(cart + (int64_t{k} * ncomp + q) * ncart_blk, block + (int64_t{k} * bstride + b0 + q) * nsub, lA, lB, 0);
  arena_free(work);
}

// Adds every table block times the shells' coefficients into the nmat
// matrices of V.
void ijVLL(const AngularBlockTable* t, double* V, const AtomicBasisBlock* A, const AtomicBasisBlock* B, int pa, int pb,
           int nmat, const Coefficients& sets) {
  const int nfA = A->nf;
  const int64_t nV = int64_t{nfA} * B->nf;
  for (int s = 0; s < B->ns; ++s) {
    if (sets.zero(B, pb, s)) continue;
    const int ls = B->lshell[s], nuB = B->fshell[s];
    for (int r = 0; r < A->ns; ++r) {
      if (sets.zero(A, pa, r)) continue;
      const int lr = A->lshell[r], muA = A->fshell[r];
      const int nr = 2 * lr + 1, nsb = 2 * ls + 1;
      const double* blk0 = t->block[10 * ls + lr];
      for (int m = 0; m < nmat; ++m) {
        const double c = sets.of(A, pa, m)[r] * sets.of(B, pb, m)[s];
        if (c == 0.0) continue;
        const double* blk = blk0 + int64_t{m} * nr * nsb;
        double* v = V + m * nV + muA + int64_t{nfA} * nuB;
        for (int j = 0; j < nsb; ++j)
          for (int i = 0; i < nr; ++i) v[i + int64_t{nfA} * j] += c * blk[i + nr * j];
      }
    }
  }
}

// kinds: the matrices per density of kGrad (1 or 2); small: its second
// matrix with the second coefficient sets.
void transform(Op op, const PrimitivePair* list, const double* shift, const double* A, const double* B,
               const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, double* V, int count, int ndens,
               int nvalue, int kinds = 0, int small = 0) {
  const int K = op == kPlain       ? 1
                : op == kDeriv     ? 6 + nvalue
                : op == kMixed     ? 9
                : op == kGrad      ? kinds
                : op == kGradDeriv ? 12
                                   : 3;
  clear(V, int64_t{ndens} * K * basA->nf * basB->nf, 0.0);
  if (count <= 0) return;
  const int rA = op == kPlain ? 0 : op == kMixed || op == kGradDeriv ? 2 : 1;
  const int rB = op == kPlain || op == kField ? 0 : op == kMixed || op == kGradDeriv ? 2 : 1;
  const bool derivs = op == kDeriv || op == kMoment || op == kMixed || op == kGrad || op == kGradDeriv;
  const int extra = op == kPlain ? 0 : op == kMoment || op == kGrad ? 2 : op == kMixed || op == kGradDeriv ? 3 : 1;
  (void)extra;
  Coefficients sets;
  if (op == kGrad && small != 0) sets.every = K;
  if (op == kGradDeriv && small != 0) sets.every = 2;  // block 12k + 2d + 1
  const int64_t area_len = 10000 * int64_t{ndens} * K;
  double* area = arena_alloc<double>(area_len + 18 * int64_t{kHermTable});
  Tabs t{};
  for (int d = 0; d < 3; ++d) {
    t.E[d] = area + area_len + int64_t{d} * kHermTable;
    t.I[d] = area + area_len + int64_t{3 + d} * kHermTable;
    t.J[d] = area + area_len + int64_t{6 + d} * kHermTable;
    t.IJ[d] = area + area_len + int64_t{9 + d} * kHermTable;
    t.IIJ[d] = area + area_len + int64_t{12 + d} * kHermTable;
    t.IJJ[d] = area + area_len + int64_t{15 + d} * kHermTable;
  }
  const int32_t* Ixyz = cartpos_table();
  const double AB[6] = {A[0], A[1], A[2], B[0], B[1], B[2]};
  double* term0 = shift != nullptr ? arena_alloc<double>(ndens) : nullptr;
  AngularBlockTable table;
  bool reached[100];
  for (int k = 0; k < count; ++k) {
    const PrimitivePair* r = list + k;
    const int pa = r->prim_a, pb = r->prim_b;
    const double a = basA->exps[pa], b = basB->exps[pb], p = a + b;
    const int LA = basA->lhigh[pa], LB = basB->lhigh[pb];
    assert(LA <= kPairMaxL && LB <= kPairMaxL && r->L >= LA + LB + extra && r->L <= kPairMaxDegree);
    const int nH = h3(r->L);
    reached_pairs(basA, basB, pa, pb, sets, reached);
    table.block[0] = area;
    LLNmem(&table, LA, LB, ndens * K);
    for (int d = 0; d < 3; ++d)
      xxcoef(t.E[d], LA + rA, LB + rB, A[d] - r->centre[d], B[d] - r->centre[d], p);
    // kGradDeriv reads every derivative table at the shells' own degrees.
    const int dA = op == kGradDeriv ? LA : LA + rA - 1, dB = op == kGradDeriv ? LB : LB + rB - 1;
    for (int d = 0; d < 3 && derivs; ++d) {
      CxxI(t.I[d], t.E[d], dA, dB, a);
      CxxJ(t.J[d], t.E[d], dA, dB, b);
      if (op == kGrad || op == kGradDeriv) CxxIJ(t.IJ[d], t.E[d], LA, LB, a, b);
      if (op == kGradDeriv) {
        CxxIIJ(t.IIJ[d], t.E[d], LA, LB, a, b);
        CxxIJJ(t.IJJ[d], t.E[d], LA, LB, a, b);
      }
    }
    if (term0 != nullptr)
      for (int n = 0; n < ndens; ++n) term0[n] = r->prefactor * kInv2Pi * shift[n];
    for (int lB = 0; lB <= LB; ++lB)
      for (int lA = 0; lA <= LA; ++lA) {
        if (!reached[10 * lB + lA]) continue;
        double* blk = table.block[10 * lB + lA];
        switch (op) {
          case kPlain:
            fill_blocks(kPlain, blk, r->potential, t, Ixyz, nH, lA, lB, 1, 0, 1, 0, 1, ndens, term0, AB);
            break;
          case kDeriv:
            fill_blocks(kDeriv, blk, r->potential, t, Ixyz, nH, lA, lB, nvalue + 1, 0, K, 0, 6, ndens, nullptr, AB);
            if (nvalue > 0)
              fill_blocks(kPlain, blk, r->potential, t, Ixyz, nH, lA, lB, nvalue + 1, 1, K, 6, nvalue, ndens,
                          nullptr, AB);
            break;
          case kGrad:
            fill_blocks(kGrad, blk, r->potential, t, Ixyz, nH, lA, lB, 1, 0, K, 0, K, ndens, term0, AB);
            break;
          default:
            fill_blocks(op, blk, r->potential, t, Ixyz, nH, lA, lB, 1, 0, K, 0, K, ndens, nullptr, AB);
            break;
        }
      }
    ijVLL(&table, V, basA, basB, pa, pb, ndens * K, sets);
  }
  arena_free(area);
}

// The spinor blocks of one shell-degree pair (lA, lB) of right-hand side k
// (real blocks 5k .. 5k + 4 of blk: V^LL, W0 and the z, x, y spin-dependent
// parts) added into V with the coefficients of each j group: large-large
// from block 0 with sets 1, 3; small-small from W0 plus sigma . W with sets
// 2, 4. Shells whose four coefficients are all zero on the primitive are
// skipped.
void add_spinor_blocks(double* V, double* blk, double* sub, const AtomicBasisBlock* A, const AtomicBasisBlock* B,
                       int pa, int pb, int lA, int lB, int k) {
  const int nsub = (2 * lA + 1) * (2 * lB + 1);
  constexpr int64_t kArea = 2 * 400;  // one sub-block, up to 20 x 20 complex
  double* const L[4] = {sub, sub + kArea, sub + 2 * kArea, sub + 3 * kArea};
  double* const S[4] = {sub + 4 * kArea, sub + 5 * kArea, sub + 6 * kArea, sub + 7 * kArea};
  double* b = blk + int64_t{5} * k * nsub;
  Snn_spinor(L[0], L[1], L[2], L[3], b, lA, lB, 1);
  Snn_spinor(S[0], S[1], S[2], S[3], b + nsub, lA, lB, 1);
  Vnn_spinor(S[0], S[1], S[2], S[3], b + 2 * nsub, b + 3 * nsub, b + 4 * nsub, lA, lB, 1);
  const int nfA2 = 2 * A->nf, nfB2 = 2 * B->nf;
  double* VLL = V + 2 * (2 * int64_t{k}) * nfA2 * nfB2;
  double* VSS = VLL + 2 * int64_t{nfA2} * nfB2;
  const int am = 2 * lA, ap = 2 * lA + 2, bm = 2 * lB, bp = 2 * lB + 2;
  auto row = [](const double* c, const AtomicBasisBlock* X, int p, int s) { return c[int64_t{p} * X->ns + s]; };
  for (int s = B->fsl[lB]; s < B->fsl[lB + 1]; ++s) {
    const double b1 = row(B->c1, B, pb, s), b2 = row(B->c2, B, pb, s), b3 = row(B->c3, B, pb, s),
                 b4 = row(B->c4, B, pb, s);
    if (b1 == 0.0 && b2 == 0.0 && b3 == 0.0 && b4 == 0.0) continue;
    const int fB = 2 * B->fshell[s];
    for (int r = A->fsl[lA]; r < A->fsl[lA + 1]; ++r) {
      const double a1 = row(A->c1, A, pa, r), a2 = row(A->c2, A, pa, r), a3 = row(A->c3, A, pa, r),
                   a4 = row(A->c4, A, pa, r);
      if (a1 == 0.0 && a2 == 0.0 && a3 == 0.0 && a4 == 0.0) continue;
      const int fA = 2 * A->fshell[r];
      // Sub-blocks (j-, j-), (j+, j-), (j-, j+), (j+, j+), column-major over
      // A's spinors: csubmatn's rows over B's, columns over A's.
      const int c0[4] = {fA, fA + am, fA, fA + am}, r0[4] = {fB, fB, fB + bm, fB + bm};
      const int nc[4] = {am, ap, am, ap}, nr[4] = {bm, bm, bp, bp};
      const double wl[4] = {a1 * b1, a3 * b1, a1 * b3, a3 * b3}, ws[4] = {a2 * b2, a4 * b2, a2 * b4, a4 * b4};
      for (int u = 0; u < 4; ++u) {
        if (nc[u] == 0 || nr[u] == 0) continue;
        if (wl[u] != 0.0) csubmatn(VLL, L[u], nfA2, c0[u], r0[u], nc[u], wl[u], nr[u]);
        if (ws[u] != 0.0) csubmatn(VSS, S[u], nfA2, c0[u], r0[u], nc[u], ws[u], nr[u]);
      }
    }
  }
}

}  // namespace

void ijV44bb(const PrimitivePair* list, int count, const double* A, const double* B, const AtomicBasisBlock* basA,
             const AtomicBasisBlock* basB, double* V, int ndens) {
  constexpr int K = 5;
  clear(V, 16 * int64_t{ndens} * basA->nf * basB->nf, 0.0);
  if (count <= 0) return;
  const int64_t area_len = 10000 * int64_t{ndens} * K;
  double* area = arena_alloc<double>(area_len + 12 * int64_t{kHermTable} + 16 * 400);
  Tabs t{};
  for (int d = 0; d < 3; ++d) {
    t.E[d] = area + area_len + int64_t{d} * kHermTable;
    t.I[d] = area + area_len + int64_t{3 + d} * kHermTable;
    t.J[d] = area + area_len + int64_t{6 + d} * kHermTable;
    t.IJ[d] = area + area_len + int64_t{9 + d} * kHermTable;
  }
  double* sub = area + area_len + 12 * int64_t{kHermTable};
  const int32_t* Ixyz = cartpos_table();
  const double AB[6] = {A[0], A[1], A[2], B[0], B[1], B[2]};
  auto used = [](const AtomicBasisBlock* X, int p, int s) {
    const int64_t at = int64_t{p} * X->ns + s;
    return X->c1[at] != 0.0 || X->c2[at] != 0.0 || X->c3[at] != 0.0 || X->c4[at] != 0.0;
  };
  AngularBlockTable table;
  bool reached[100];
  for (int k = 0; k < count; ++k) {
    const PrimitivePair* r = list + k;
    const int pa = r->prim_a, pb = r->prim_b;
    const double a = basA->exps[pa], b = basB->exps[pb], p = a + b;
    const int LA = basA->lhigh[pa], LB = basB->lhigh[pb];
    assert(LA <= kPairMaxL && LB <= kPairMaxL && r->L >= LA + LB + 2 && r->L <= kPairMaxDegree);
    const int nH = h3(r->L);
    for (int q = 0; q < 100; ++q) reached[q] = false;
    for (int s = 0; s < basB->ns; ++s)
      for (int q = 0; q < basA->ns && used(basB, pb, s); ++q)
        if (used(basA, pa, q)) reached[10 * basB->lshell[s] + basA->lshell[q]] = true;
    table.block[0] = area;
    LLNmem(&table, LA, LB, ndens * K);
    for (int d = 0; d < 3; ++d) {
      xxcoef(t.E[d], LA + 1, LB + 1, A[d] - r->centre[d], B[d] - r->centre[d], p);
      CxxI(t.I[d], t.E[d], LA, LB, a);
      CxxJ(t.J[d], t.E[d], LA, LB, b);
      CxxIJ(t.IJ[d], t.E[d], LA, LB, a, b);
    }
    for (int lB = 0; lB <= LB; ++lB)
      for (int lA = 0; lA <= LA; ++lA) {
        if (!reached[10 * lB + lA]) continue;
        double* blk = table.block[10 * lB + lA];
        fill_blocks(kGrad, blk, r->potential, t, Ixyz, nH, lA, lB, 1, 0, K, 0, K, ndens, nullptr, AB);
        for (int n = 0; n < ndens; ++n) add_spinor_blocks(V, blk, sub, basA, basB, pa, pb, lA, lB, n);
      }
  }
  arena_free(area);
}

void ijVbb(const PrimitivePair* list, const double* shift, const double* A, const double* B,
           const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, double* V, int count, int ndens) {
  transform(kPlain, list, shift, A, B, basA, basB, V, count, ndens, 0);
}

void ijVbbx(const PrimitivePair* list, const double* A, const double* B, const AtomicBasisBlock* basA,
            const AtomicBasisBlock* basB, double* V, int count, int ndens, int nvalue) {
  transform(kDeriv, list, nullptr, A, B, basA, basB, V, count, ndens, nvalue);
}

void ijVbbh(const PrimitivePair* list, const double* A, const double* B, const AtomicBasisBlock* basA,
            const AtomicBasisBlock* basB, double* V, int count, int ndens) {
  transform(kField, list, nullptr, A, B, basA, basB, V, count, ndens, 0);
}

void ijVbbm(const PrimitivePair* list, const double* A, const double* B, const AtomicBasisBlock* basA,
            const AtomicBasisBlock* basB, double* V, int count, int ndens) {
  transform(kMoment, list, nullptr, A, B, basA, basB, V, count, ndens, 0);
}

void ijVbbmh(const PrimitivePair* list, const double* A, const double* B, const AtomicBasisBlock* basA,
             const AtomicBasisBlock* basB, double* V, int count, int ndens) {
  transform(kMixed, list, nullptr, A, B, basA, basB, V, count, ndens, 0);
}

void ijV4bb(const PrimitivePair* list, const double* constants, const double* A, const double* B,
            const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, double* V, int count, int kinds, int sets,
            int small) {
  if (kinds != 1 && kinds != 2 && kinds != 5) stopf("\n ijV4bb: %d kinds of block (1, 2 or 5)\n", kinds);
  if (small != 0 && (basA->c2 == nullptr || basB->c2 == nullptr))
    stopf("\n ijV4bb: small-component coefficients asked for a basis without them\n");
  transform(kGrad, list, constants, A, B, basA, basB, V, count, sets, 0, kinds, small);
}

void ijV4bbx(const PrimitivePair* list, const double* A, const double* B, const AtomicBasisBlock* basA,
             const AtomicBasisBlock* basB, double* V, int count, int sets, int small) {
  if (small != 0 && (basA->c2 == nullptr || basB->c2 == nullptr))
    stopf("\n ijV4bbx: small-component coefficients asked for a basis without them\n");
  transform(kGradDeriv, list, nullptr, A, B, basA, basB, V, count, sets, 0, 0, small);
}

}  // namespace qv
