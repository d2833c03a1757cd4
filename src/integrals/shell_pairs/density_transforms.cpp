// Pair density transforms.
//
// Per record: the density block is contracted with the two primitives'
// coefficients into one angular block per shell-degree pair (l_B, l_A)
// (ijDLL), each block is turned into Cartesian form by the transposed
// harmonic transform, and every Cartesian pair adds its Hermite expansion
// coefficients (Cxyz; Cxyzr and Cxyzrr for the centre derivatives, C4xyzr
// and C4xyzrr for those of grad . grad; McMurchie and Davidson, J. Comput.
// Phys. 26 (1978) 218) weighted by the Cartesian density. The Cartesian
// and Hermite work per primitive pair does not grow with the number of
// contracted shells; blocks no shell pair reached are skipped.
//
// Tests: tests/integrals/shell_pairs/pair_transforms_test.cpp (the dual
// identity with the potential transforms, point values of the density,
// finite differences of the derivative densities); the second-derivative
// gradient form through the kinetic-correction Hessian of
// tests/integrals/one_electron/ecp_test.cpp; the two-spinor forms (the
// spinor blocks reduced to five real components by the back transforms of
// Snn_spinor and Vnn_spinor) in four_component_spinor_transforms_test.cpp.
#include "integrals/shell_pairs/density_transforms.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/cartesian_assembly.hpp"
#include "integrals/auxiliary/derivative_tables.hpp"
#include "integrals/auxiliary/four_component.hpp"
#include "integrals/auxiliary/hermite_coefficients.hpp"
#include "integrals/auxiliary/solid_harmonics.hpp"
#include "integrals/auxiliary/spinor_transforms.hpp"
#include "integrals/shell_pairs/angular_blocks.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

void LLNmem(AngularBlockTable* table, int LA, int LB, int ndens) {
  if (LA < 0 || LB < 0) return;
  double* at = table->block[0];
  for (int lB = 0; lB <= LB; ++lB)
    for (int lA = 0; lA <= LA; ++lA) {
      table->block[10 * lB + lA] = at;
      const int64_t n = int64_t{ndens} * (2 * lB + 1) * (2 * lA + 1);
      clear(at, n, 0.0);
      at += n;
    }
}

