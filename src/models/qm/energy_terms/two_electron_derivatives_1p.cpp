// Gradients and Hessians of the two-electron energies. The walk of the
// single-process streams (fock/stream_blocks.hpp) gives every block's
// place, labels and layout; each geometry-dependent block is recomputed by
// its kernel in derivative mode (derivatives by the kernel's first centre),
// unpacked with its density product and contracted over all index
// quadruples; translation invariance gives the second centre. The (ij|ij)
// blocks add nothing, and the one-centre term-1 blocks do not move.
// Tests: tests/models/qm/energy_terms/two_electron_derivatives_test.cpp.
#include "models/qm/energy_terms/two_electron_derivatives_1p.hpp"

#include <algorithm>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/blocks/dispersion_potential_blocks.hpp"
#include "models/qm/blocks/one_centre_tensors.hpp"
#include "models/qm/blocks/two_centre_tensors.hpp"
#include "models/qm/energy_terms/zeroth_order_1p.hpp"
#include "models/qm/fock/block_rules.hpp"
#include "models/qm/fock/stream_blocks.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

using namespace qmp;
using qmf::Block;
using qmf::Stream;

// Table lookups by atom, type and class with the same indexing as where the stores are filled, so
// that a derivative call reads the same parameter rows as the value it belongs to. Block sizes are
// not worked out here; they come with the blocks of the stream walk.
struct Atoms {
  const double* X;
  const int32_t* Z;
  const char* b;
  int n;
  int t(int a) const { return type_of(b, Z[a]); }
  int o(int a) const { return class_of(b, t(a)); }
  int L(int a, int s) const { return lset(b, t(a), s); }
  double r0(int a) const { return getd(getp(b, kind::r0), 8 * t(a)); }
  const double* x(int a) const { return X + 3 * a; }
  const double* d(int byte, int a) const { return reinterpret_cast<const double*>(row(b, byte, t(a))); }
  const double* pair_of(int byte, int a) const {
    return reinterpret_cast<const double*>(getp(b, byte) + 16 * int64_t{t(a)});
  }
  const char* sym(int byte, int a, int c) const { return row(b, byte, tri(o(a), o(c))); }
  const char* ord(int byte, int a, int c) const { return row(b, byte, o(a) * nclass(b) + o(c)); }
  // This has to stay the same rule as in the store code, as it decides both the kernel's first
  // centre and the orientation sign of the symmetric blocks.
  int first(int i, int j) const { return Z[j] <= Z[i] ? j : i; }  // j < i
};

// Full-index contraction of each of ncomp packed derivative tensors (at D,
// consecutive, of the block's length) with the packed product P of the block.
void contract(const Block& k, const double* D, const double* P, int ncomp, double* out) {
  const int64_t dense = int64_t{k.x.n} * k.y.n * k.z.n * k.w.n;
  std::vector<double> p(dense), q(dense);
  // The density product is unpacked once and reused for all components. The const_cast merely fits
  // the parameter type: the packed data belong to the caller and are read again, so unpack must
  // leave them unchanged.
  qmf::unpack(k, const_cast<double*>(P), p.data(), 1);
  for (int c = 0; c < ncomp; ++c) {
    qmf::unpack(k, const_cast<double*>(D + c * k.length), q.data(), 1);
    double s = 0;
    // Summing over the dense quadruples counts a packed element once for each index order it
    // stands for, so no symmetry weights appear. An off-diagonal pair (p q), for instance, comes
    // in as p q and as q p.
    for (int64_t e = 0; e < dense; ++e) s += p[e] * q[e];
    out[c] = s;
  }
}

// A label range is empty when an atom has no functions of that set. Such blocks are skipped before
// a kernel is called or a buffer is sized.
bool empty(const Block& k) { return k.x.n == 0 || k.y.n == 0 || k.z.n == 0 || k.w.n == 0; }

// Walk of one stream; order 1 or 2; place(S, A, B) places the derivatives by
// the first centre A (3 or 6 values) against the second centre B (a template
// parameter, so that the call per block is direct).

std::vector<int32_t> combined(const Atoms& A) {
  // One array of 2n + 1 starts: set 0 of all atoms, then set 1, with off[n] as the shared
  // boundary.
  std::vector<int32_t> off(2 * A.n + 1);
  qm_num(off.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, A.Z, A.b, A.n);
  return off;
}