namespace {

constexpr double kInv2Pi = 0.15915494309189535;

inline const double* row(const double* E, int i, int j) { return E + i * kHermRow + j * kHermBlock; }

// Contracts the density blocks with coefficients of primitives pa (A) and pb
// (B) into the table; returns the mask of blocks (10 lB + lA) reached.
// With small > 0, block n takes the second (small-component) coefficient
// sets when n % small == 1.
uint64_t ijDLL(AngularBlockTable* t, const double* D, const AtomicBasisBlock* A, const AtomicBasisBlock* B, int pa,
               int pb, int ndens, bool reached[100], int small = 0) {
  const int nfA = A->nf, nfB = B->nf;
  const int64_t nD = int64_t{nfA} * nfB;
  for (int k = 0; k < 100; ++k) reached[k] = false;
  uint64_t any = 0;
  auto second = [&](const AtomicBasisBlock* X, int p, int s) {
    return small > 0 ? X->c2[int64_t{p} * X->ns + s] : 0.0;
  };
  for (int s = 0; s < B->ns; ++s) {
    const double cs = B->c1[pb * B->ns + s], ds = second(B, pb, s);
    if (cs == 0.0 && ds == 0.0) continue;
    const int ls = B->lshell[s], nuB = B->fshell[s];
    for (int r = 0; r < A->ns; ++r) {
      const double cr = A->c1[pa * A->ns + r], dr = second(A, pa, r);
      if (cr == 0.0 && dr == 0.0) continue;
      const int lr = A->lshell[r], muA = A->fshell[r];
      const int k = 10 * ls + lr;
      reached[k] = true;
      any = 1;
      const int nr = 2 * lr + 1, nsb = 2 * ls + 1;
      for (int n = 0; n < ndens; ++n) {
        const double c = small > 0 && n % small != 0 ? dr * ds : cr * cs;
        if (c == 0.0) continue;
        double* blk = t->block[k] + int64_t{n} * nr * nsb;
        const double* d = D + n * nD + muA + int64_t{nfA} * nuB;
        for (int j = 0; j < nsb; ++j)
          for (int i = 0; i < nr; ++i) blk[i + nr * j] += c * d[i + int64_t{nfA} * j];
      }
    }
  }
  return any;
}

// kGradFirst: the centre derivatives of the product (block 2n) plus those of
// grad . grad of the two functions (block 2n + 1), into six slots per n;
// kGradSecond: their second derivatives, 21 slots per n.
// kGradValue: the four-component value, component c of set m (block
// m ncomp + c: the product, grad . grad, the z, x, y of grad x grad) into
// one slot per set.
enum Order { kValue, kFirst, kSecond, kGradFirst, kGradSecond, kGradValue };

int raise_of(Order o) {
  return o == kValue ? 0 : o == kFirst ? 1 : o == kSecond || o == kGradValue ? 2 : o == kGradFirst ? 3 : 4;
}

struct Rows {
  const double* E[3];
  const double* I[3];
  const double* J[3];
  const double* II[3];
  const double* JJ[3];
  const double* IJ[3];
  const double* IIJ[3];
  const double* IJJ[3];
  const double* IIIJ[3];
  const double* IIJJ[3];
  const double* IJJJ[3];
};

// Adds the terms of one shell pair (lA, lB) of order `order` into H: density
// n's component k at H + (n stride + k) nH. kGradValue and kGradFirst take
// kinds blocks per slot (kGradFirst: 2, or 5 with the spin-orbit parts,
// whose derivatives need the II and JJ rows).
void add_terms(Order order, const double* block, double* H, const Rows& t, const int32_t* Ixyz, int nH, int lA,
               int lB, int stride, int ndens, int kinds = 2) {
  const int raise = raise_of(order);
  // C4xyzr clears room for all its 30 sets even when it forms the first 12.
  const int ncomp = order == kValue       ? 1
                    : order == kFirst     ? 6
                    : order == kSecond    ? 21
                    : order == kGradValue ? 5
                    : order == kGradFirst ? 30
                                          : 42;
  const int c = h3(lA + lB + raise);
  assert(c <= nH);
  const int nAc = ncart(lA), nBc = ncart(lB);
  const int nsub = (2 * lA + 1) * (2 * lB + 1);
  double* work = arena_alloc<double>(int64_t{ncomp} * c + int64_t{ndens} * nAc * nBc);
  double* coef = work;
  double* cart = work + int64_t{ncomp} * c;
  for (int n = 0; n < ndens; ++n)
    spharm2(cart + int64_t{n} * nAc * nBc, const_cast<double*>(block) + int64_t{n} * nsub, lA, lB, 1);
  const int8_t* cb = cartlist(lB);
  const int8_t* ca = cartlist(lA);
  for (int ib = 0; ib < nBc; ++ib) {
    const int ex = cb[3 * ib], ey = cb[3 * ib + 1], ez = cb[3 * ib + 2];
    for (int ia = 0; ia < nAc; ++ia) {
      const int fx = ca[3 * ia], fy = ca[3 * ia + 1], fz = ca[3 * ia + 2];
      const double *x = row(t.E[0], fx, ex), *y = row(t.E[1], fy, ey), *z = row(t.E[2], fz, ez);
      const int lx = fx + ex, ly = fy + ey, lz = fz + ez;
      if (order == kValue) {
        Cxyz(coef, x, y, z, Ixyz, lx, ly, lz, c);
      } else if (order == kGradValue) {
        C4xyz(coef, x, y, z, row(t.I[0], fx, ex), row(t.I[1], fy, ey), row(t.I[2], fz, ez), row(t.J[0], fx, ex),
              row(t.J[1], fy, ey), row(t.J[2], fz, ez), row(t.IJ[0], fx, ex), row(t.IJ[1], fy, ey),
              row(t.IJ[2], fz, ez), lx, ly, lz, Ixyz, c);
      } else if (order == kFirst) {
        Cxyzr(coef, x, y, z, row(t.I[0], fx, ex), row(t.I[1], fy, ey), row(t.I[2], fz, ez), row(t.J[0], fx, ex),
              row(t.J[1], fy, ey), row(t.J[2], fz, ez), Ixyz, lx, ly, lz, c);
      } else if (order == kGradFirst && kinds == 5) {
        C4xyzr(coef, x, y, z, row(t.I[0], fx, ex), row(t.I[1], fy, ey), row(t.I[2], fz, ez), row(t.J[0], fx, ex),
               row(t.J[1], fy, ey), row(t.J[2], fz, ez), row(t.II[0], fx, ex), row(t.II[1], fy, ey),
               row(t.II[2], fz, ez), row(t.IJ[0], fx, ex), row(t.IJ[1], fy, ey), row(t.IJ[2], fz, ez),
               row(t.JJ[0], fx, ex), row(t.JJ[1], fy, ey), row(t.JJ[2], fz, ez), row(t.IIJ[0], fx, ex),
               row(t.IIJ[1], fy, ey), row(t.IIJ[2], fz, ez), row(t.IJJ[0], fx, ex), row(t.IJJ[1], fy, ey),
               row(t.IJJ[2], fz, ez), lx, ly, lz, Ixyz, c);
      } else if (order == kGradFirst) {
        C4xyzr(coef, x, y, z, row(t.I[0], fx, ex), row(t.I[1], fy, ey), row(t.I[2], fz, ez), row(t.J[0], fx, ex),
               row(t.J[1], fy, ey), row(t.J[2], fz, ez), nullptr, nullptr, nullptr, row(t.IJ[0], fx, ex),
               row(t.IJ[1], fy, ey), row(t.IJ[2], fz, ez), nullptr, nullptr, nullptr, row(t.IIJ[0], fx, ex),
               row(t.IIJ[1], fy, ey), row(t.IIJ[2], fz, ez), row(t.IJJ[0], fx, ex), row(t.IJJ[1], fy, ey),
               row(t.IJJ[2], fz, ez), lx, ly, lz, Ixyz, c);
      } else if (order == kGradSecond) {
        C4xyzrr(coef, x, y, z, row(t.I[0], fx, ex), row(t.I[1], fy, ey), row(t.I[2], fz, ez), row(t.J[0], fx, ex),
                row(t.J[1], fy, ey), row(t.J[2], fz, ez), row(t.II[0], fx, ex), row(t.II[1], fy, ey),
                row(t.II[2], fz, ez), row(t.IJ[0], fx, ex), row(t.IJ[1], fy, ey), row(t.IJ[2], fz, ez),
                row(t.JJ[0], fx, ex), row(t.JJ[1], fy, ey), row(t.JJ[2], fz, ez), row(t.IIJ[0], fx, ex),
                row(t.IIJ[1], fy, ey), row(t.IIJ[2], fz, ez), row(t.IJJ[0], fx, ex), row(t.IJJ[1], fy, ey),
                row(t.IJJ[2], fz, ez), row(t.IIIJ[0], fx, ex), row(t.IIIJ[1], fy, ey), row(t.IIIJ[2], fz, ez),
                row(t.IIJJ[0], fx, ex), row(t.IIJJ[1], fy, ey), row(t.IIJJ[2], fz, ez), row(t.IJJJ[0], fx, ex),
                row(t.IJJJ[1], fy, ey), row(t.IJJJ[2], fz, ez), lx, ly, lz, Ixyz, c);
      } else {
        Cxyzrr(coef, x, y, z, row(t.I[0], fx, ex), row(t.I[1], fy, ey), row(t.I[2], fz, ez), row(t.J[0], fx, ex),
               row(t.J[1], fy, ey), row(t.J[2], fz, ez), row(t.II[0], fx, ex), row(t.II[1], fy, ey),
               row(t.II[2], fz, ez), row(t.JJ[0], fx, ex), row(t.JJ[1], fy, ey), row(t.JJ[2], fz, ez),
               row(t.IJ[0], fx, ex), row(t.IJ[1], fy, ey), row(t.IJ[2], fz, ez), Ixyz, lx, ly, lz, c);
      }
      for (int n = 0; n < ndens; ++n) {
        const double w = cart[int64_t{n} * nAc * nBc + ia + nAc * ib];
        if (w == 0.0) continue;
        if (order == kGradValue) {
          add(H + int64_t{n / kinds} * stride * nH, coef + int64_t{n % kinds} * c, c, w);
          continue;
        }
        if (order == kGradFirst) {
          // Blocks kinds m .. kinds m + kinds - 1 all feed the six slots of set m.
          for (int k = 0; k < 6; ++k)
            add(H + (int64_t{n / kinds} * stride + k) * nH, coef + (int64_t{n % kinds} * 6 + k) * c, c, w);
          continue;
        }
        if (order == kGradSecond) {
          for (int k = 0; k < 21; ++k)
            add(H + (int64_t{n / 2} * stride + k) * nH, coef + (int64_t{n % 2} * 21 + k) * c, c, w);
          continue;
        }
        for (int k = 0; k < ncomp; ++k) add(H + (int64_t{n} * stride + k) * nH, coef + int64_t{k} * c, c, w);
      }
    }
  }
  arena_free(work);
}

// The transform of all five forms: order kValue (ijDbb), kFirst (ijDbbx),
// kSecond (ijDbbxy), kGradFirst (ijD4bbx) and kGradSecond (ijD4bbxy; both
// with ndens = 2 sets, small as in ijDLL); with_value adds the lower orders
// first.
void transform(Order order, bool with_value, PrimitivePair* list, double* charge, const double* A, const double* B,
               const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, const double* D, int count, int ndens,
               int small = 0) {
  if (count <= 0) return;
  const int raise = raise_of(order);
  const bool grad = order == kGradFirst || order == kGradSecond;
  // kGradValue: small is the component count (1, 2 or 5).
  const int kinds = order == kGradValue ? small : 2;
  const int K = order == kValue || order == kGradValue ? 1
                : order == kFirst      ? (with_value ? 7 : 6)
                : order == kGradFirst  ? 6
                : order == kGradSecond ? 21
                                       : (with_value ? 28 : 21);
  const int sets = grad ? ndens / 2 : order == kGradValue ? ndens / kinds : ndens;  // density slots per record
  const int ntab = order == kValue                            ? 3
                   : order == kFirst                          ? 9
                   : order == kSecond || order == kGradValue  ? 18
                   : order == kGradFirst                      ? 24
                                                              : 33;
  // Rows of E up to two above the shells' degrees suffice for every form
  // but the last (kGradFirst: I I J and I J J; kGradSecond: I I I J ...).
  const int erows = order == kGradSecond ? 3 : std::min(raise, 2);
  double* area = arena_alloc<double>(10000 * int64_t{ndens} + int64_t{ntab} * kHermTable);
  double* tabs = area + 10000 * int64_t{ndens};
  Rows t{};
  double* E[3];
  double *I[3], *J[3], *II[3], *JJ[3], *IJ[3], *IIJ[3], *IJJ[3], *IIIJ[3], *IIJJ[3], *IJJJ[3];
  for (int d = 0; d < 3; ++d) {
    E[d] = tabs + int64_t{d} * kHermTable;
    I[d] = tabs + int64_t{3 + d} * kHermTable;
    J[d] = tabs + int64_t{6 + d} * kHermTable;
    II[d] = tabs + int64_t{9 + d} * kHermTable;
    JJ[d] = tabs + int64_t{12 + d} * kHermTable;
    IJ[d] = tabs + int64_t{15 + d} * kHermTable;
    IIJ[d] = grad ? tabs + int64_t{18 + d} * kHermTable : nullptr;
    IJJ[d] = grad ? tabs + int64_t{21 + d} * kHermTable : nullptr;
    IIIJ[d] = order == kGradSecond ? tabs + int64_t{24 + d} * kHermTable : nullptr;
    IIJJ[d] = order == kGradSecond ? tabs + int64_t{27 + d} * kHermTable : nullptr;
    IJJJ[d] = order == kGradSecond ? tabs + int64_t{30 + d} * kHermTable : nullptr;
    t.E[d] = E[d];
    t.I[d] = I[d];
    t.J[d] = J[d];
    t.II[d] = II[d];
    t.JJ[d] = JJ[d];
    t.IJ[d] = IJ[d];
    t.IIJ[d] = IIJ[d];
    t.IJJ[d] = IJJ[d];
    t.IIIJ[d] = IIIJ[d];
    t.IIJJ[d] = IIJJ[d];
    t.IJJJ[d] = IJJJ[d];
  }
  const int32_t* Ixyz = cartpos_table();
  AngularBlockTable table;
  bool reached[100];
  for (int k = 0; k < count; ++k) {
    PrimitivePair* r = list + k;
    const int pa = r->prim_a, pb = r->prim_b;
    const double a = basA->exps[pa], b = basB->exps[pb], p = a + b;
    for (int d = 0; d < 3; ++d) r->centre[d] = (a * A[d] + b * B[d]) * (1.0 / p);
    const int LA = basA->lhigh[pa], LB = basB->lhigh[pb];
    assert(LA <= kPairMaxL && LB <= kPairMaxL && r->L >= LA + LB + raise && r->L <= kPairMaxDegree);
    const int nH = h3(r->L);
    table.block[0] = area;
    LLNmem(&table, LA, LB, ndens);
    clear(r->density, int64_t{sets} * K * nH, 0.0);
    const int small_every = order == kGradValue ? (kinds > 1 ? kinds : 0) : grad && small != 0 ? 2 : 0;
    if (ijDLL(&table, D, basA, basB, pa, pb, ndens, reached, small_every) != 0) {
      for (int d = 0; d < 3; ++d) xxcoef(E[d], LA + erows, LB + erows, A[d] - r->centre[d], B[d] - r->centre[d], p);
      for (int d = 0; d < 3 && raise >= 1; ++d) {
        CxxI(I[d], E[d], LA, LB, a);
        CxxJ(J[d], E[d], LA, LB, b);
      }
      for (int d = 0; d < 3 && (order == kSecond || order == kGradSecond); ++d) {
        CxxII(II[d], E[d], LA, LB, a);
        CxxJJ(JJ[d], E[d], LA, LB, b);
      }
      for (int d = 0; d < 3 && raise >= 2; ++d) CxxIJ(IJ[d], E[d], LA, LB, a, b);
      for (int d = 0; d < 3 && grad; ++d) {
        CxxIIJ(IIJ[d], E[d], LA, LB, a, b);
        CxxIJJ(IJJ[d], E[d], LA, LB, a, b);
      }
      for (int d = 0; d < 3 && order == kGradSecond; ++d) {
        CxxIIIJ(IIIJ[d], E[d], LA, LB, a, b);
        CxxIIJJ(IIJJ[d], E[d], LA, LB, a, b);
        CxxIJJJ(IJJJ[d], E[d], LA, LB, a, b);
      }
      for (int lB = 0; lB <= LB; ++lB)
        for (int lA = 0; lA <= LA; ++lA) {
          if (!reached[10 * lB + lA]) continue;
          const double* blk = table.block[10 * lB + lA];
          double* H = r->density;
          if (order == kValue) {
            add_terms(kValue, blk, H, t, Ixyz, nH, lA, lB, 1, ndens);
          } else if (order == kGradValue) {
            add_terms(kGradValue, blk, H, t, Ixyz, nH, lA, lB, 1, ndens, kinds);
          } else if (grad) {
            add_terms(order, blk, H, t, Ixyz, nH, lA, lB, K, ndens);
          } else if (order == kFirst) {
            if (with_value) add_terms(kValue, blk, H, t, Ixyz, nH, lA, lB, 7, ndens);
            add_terms(kFirst, blk, H + (with_value ? nH : 0), t, Ixyz, nH, lA, lB, K, ndens);
          } else {
            if (with_value) {
              add_terms(kValue, blk, H, t, Ixyz, nH, lA, lB, 28, ndens);
              add_terms(kFirst, blk, H + nH, t, Ixyz, nH, lA, lB, 28, ndens);
            }
            add_terms(kSecond, blk, H + (with_value ? 7 * nH : 0), t, Ixyz, nH, lA, lB, K, ndens);
          }
        }
    }
    const int64_t n = int64_t{sets} * K * nH;
    double m = 0.0;
    for (int64_t i = 0; i < n; ++i) m = std::max(m, std::fabs(r->density[i]));
    r->density_max = m;
    if (charge != nullptr && order != kSecond && !grad) {
      const double w = r->prefactor * kInv2Pi;
      if (order == kValue || order == kGradValue) {
        for (int d = 0; d < sets; ++d) charge[d] += w * r->density[int64_t{d} * nH];
      } else if (!with_value) {
        for (int d = 0; d < ndens; ++d)
          for (int c = 0; c < 6; ++c) charge[6 * d + c] += w * r->density[(int64_t{d} * 6 + c) * nH];
      }
    }
  }
  arena_free(area);
}

// Adds the complex spinor density blocks of primitives pa (A) and pb (B),
// times the products of their coefficient sets, into the spinor blocks of
// the table (per density 16 (2lA + 1)(2lB + 1) doubles: the large-large
// block, then the small-small one, each as the four j sub-blocks (j-, j-),
// (j+, j-), (j-, j+), (j+, j+) of Snn_spinor, column-major over A's rows).
// D: per density the large-large and the small-small 2nfA x 2nfB complex
// matrices. Returns whether any shell pair was reached.
bool ij44DLL(AngularBlockTable* t, const double* D, const AtomicBasisBlock* A, const AtomicBasisBlock* B, int pa,
             int pb, int ndens, bool reached[100]) {
  const int64_t nA2 = 2 * int64_t{A->nf}, nB2 = 2 * int64_t{B->nf};
  for (int k = 0; k < 100; ++k) reached[k] = false;
  bool any = false;
  // Sets in the order 1, 3 (large, j-, j+), 2, 4 (small, j-, j+).
  auto sets = [](const AtomicBasisBlock* X, int p, int s, double c[4]) {
    const int64_t at = int64_t{p} * X->ns + s;
    c[0] = X->c1[at];
    c[1] = X->c3[at];
    c[2] = X->c2[at];
    c[3] = X->c4[at];
    return c[0] != 0.0 || c[1] != 0.0 || c[2] != 0.0 || c[3] != 0.0;
  };
  double cb[4], ca[4];
  for (int s = 0; s < B->ns; ++s) {
    if (!sets(B, pb, s, cb)) continue;
    const int ls = B->lshell[s];
    const int64_t fB = 2 * int64_t{B->fshell[s]};
    const int bm = 2 * ls, bp = 2 * ls + 2;
    for (int r = 0; r < A->ns; ++r) {
      if (!sets(A, pa, r, ca)) continue;
      const int lr = A->lshell[r];
      const int64_t fA = 2 * int64_t{A->fshell[r]};
      const int am = 2 * lr, ap = 2 * lr + 2;
      const int k = 10 * ls + lr;
      reached[k] = true;
      any = true;
      const int64_t nsub = int64_t{2 * lr + 1} * (2 * ls + 1);
      const int rows[4] = {am, ap, am, ap}, cols[4] = {bm, bm, bp, bp};
      const int64_t off[4] = {0, am * bm, am * bm + ap * bm, am * bm + ap * bm + am * bp};
      const int64_t r0[4] = {fA, fA + am, fA, fA + am}, c0[4] = {fB, fB, fB + bm, fB + bm};
      const double wl[4] = {ca[0] * cb[0], ca[1] * cb[0], ca[0] * cb[1], ca[1] * cb[1]};
      const double ws[4] = {ca[2] * cb[2], ca[3] * cb[2], ca[2] * cb[3], ca[3] * cb[3]};
      for (int n = 0; n < ndens; ++n) {
        double* LL = t->block[k] + 16 * n * nsub;
        const double* DL = D + 4 * int64_t{n} * nA2 * nB2;
        for (int half = 0; half < 2; ++half) {
          double* to = LL + half * 8 * nsub;
          const double* from = DL + half * 2 * nA2 * nB2;
          for (int u = 0; u < 4; ++u) {
            const double w = half == 0 ? wl[u] : ws[u];
            if (w == 0.0) continue;
            double* sub = to + 2 * off[u];
            for (int j = 0; j < cols[u]; ++j)
              for (int i = 0; i < rows[u]; ++i) {
                const double* z = from + 2 * ((r0[u] + i) + nA2 * (c0[u] + j));
                sub[2 * (i + int64_t{rows[u]} * j)] += w * z[0];
                sub[2 * (i + int64_t{rows[u]} * j) + 1] += w * z[1];
              }
          }
        }
      }
    }
  }
  return any;
}

// The two-spinor transforms: each reached shell-degree pair's spinor blocks
// reduced to the five real components (Snn_spinor for the spin-free parts
// of the large-large and small-small blocks, Vnn_spinor for the sigma_z,
// sigma_x, sigma_y parts of the small-small block), then the terms of the
// five-component value (first = false) or of its six centre derivatives.
void spinor_transform(bool first, PrimitivePair* list, const double* A, const double* B, const AtomicBasisBlock* basA,
                      const AtomicBasisBlock* basB, const double* D, int count, int ndens) {
  if (count <= 0) return;
  constexpr int kKinds = 5;
  constexpr int64_t kReal = 361;  // (2l + 1)^2 for l <= 9
  const Order order = first ? kGradFirst : kGradValue;
  const int K = first ? 6 : 1;
  const int ntab = first ? 24 : 12;
  const int64_t nspin = 160000 * int64_t{ndens}, nreal = kKinds * kReal * ndens;
  double* area = arena_alloc<double>(nspin + nreal + int64_t{ntab} * kHermTable);
  double* real = area + nspin;
  double* tabs = real + nreal;
  // Tables E, I, J, IJ, then for the derivatives II, JJ, IIJ, IJJ.
  Rows t{};
  double *E[3], *I[3], *J[3], *IJ[3], *II[3], *JJ[3], *IIJ[3], *IJJ[3];
  for (int d = 0; d < 3; ++d) {
    E[d] = tabs + int64_t{d} * kHermTable;
    I[d] = tabs + int64_t{3 + d} * kHermTable;
    J[d] = tabs + int64_t{6 + d} * kHermTable;
    IJ[d] = tabs + int64_t{9 + d} * kHermTable;
    II[d] = first ? tabs + int64_t{12 + d} * kHermTable : nullptr;
    JJ[d] = first ? tabs + int64_t{15 + d} * kHermTable : nullptr;
    IIJ[d] = first ? tabs + int64_t{18 + d} * kHermTable : nullptr;
    IJJ[d] = first ? tabs + int64_t{21 + d} * kHermTable : nullptr;
    t.E[d] = E[d];
    t.I[d] = I[d];
    t.J[d] = J[d];
    t.IJ[d] = IJ[d];
    t.II[d] = II[d];
    t.JJ[d] = JJ[d];
    t.IIJ[d] = IIJ[d];
    t.IJJ[d] = IJJ[d];
  }
  const int32_t* Ixyz = cartpos_table();
  AngularBlockTable table;
  bool reached[100];
  for (int k = 0; k < count; ++k) {
    PrimitivePair* r = list + k;
    const int pa = r->prim_a, pb = r->prim_b;
    const double a = basA->exps[pa], b = basB->exps[pb], p = a + b;
    for (int d = 0; d < 3; ++d) r->centre[d] = (a * A[d] + b * B[d]) * (1.0 / p);
    const int LA = basA->lhigh[pa], LB = basB->lhigh[pb];
    assert(LA <= kPairMaxL && LB <= kPairMaxL && r->L >= LA + LB + (first ? 3 : 2) && r->L <= kPairMaxDegree);
    const int nH = h3(r->L);
    table.block[0] = area;
    LLNmem(&table, LA, LB, 16 * ndens);
    clear(r->density, int64_t{ndens} * K * nH, 0.0);
    if (ij44DLL(&table, D, basA, basB, pa, pb, ndens, reached)) {
      const int raise = first ? 2 : 1;
      for (int d = 0; d < 3; ++d) {
        xxcoef(E[d], LA + raise, LB + raise, A[d] - r->centre[d], B[d] - r->centre[d], p);
        CxxI(I[d], E[d], LA, LB, a);
        CxxJ(J[d], E[d], LA, LB, b);
        CxxIJ(IJ[d], E[d], LA, LB, a, b);
        if (!first) continue;
        CxxII(II[d], E[d], LA, LB, a);
        CxxJJ(JJ[d], E[d], LA, LB, b);
        CxxIIJ(IIJ[d], E[d], LA, LB, a, b);
        CxxIJJ(IJJ[d], E[d], LA, LB, a, b);
      }
      for (int lB = 0; lB <= LB; ++lB)
        for (int lA = 0; lA <= LA; ++lA) {
          if (!reached[10 * lB + lA]) continue;
          const int64_t nsub = int64_t{2 * lA + 1} * (2 * lB + 1);
          const int am = 2 * lA, ap = 2 * lA + 2, bm = 2 * lB;
          for (int n = 0; n < ndens; ++n) {
            double* LL = table.block[10 * lB + lA] + 16 * n * nsub;
            double* SS = LL + 8 * nsub;
            double* X = real + kKinds * n * nsub;
            const int64_t q = 2 * int64_t{am} * bm, rr = q + 2 * int64_t{ap} * bm, ss = rr + 2 * int64_t{am} * (bm + 2);
            Snn_spinor(LL, LL + q, LL + rr, LL + ss, X, lA, lB, -1);
            Snn_spinor(SS, SS + q, SS + rr, SS + ss, X + nsub, lA, lB, -1);
            Vnn_spinor(SS, SS + q, SS + rr, SS + ss, X + 2 * nsub, X + 3 * nsub, X + 4 * nsub, lA, lB, -1);
          }
          add_terms(order, real, r->density, t, Ixyz, nH, lA, lB, K, kKinds * ndens, kKinds);
        }
    }
    const int64_t n = int64_t{ndens} * K * nH;
    double m = 0.0;
    for (int64_t i = 0; i < n; ++i) m = std::max(m, std::fabs(r->density[i]));
    r->density_max = m;
  }
  arena_free(area);
}

}  // namespace

void ijDbb(PrimitivePair* list, double* charge, const double* A, const double* B, const AtomicBasisBlock* basA,
           const AtomicBasisBlock* basB, const double* D, int count, int ndens) {
  transform(kValue, false, list, charge, A, B, basA, basB, D, count, ndens);
}

void ijDbbx(PrimitivePair* list, double* charge, const double* A, const double* B, const AtomicBasisBlock* basA,
            const AtomicBasisBlock* basB, const double* D, int count, int ndens, int with_value) {
  transform(kFirst, with_value != 0, list, charge, A, B, basA, basB, D, count, ndens);
}

void ijDbbxy(PrimitivePair* list, const double* A, const double* B, const AtomicBasisBlock* basA,
             const AtomicBasisBlock* basB, const double* D, int count, int ndens, int with_value) {
  transform(kSecond, with_value != 0, list, nullptr, A, B, basA, basB, D, count, ndens);
}

void ijD4bb(PrimitivePair* list, double* charge, const double* A, const double* B, const AtomicBasisBlock* basA,
            const AtomicBasisBlock* basB, const double* D, int count, int ncomp, int ndens) {
  transform(kGradValue, false, list, charge, A, B, basA, basB, D, count, ncomp * ndens, ncomp);
}

void ijD4bbx(PrimitivePair* list, const double* A, const double* B, const AtomicBasisBlock* basA,
             const AtomicBasisBlock* basB, const double* D, int count, int sets, int small) {
  transform(kGradFirst, false, list, nullptr, A, B, basA, basB, D, count, 2 * sets, small);
}

void ijD4bbxy(PrimitivePair* list, const double* A, const double* B, const AtomicBasisBlock* basA,
              const AtomicBasisBlock* basB, const double* D, int count, int sets, int small) {
  transform(kGradSecond, false, list, nullptr, A, B, basA, basB, D, count, 2 * sets, small);
}

void ijD44bb(PrimitivePair* list, int count, const double* A, const double* B, const AtomicBasisBlock* basA,
             const AtomicBasisBlock* basB, const double* D, int ndens) {
  spinor_transform(false, list, A, B, basA, basB, D, count, ndens);
}

void ijD44bbx(PrimitivePair* list, int count, const double* A, const double* B, const AtomicBasisBlock* basA,
              const AtomicBasisBlock* basB, const double* D, int ndens) {
  spinor_transform(true, list, A, B, basA, basB, D, count, ndens);
}

}  // namespace qv