// Contracts P with the derivatives of the plain store and P2, if given, with those of the second
// store. The walk's return value is handed back because the callers that hold both terms in one
// array use it as the offset of the term-1 part.
template <class Place>
int64_t term0(const Atoms& A, const double* P, const double* P2, int order, const Place& place) {
  if (A.n < 1) return 0;
  const std::vector<int32_t> off = combined(A);
  const int bits = geti(A.b, kTwoCentre);
  const double rx = getd(A.b, kRx);
  // Without a positive rx the second store has the same geometry dependence as the first, so P2
  // can simply be added to P. With screening that still holds for the one-centre and hybrid
  // blocks, which are stored unscaled; only block 1 needs P and P2 kept apart.
  const bool screened = P2 && rx > 0;
  const int nc = order == 1 ? 3 : 6, mode = order;
  std::vector<double> sum;
  return qmf::walk(Stream::kTerm0, off.data(), A.n, bits, [&](const Block& k, int64_t at) {
    if (k.inert || empty(k)) return;
    // The density product, P + P2 where it is not screened separately.
    sum.assign(P + at, P + at + k.length);
    if (P2 && !(screened && !k.one_centre && k.number == 1))
      for (int64_t q = 0; q < k.length; ++q) sum[q] += P2[at + q];
    double s[6] = {0, 0, 0, 0, 0, 0};
    // The one-centre integrals themselves do not depend on the geometry. What moves is the
    // correction from each neighbour c, so every pair (a, c) is differentiated and placed
    // separately with the same density product.
    if (k.one_centre) {
      const int a = k.x.atom, L = A.L(a, 0);
      std::vector<double> D(nc * k.length);
      for (int c = 0; c < A.n; ++c) {
        if (c == a) continue;
        qm_Riiiij(D.data(), A.x(a), A.x(c), A.ord(kind::vb, c, a), A.d(kind::avb, a), A.pair_of(kind::bvb, c),
                  A.r0(a) + A.r0(c), L, 4 * L, mode);
        contract(k, D.data(), sum.data(), nc, s);
        place(s, a, c);
      }
      return;
    }
    // Blocks (j j|i i), (j i|i i), (j i|j j) of the pair (i, j < i).
    const int j = k.x.atom, i = k.y.atom != j ? k.y.atom : k.z.atom;
    const int F = A.first(i, j), S = F == j ? i : j;
    // The kernel differentiates by F, but results are placed with j as the first centre. If F is
    // i, first derivatives change sign by translation invariance; second derivatives keep theirs,
    // as the sign enters twice.
    const double phi = F == j ? 1.0 : -1.0;
    const double rc = A.r0(i) + A.r0(j);
    if (k.number == 1) {
      // The negative modes put the block's value in front of the derivatives, which the product
      // rule for the screened copy needs. That makes 1 + 3 = 4 components for order 1 and 1 + 3 +
      // 6 = 10 for order 2.
      const int m = screened ? (order == 1 ? -1 : -2) : mode;
      const int ncomp = screened ? (order == 1 ? 4 : 10) : nc;
      std::vector<double> D(ncomp * k.length);
      qm_Riijj(D.data(), A.x(F), A.x(S), A.sym(kind::gb, i, j), A.d(kind::agb, F), A.d(kind::agb, F), rc,
               A.d(kind::agb, S), A.d(kind::agb, S), A.d(kind::qa, F), A.d(kind::qa, S), A.L(F, 0), A.L(F, 0),
               A.L(S, 0), A.L(S, 0), 0, 0, F == j ? 1 : -1, 1, m);
      const double* d1 = screened ? D.data() + k.length : D.data();
      // This lies inside the buffer only for order 2; with the 4 components of order 1 it marks
      // the end and is not read.
      const double* d2 = screened ? D.data() + 4 * k.length : D.data();
      if (!screened) {
        contract(k, D.data(), sum.data(), nc, s);
        if (order == 1)
          for (int c = 0; c < 3; ++c) s[c] *= phi;
        place(s, j, i);
        return;
      }
      double sr[10];
      // Screening factor in sr[0], its gradient in sr[1..3] and its second derivatives in
      // sr[4..9]. They are taken by j, the first centre passed, so they need no phi, unlike the
      // kernel's derivatives by F.
      qm_sRij(sr, A.x(j), A.x(i), order, 1 / rx);
      double e0, e[3], ep[6], e2[6];
      contract(k, D.data(), P2 + at, 1, &e0);
      contract(k, d1, P2 + at, 3, e);
      if (order == 1) {
        double a1[3];
        contract(k, d1, sum.data(), 3, a1);
        // Derivative by j of P B + P2 (s B): the plain term phi P B', then phi s P2 B' and s' P2
        // B. In this branch sum holds P alone, since P2 was not added above.
        for (int c = 0; c < 3; ++c) s[c] = phi * a1[c] + phi * sr[0] * e[c] + sr[1 + c] * e0;
      } else {
        contract(k, d2, sum.data(), 6, ep);
        contract(k, d2, P2 + at, 6, e2);
        for (int a = 0; a < 3; ++a)
          for (int bb = 0; bb <= a; ++bb) {
            const int ab = a * (a + 1) / 2 + bb;
            // In the second derivative of s B the terms s B'' and s'' B carry no phi. The two
            // mixed terms hold one kernel derivative each and so take it once. The index ab runs
            // xx, yx, yy, zx, zy, zz; a = 2, bb = 1 gives 3 + 1 = 4.
            s[ab] = ep[ab] + sr[0] * e2[ab] + sr[4 + ab] * e0 + phi * (sr[1 + a] * e[bb] + sr[1 + bb] * e[a]);
          }
      }
      place(s, j, i);
      return;
    }
    // Hybrid blocks: the first by j's position, the second by i's.
    std::vector<double> D(nc * k.length);
    if (k.number == 2) {
      qm_Rijjj(D.data(), A.x(j), A.x(i), A.ord(kind::yb, i, j), A.d(kind::ayb, j), A.d(kind::byb, i), rc, A.L(j, 0),
               A.L(i, 0), 1, mode);
      contract(k, D.data(), sum.data(), nc, s);
      place(s, j, i);
    } else {
      // Here i is the kernel's first centre, so the result is placed as (i, j) and needs no phi.
      // Orientation -1 makes the kernel return the stored layout, in which j's index comes first
      // in the mixed pair.
      qm_Rijjj(D.data(), A.x(i), A.x(j), A.ord(kind::yb, j, i), A.d(kind::ayb, i), A.d(kind::byb, j), rc, A.L(i, 0),
               A.L(j, 0), -1, mode);
      contract(k, D.data(), sum.data(), nc, s);
      place(s, i, j);
    }
  });
}

// P1 starts at the term-1 part of the density product, and level must be the one its store was
// laid out with, because it selects the stream and hence the offsets. No sign factor is needed:
// results are placed in the kernel's own centre order.
template <class Place>
int64_t term1(const Atoms& A, const double* P1, int level, int order, const Place& place) {
  if (A.n < 1) return 0;
  const std::vector<int32_t> off = combined(A);
  const int nc = order == 1 ? 3 : 6;
  const Stream st = level < 2 ? Stream::kCross : Stream::kTerm1;
  return qmf::walk(st, off.data(), A.n, 0, [&](const Block& k, int64_t at) {
    if (k.one_centre || empty(k)) return;
    // The kernel's first centre is the atom of the block's first pair.
    const int x = k.x.atom, y = k.z.atom, i = std::max(x, y), j = std::min(x, y);
    const double rc = A.r0(i) + A.r0(j);
    std::vector<double> D(nc * k.length);
    int number = k.number;
    // The cross stream numbers its two pair blocks 1 and 2. In the full store the same blocks are
    // 4 and 5, and the switch uses the full numbering.
    if (level < 2) number = number == 1 ? 4 : 5;
    int F = x, S = y, s = 1;
    switch (number) {
      case 1:
      case 2:
        qm_Riijj(D.data(), A.x(x), A.x(y), A.ord(kind::g20b, y, x), nullptr, nullptr, rc, nullptr, nullptr,
                 A.d(kind::q2a, x), A.d(kind::qa, y), A.L(x, 1), A.L(x, 1), A.L(y, 0), A.L(y, 0), 0, 0, 1, 1, order);
        break;
      // Both pairs are from set 1, so the parameter table is the triangular one and the atoms go
      // in the order given by first. F and S then replace x and y for the placement too.
      case 3:
        F = A.first(i, j);
        S = F == j ? i : j;
        s = F == j ? 1 : -1;
        qm_Riijj(D.data(), A.x(F), A.x(S), A.sym(kind::g22b, i, j), nullptr, nullptr, rc, nullptr, nullptr,
                 A.d(kind::q2a, F), A.d(kind::q2a, S), A.L(F, 1), A.L(F, 1), A.L(S, 1), A.L(S, 1), 0, 0, s, 1,
                 order);
        break;
      case 4:
      case 5:
        qm_Riijj(D.data(), A.x(x), A.x(y), A.ord(kind::g10b, y, x), A.d(kind::ag1b, x), A.d(kind::ag0b, x), rc,
                 A.d(kind::ag0b, y), A.d(kind::ag0b, y), A.d(kind::q1a, x), A.d(kind::qa, y), A.L(x, 1), A.L(x, 0),
                 A.L(y, 0), A.L(y, 0), 1, 0, 1, 1, order);
        break;
      case 6:
      case 7:
        qm_Riijj(D.data(), A.x(x), A.x(y), A.ord(kind::g12b, y, x), nullptr, nullptr, rc, nullptr, nullptr,
                 A.d(kind::q1a, x), A.d(kind::q2a, y), A.L(x, 1), A.L(x, 0), A.L(y, 1), A.L(y, 1), 1, 0, 1, 1, order);
        break;
      // Block 8, with a mixed pair on both centres, is treated as block 3 is: canonical atom order
      // and the matching orientation sign.
      default:
        F = A.first(i, j);
        S = F == j ? i : j;
        s = F == j ? 1 : -1;
        qm_Riijj(D.data(), A.x(F), A.x(S), A.sym(kind::g11b, i, j), nullptr, nullptr, rc, nullptr, nullptr,
                 A.d(kind::q1a, F), A.d(kind::q1a, S), A.L(F, 1), A.L(F, 0), A.L(S, 1), A.L(S, 0), 1, 1, s, 1, order);
    }
    double v[6];
    contract(k, D.data(), P1 + at, nc, v);
    place(v, F, S);
  });
}

// The block depends on the difference of the two positions only, so the derivative by B is minus
// the one by A. Values are added to g, which has three entries per atom; the caller clears it or
// lets it carry other terms.
auto gradient_place(double* g) {
  return [g](const double* v, int A, int B) {
    for (int c = 0; c < 3; ++c) {
      g[3 * A + c] += v[c];
      g[3 * B + c] -= v[c];
    }
  };
}

// Moving B is moving A backwards: two derivatives by B give the same sign as two by A, one of each
// gives the opposite. The six values are the lower triangle of the 3 by 3 block, and h is added
// to, not cleared.
auto hessian_place(double* h) {
  return [h](const double* S, int A, int B) {
    qm_add6(h, S, A, A, 1.0);
    qm_add6(h, S, B, B, 1.0);
    qm_add6(h, S, A, B, -1.0);
  };
}

template <class Place>
void r6(const Atoms& A, const double* P6, int order, const Place& place) {
  // A single atom has no pairs, and same-atom elements of the r^-6 matrix are zero, so nothing
  // would be added.
  if (A.n < 2) return;
  std::vector<int32_t> off(2 * A.n + 1);
  qm_num(off.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, A.Z, A.b, A.n);
  const int nc = order == 1 ? 3 : 6;
  for (int i = 1; i < A.n; ++i)
    for (int j = 0; j < i; ++j) {
      const int ni = off[i + 1] - off[i], nj = off[j + 1] - off[j];
      std::vector<double> D(nc * ni * nj);
      qm_R6ij(D.data(), A.x(j), A.x(i), A.d(kind::ag6, j), A.d(kind::ag6, i), A.L(j, 0), A.r0(i) + A.r0(j),
              A.L(i, 0), 1, order);
      double v[6];
      for (int c = 0; c < nc; ++c) {
        double s = 0;
        for (int q = 0; q < ni; ++q)
          for (int p = 0; p < nj; ++p) {
            const int r = off[i] + q, cc = off[j] + p;
            // As j < i, row r is always greater than column cc and the lower-triangle index needs
            // no swap. Each pair of functions is met once and enters without a factor of 2; j's
            // index p runs fastest in the kernel's block.
            s += D[c * ni * nj + p + nj * q] * P6[int64_t{r} * (r + 1) / 2 + cc];
          }
        v[c] = s;
      }
      place(v, j, i);
    }
}

// The first-derivative blocks of every geometry-dependent block of a
// stream: visit(block, three packed derivative tensors by the first
// centre F, F, S, the packed value block when asked (screened pairs), phi).
template <class DerivVisit>
void derivative_blocks(const Atoms& A, Stream st, bool with_value, const DerivVisit& visit) {
  if (A.n < 1) return;
  const std::vector<int32_t> off = combined(A);
  // The optional two-centre blocks exist only in the term-0 stream; the others are walked with no
  // bits set.
  const int bits = st == Stream::kTerm0 ? geti(A.b, kTwoCentre) : 0;
  qmf::walk(st, off.data(), A.n, bits, [&](const Block& k, int64_t) {
    if (k.inert || empty(k)) return;
    if (st == Stream::kTerm0) {
      if (k.one_centre) {
        const int a = k.x.atom, L = A.L(a, 0);
        std::vector<double> D(3 * k.length);
        for (int c = 0; c < A.n; ++c) {
          if (c == a) continue;
          qm_Riiiij(D.data(), A.x(a), A.x(c), A.ord(kind::vb, c, a), A.d(kind::avb, a), A.pair_of(kind::bvb, c),
                    A.r0(a) + A.r0(c), L, 4 * L, 1);
          // The buffer is filled again for the next neighbour, so a visitor has to use the
          // derivatives before it returns and must not keep the pointer.
          visit(k, D.data(), a, c, nullptr, 1.0);
        }
        return;
      }
      const int j = k.x.atom, i = k.y.atom != j ? k.y.atom : k.z.atom;
      const double rc = A.r0(i) + A.r0(j);
      if (k.number == 1) {
        const int F = A.first(i, j), S = F == j ? i : j;
        std::vector<double> D(4 * k.length);
        qm_Riijj(D.data(), A.x(F), A.x(S), A.sym(kind::gb, i, j), A.d(kind::agb, F), A.d(kind::agb, F), rc,
                 A.d(kind::agb, S), A.d(kind::agb, S), A.d(kind::qa, F), A.d(kind::qa, S), A.L(F, 0), A.L(F, 0),
                 A.L(S, 0), A.L(S, 0), 0, 0, F == j ? 1 : -1, 1, -1);
        // Centres are handed over in kernel order, so the derivatives themselves need no sign
        // change. phi is passed for visitors that combine them with a quantity differentiated by
        // j. The value block sits in front of the three derivatives and is exposed only on
        // request.
        visit(k, D.data() + k.length, F, S, with_value ? D.data() : nullptr, F == j ? 1.0 : -1.0);
        return;
      }
      std::vector<double> D(3 * k.length);
      if (k.number == 2) {
        qm_Rijjj(D.data(), A.x(j), A.x(i), A.ord(kind::yb, i, j), A.d(kind::ayb, j), A.d(kind::byb, i), rc,
                 A.L(j, 0), A.L(i, 0), 1, 1);
        visit(k, D.data(), j, i, nullptr, 1.0);
      } else {
        qm_Rijjj(D.data(), A.x(i), A.x(j), A.ord(kind::yb, j, i), A.d(kind::ayb, i), A.d(kind::byb, j), rc,
                 A.L(i, 0), A.L(j, 0), -1, 1);
        visit(k, D.data(), i, j, nullptr, 1.0);
      }
      return;
    }
    if (k.one_centre) return;
    // Term 1: recompute through the gradient walk's kernels.
    std::vector<double> D(3 * k.length);
    int Fc = k.x.atom, Sc = k.z.atom;
    const int x = k.x.atom, y = k.z.atom, i = std::max(x, y), j = std::min(x, y);
    const double rc = A.r0(i) + A.r0(j);
    // The cross stream holds the blocks 4 and 5 of the full term-1 store.
    const int number = st == Stream::kCross ? (k.number == 1 ? 4 : 5) : k.number;
    switch (number) {
      case 1:
      case 2:
        qm_Riijj(D.data(), A.x(x), A.x(y), A.ord(kind::g20b, y, x), nullptr, nullptr, rc, nullptr, nullptr,
                 A.d(kind::q2a, x), A.d(kind::qa, y), A.L(x, 1), A.L(x, 1), A.L(y, 0), A.L(y, 0), 0, 0, 1, 1, 1);
        break;
      // The two symmetric blocks, this and the default case, can have i as the kernel's first
      // centre. Fc and Sc must then be reset, or the visitor would give the derivative to the
      // wrong atom.
      case 3: {
        Fc = A.first(i, j);
        Sc = Fc == j ? i : j;
        qm_Riijj(D.data(), A.x(Fc), A.x(Sc), A.sym(kind::g22b, i, j), nullptr, nullptr, rc, nullptr, nullptr,
                 A.d(kind::q2a, Fc), A.d(kind::q2a, Sc), A.L(Fc, 1), A.L(Fc, 1), A.L(Sc, 1), A.L(Sc, 1), 0, 0,
                 Fc == j ? 1 : -1, 1, 1);
        break;
      }
      case 4:
      case 5:
        qm_Riijj(D.data(), A.x(x), A.x(y), A.ord(kind::g10b, y, x), A.d(kind::ag1b, x), A.d(kind::ag0b, x), rc,
                 A.d(kind::ag0b, y), A.d(kind::ag0b, y), A.d(kind::q1a, x), A.d(kind::qa, y), A.L(x, 1), A.L(x, 0),
                 A.L(y, 0), A.L(y, 0), 1, 0, 1, 1, 1);
        break;
      case 6:
      case 7:
        qm_Riijj(D.data(), A.x(x), A.x(y), A.ord(kind::g12b, y, x), nullptr, nullptr, rc, nullptr, nullptr,
                 A.d(kind::q1a, x), A.d(kind::q2a, y), A.L(x, 1), A.L(x, 0), A.L(y, 1), A.L(y, 1), 1, 0, 1, 1, 1);
        break;
      default: {
        Fc = A.first(i, j);
        Sc = Fc == j ? i : j;
        qm_Riijj(D.data(), A.x(Fc), A.x(Sc), A.sym(kind::g11b, i, j), nullptr, nullptr, rc, nullptr, nullptr,
                 A.d(kind::q1a, Fc), A.d(kind::q1a, Sc), A.L(Fc, 1), A.L(Fc, 0), A.L(Sc, 1), A.L(Sc, 0), 1, 1,
                 Fc == j ? 1 : -1, 1, 1);
      }
    }
    visit(k, D.data(), Fc, Sc, nullptr, 1.0);
  });
}

// Adds to F, for each nuclear coordinate, the Coulomb and scaled exchange contraction of D with
// the derivative integrals; F2 receives only the exchange part of D2 and so requires D2.
// Coordinate c of atom a starts at (3a + c) * stride, e.g. the y matrix of atom 1 at 4 * stride.
void fock_derivatives(const Atoms& A, Stream st, double* F, double* F2, const double* D, const double* D2, double x,
                      int64_t stride) {
  const double rx = getd(A.b, kRx);
  const bool screened = st == Stream::kTerm0 && D2 && rx > 0;
  // Kept outside the visitor so that their memory is reused from block to block.
  std::vector<double> B, V0, Bk, t;
  derivative_blocks(A, st, screened, [&](const Block& k, const double* Dr, int Fc, int Sc, const double* V,
                                         double phi) {
    const int64_t dense = int64_t{k.x.n} * k.y.n * k.z.n * k.w.n;
    B.resize(dense);
    Bk.resize(dense);
    const int side = std::max({k.x.n, k.y.n, k.z.n, k.w.n});
    t.resize(2 * side * side + 1);
    double sr[4] = {1, 0, 0, 0};
    // Only the two-centre block 1 comes with its value and is scaled in the second store. Other
    // blocks use the plain derivative for exchange as well.
    const bool scr = screened && V && k.number == 1 && !k.one_centre;
    if (scr) {
      V0.resize(dense);
      qmf::unpack(k, const_cast<double*>(V), V0.data(), 1);
      const int j = k.x.atom, i = k.z.atom;
      qm_sRij(sr, A.x(j), A.x(i), 1, 1 / rx);
    }
    for (int c = 0; c < 3; ++c) {
      qmf::unpack(k, const_cast<double*>(Dr + c * k.length), B.data(), 1);
      double* fa = F + (3 * int64_t{Fc} + c) * stride;
      double* fb = F + (3 * int64_t{Sc} + c) * stride;
      // Coulomb takes the unscreened derivative in all cases. The second centre gets the same
      // contraction with opposite sign.
      qm_jblock(fa, D, k, B.data(), 1.0);
      qm_jblock(fb, D, k, B.data(), -1.0);
      if (x == 0) continue;
      const double* Kb = B.data();
      if (scr) {
        // Product rule by Fc: s B' + s' B. sr holds the gradient by j, so phi turns it into the
        // gradient by Fc; with Fc = i it is -1.
        for (int64_t e = 0; e < dense; ++e) Bk[e] = sr[0] * B[e] + phi * sr[1 + c] * V0[e];
        Kb = Bk.data();
      }
      // Exchange enters with -x / 2 for the first centre and, by translation invariance, +x / 2
      // for the second.
      qm_kblock(fa, D, k, Kb, t.data(), -x / 2);
      qm_kblock(fb, D, k, Kb, t.data(), x / 2);
      if (F2) {
        qm_kblock(F2 + (3 * int64_t{Fc} + c) * stride, D2, k, Kb, t.data(), -x / 2);
        qm_kblock(F2 + (3 * int64_t{Sc} + c) * stride, D2, k, Kb, t.data(), x / 2);
      }
    }
  });
}

}  // namespace

// The result is added to F and F2, which must be cleared beforehand unless they already carry
// other terms. stride is the distance in doubles between the matrices of successive coordinates.
void qm_R0xDn_1p(double* F, double* F2, const double* D, const double* D2, const double* X, const int32_t* Z,
                 double x, const char* b, int64_t stride, int n) {
  fock_derivatives(Atoms{X, Z, b, n}, Stream::kTerm0, F, F2, D, D2, x, stride);
}

void qm_R1xDn_1p(double* F, double* F2, const double* D, const double* D2, const double* X, const int32_t* Z,
                 double x, const char* b, int64_t stride, int n) {
  fock_derivatives(Atoms{X, Z, b, n}, Stream::kTerm1, F, F2, D, D2, x, stride);
}

void qm_RxDn_1p(double* F, double* F2, const double* D, const double* D2, const double* X, const int32_t* Z,
                double x, const char* b, int n) {
  // Returning here also keeps the totals below from being used without atoms.
  if (n < 1) return;
  int32_t T0, T1;
  qm_num(nullptr, nullptr, nullptr, nullptr, &T0, &T1, nullptr, Z, b, n);
  // One packed triangle over the functions of both sets per coordinate: N = 5 gives a stride of
  // 15. Both calls add into the same matrices.
  const int64_t N = T0 + T1, stride = N * (N + 1) / 2;
  qm_R0xDn_1p(F, F2, D, D2, X, Z, x, b, stride, n);
  qm_R1xDn_1p(F, F2, D, D2, X, Z, x, b, stride, n);
}

void qm_R10xDn_1p(double* F0, double* F0b, double* F10, double* F10b, const double* D0, const double* D0b, double x,
                  const double* D10, const double* D10b, const double* X, const int32_t* Z, const char* b,
                  int64_t stride0, int64_t stride10, int n, int layout) {
  const Atoms A{X, Z, b, n};
  if (n < 1) return;
  const std::vector<int32_t> off = combined(A);
  const int N0 = off[n], N1 = off[2 * n] - N0;
  std::vector<int64_t> base(n + 1, 0);
  // Starts of the per-atom mixed blocks, each set-0 count times set-1 count long, for the compact
  // layout.
  for (int a = 0; a < n; ++a) base[a + 1] = base[a] + int64_t{off[a + 1] - off[a]} * (off[n + a + 1] - off[n + a]);
  // Mixed element of set-0 function r and set-1 function a (global numbers), atom k of a.
  auto at10 = [&](int r, int a, int k) {
    // A layout of 0 or more is the full set-0 by set-1 rectangle: N0 = 5, N1 = 3, r = 2, a = 6
    // gives 2 * 3 + 1 = 7. A negative layout keeps only blocks with both functions on atom k, so r
    // must belong to k there.
    if (layout >= 0) return int64_t{r} * N1 + (a - N0);
    return base[k] + int64_t{r - off[k]} * (off[n + k + 1] - off[n + k]) + (a - off[n + k]);
  };
  std::vector<double> B;
  derivative_blocks(A, Stream::kCross, false, [&](const Block& k, const double* Dr, int Fc, int Sc, const double*,
                                                  double) {
    // (p' q | r s): p' set 1 and q set 0 of Fc, r s set 0 of Sc.
    const int nx = k.x.n, ny = k.y.n, nz = k.z.n;
    // The last two labels are both set 0 of the second atom, so nz serves for both.
    B.resize(int64_t{nx} * ny * nz * nz);
    for (int c = 0; c < 3; ++c) {
      qmf::unpack(k, const_cast<double*>(Dr + c * k.length), B.data(), 1);
      for (int side = 0; side < 2; ++side) {
        const int atom = side == 0 ? Fc : Sc;
        const double sg = side == 0 ? 1.0 : -1.0;
        double* f10 = F10 + (3 * int64_t{atom} + c) * stride10;
        double* f0 = F0 ? F0 + (3 * int64_t{atom} + c) * stride0 : nullptr;
        for (int s2 = 0; s2 < nz; ++s2)
          for (int r = 0; r < nz; ++r)
            for (int q = 0; q < ny; ++q)
              for (int p = 0; p < nx; ++p) {
                const double v = sg * B[p + nx * (q + ny * (r + nz * s2))];
                const int gp = k.x.first + p, gq = k.y.first + q, gr = k.z.first + r, gs = k.w.first + s2;
                f10[at10(gq, gp, k.x.atom)] += v * D0[packed_index(gr, gs)];
                // The loops meet r s and s r, and the test keeps one of them so that the packed
                // element is not added twice. The factor 2 stands for the mixed density element in
                // both orders, p' q and q p'.
                if (f0 && gr >= gs) f0[packed_index(gr, gs)] += 2 * v * D10[at10(gq, gp, k.x.atom)];
                // Exchange couples p' on one atom with r on the other. The per-atom layout has no
                // place for such an element, so it gets the Coulomb part alone.
                if (x == 0 || layout < 0) continue;
                f10[at10(gr, gp, k.x.atom)] += -x / 2 * v * D0[packed_index(gq, gs)];
                // q and s are on different atoms, so a packed element (q, s) has no mirrored
                // partner in these loops and needs neither a test nor a factor.
                if (f0) f0[packed_index(gq, gs)] += -x / 2 * v * D10[at10(gr, gp, k.x.atom)];
                // A given D0b requires F10b, and in the next line F0b requires D10b; only the
                // first pointer of each couple is tested.
                if (D0b) F10b[(3 * int64_t{atom} + c) * stride10 + at10(gr, gp, k.x.atom)] += -x / 2 * v * D0b[packed_index(gq, gs)];
                if (F0b) F0b[(3 * int64_t{atom} + c) * stride0 + packed_index(gq, gs)] += -x / 2 * v * D10b[at10(gr, gp, k.x.atom)];
              }
      }
    }
  });
}

void qm_R6xDn_1p(double* F, double* F2, const double* D, const double* D2, const double* X, const int32_t* Z,
                 double x, const char* b, int64_t stride, int n) {
  if (n < 2) return;
  const Atoms A{X, Z, b, n};
  std::vector<int32_t> off(2 * n + 1);
  qm_num(off.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Z, b, n);
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const int ni = off[i + 1] - off[i], nj = off[j + 1] - off[j];
      std::vector<double> Dr(3 * ni * nj);
      qm_R6ij(Dr.data(), A.x(j), A.x(i), A.d(kind::ag6, j), A.d(kind::ag6, i), A.L(j, 0), A.r0(i) + A.r0(j),
              A.L(i, 0), 1, 1);
      for (int c = 0; c < 3; ++c) {
        double* fj = F + (3 * int64_t{j} + c) * stride;
        double* fi = F + (3 * int64_t{i} + c) * stride;
        const double* d = Dr.data() + c * ni * nj;
        for (int q = 0; q < ni; ++q)
          for (int p = 0; p < nj; ++p) {
            // j < i makes ra smaller than rb, so (rb, ra) is an element of the lower triangle.
            const int ra = off[j] + p, rb = off[i] + q;  // a on j, b on i
            const double g = d[p + nj * q];
            // Coulomb-like part: the diagonal density element on one atom acts on the diagonal
            // matrix element of the other. Derivatives by j are added and those by i subtracted.
            fj[packed_index(ra, ra)] += g * D[packed_index(rb, rb)];
            fi[packed_index(ra, ra)] -= g * D[packed_index(rb, rb)];
            fj[packed_index(rb, rb)] += g * D[packed_index(ra, ra)];
            fi[packed_index(rb, rb)] -= g * D[packed_index(ra, ra)];
            if (x != 0) {
              // Exchange-like part: the off-diagonal density element acts on itself, scaled by -x
              // / 2. F2 receives this part only, from D2, which must be given along with it.
              fj[packed_index(rb, ra)] += -x / 2 * g * D[packed_index(rb, ra)];
              fi[packed_index(rb, ra)] -= -x / 2 * g * D[packed_index(rb, ra)];
              if (F2) {
                F2[(3 * int64_t{j} + c) * stride + packed_index(rb, ra)] += -x / 2 * g * D2[packed_index(rb, ra)];
                F2[(3 * int64_t{i} + c) * stride + packed_index(rb, ra)] -= -x / 2 * g * D2[packed_index(rb, ra)];
              }
            }
          }
      }
    }
}

// Adds the term-0 gradient to g and returns the length of the walked store, so a caller can find
// the term-1 data behind it. P2 may be null.
int qm_R0xPn_1p(double* g, const double* P, const double* P2, const double* X, const int32_t* Z, const char* b,
                int n) {
  return static_cast<int>(term0(Atoms{X, Z, b, n}, P, P2, 1, gradient_place(g)));
}
int qm_R1xPn_1p(double* g, const double* P1, const double* X, const int32_t* Z, const char* b, int n, int level) {
  return static_cast<int>(term1(Atoms{X, Z, b, n}, P1, level, 1, gradient_place(g)));
}
void qm_RxPn_1p(double* g, const double* P, const double* X, const int32_t* Z, const char* b, int n) {
  // P holds both density products back to back, and the returned length gives the start of the
  // second. Level 4 selects the full term-1 store, so P must be laid out for that and not for
  // level 1.
  const int n0 = qm_R0xPn_1p(g, P, nullptr, X, Z, b, n);
  qm_R1xPn_1p(g, P + n0, X, Z, b, n, 4);
}
// Same walk as the gradient but with second derivatives, added to h through qm_add6. P and P2 have
// the same layout and meaning.
int qm_R0xxPn_1p(double* h, const double* P, const double* P2, const double* X, const int32_t* Z, const char* b,
                 int n) {
  return static_cast<int>(term0(Atoms{X, Z, b, n}, P, P2, 2, hessian_place(h)));
}
int qm_R1xxPn_1p(double* h, const double* P1, const double* X, const int32_t* Z, const char* b, int n, int level) {
  return static_cast<int>(term1(Atoms{X, Z, b, n}, P1, level, 2, hessian_place(h)));
}
void qm_RxxPn_1p(double* h, const double* P, const double* X, const int32_t* Z, const char* b, int n) {
  const int n0 = qm_R0xxPn_1p(h, P, nullptr, X, Z, b, n);
  qm_R1xxPn_1p(h, P + n0, X, Z, b, n, 4);
}
// P6 is a packed lower triangle over the set-0 functions, indexed like the matrix from qm_R6n_1p.
void qm_R6xPn_1p(double* g, const double* P6, const double* X, const int32_t* Z, const char* b, int n) {
  r6(Atoms{X, Z, b, n}, P6, 1, gradient_place(g));
}
void qm_R6xxPn_1p(double* h, const double* P6, const double* X, const int32_t* Z, const char* b, int n) {
  r6(Atoms{X, Z, b, n}, P6, 2, hessian_place(h));
}

}  // namespace qv
