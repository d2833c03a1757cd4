// Stored tensors of the distributed QM model. A term-0 pair takes the atom
// of the smaller atomic number first (the lower-numbered atom on a tie, as
// the single-process model does: a pair of one element has distinct records
// for its two orders, so either stored half of the pair must pick the same
// one) with the orientation chosen so that the column atom's pair index
// runs fastest;
// a term-1 pair stores (k1 k0|i0 i0) with k first, then (i1 i0|k0 k0) with
// i first. Gradients expand the packed products and derivative tensors to
// full four-index arrays and take plain dot products, so every symmetric
// duplicate counts; kernel derivatives are by the first atom passed.
// Tests: tests/models/qm/fock/tensor_stores_n_test.cpp.
#include "models/qm/fock/tensor_stores_n.hpp"

#include <vector>

#include "models/qm/blocks/dispersion_potential_blocks.hpp"
#include "models/qm/blocks/one_centre_tensors.hpp"
#include "models/qm/blocks/tensor_layouts.hpp"
#include "models/qm/blocks/two_centre_tensors.hpp"
#include "models/qm/fock/entry_kernels.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using namespace qmp;

// Non-owning view of the coordinates, atomic numbers and parameter block, so these must outlive
// it. X may be null when only sizes are wanted: the type, class and size methods read Z and b
// alone, while x(a) needs real coordinates.
struct Atoms {
  const double* X;
  const int32_t* Z;
  const char* b;
  int t(int a) const { return type_of(b, Z[a]); }
  int o(int a) const { return class_of(b, t(a)); }
  int L(int a, int s) const { return lset(b, t(a), s); }
  // A set reaching angular number L holds (L + 1)^2 functions, so L = 1 gives 4 and L = 2 gives 9.
  int n0(int a) const { return (L(a, 0) + 1) * (L(a, 0) + 1); }
  // A negative L marks an atom without a second set; the count 0 makes the term-1 block lengths
  // built on it vanish too.
  int m1(int a) const { return L(a, 1) < 0 ? 0 : (L(a, 1) + 1) * (L(a, 1) + 1); }
  double r0(int a) const { return getd(getp(b, kind::r0), 8 * t(a)); }
  const double* x(int a) const { return X + 3 * a; }
  const double* d(int byte, int a) const { return reinterpret_cast<const double*>(row(b, byte, t(a))); }
  // Each type has two consecutive doubles here, hence the stride of 16 bytes against 8 in r0.
  const double* pair_of(int byte, int a) const {
    return reinterpret_cast<const double*>(getp(b, byte) + 16 * int64_t{t(a)});
  }
  const char* sym(int byte, int a, int c) const { return row(b, byte, tri(o(a), o(c))); }
  // The table is a full square over classes, so the order of the atoms matters: with 4 classes,
  // first class 1 and second class 2 give row 2 * 4 + 1 = 9, and the swapped pair gives row 1 * 4
  // + 2 = 6.
  const char* ord(int byte, int first, int second) const { return row(b, byte, o(second) * nclass(b) + o(first)); }
  // Gives the same atom for (i, k) and (k, i): the smaller Z wins, and on equal Z the lower index,
  // so atoms 5 and 2 of one element give 2 either way.
  int first(int i, int k) const { return Z[k] < Z[i] || (Z[k] == Z[i] && k < i) ? k : i; }
};

// The neighbour correction tensors of i by A (value, or three derivatives by i).
void correction(double* T, const Atoms& s, int i, int A, int order) {
  const int L = s.L(i, 0);
  // The record is looked up with i first because i carries the tensor and A is the neighbour.
  // Order 0 fills one packed tensor; order 1 fills three of that length back to back, so T must be
  // sized to match.
  qm_Riiiij(T, s.x(i), s.x(A), s.ord(kind::vb, i, A), s.d(kind::avb, i), s.pair_of(kind::bvb, A), s.r0(i) + s.r0(A), L,
            4 * L, order);
}

void one_centre0(double* T, const Atoms& s, int i, const int32_t* near_cols, const int32_t* near_rs) {
  const int L = s.L(i, 0);
  // The tensor is packed twice, over function pairs and then over pairs of pairs: 4 functions give
  // 10 pairs and 55 elements.
  const int64_t len = packed_size(packed_size(s.n0(i)));
  for (int64_t q = 0; q < len; ++q) T[q] = 0.0;
  qm_Riiii(T, s.d(kind::ga, i), L, L, L, L, 0, 0, 0);
  if (!near_cols || !near_rs) return;  // no near list: the one-centre part alone
  // The scratch is reused without clearing, which relies on correction overwriting its whole
  // output; the sum over neighbours is built in T.
  std::vector<double> scr(len);
  for (int q = near_rs[i]; q < near_rs[i + 1]; ++q) {
    const int A = near_cols[q];
    if (A == i) continue;
    correction(scr.data(), s, i, A, 0);
    for (int64_t p = 0; p < len; ++p) T[p] += scr[p];
  }
}

void one_centre1(double* T, const Atoms& s, int i) {
  // The first index runs over the second set and the other three over the first set, where just
  // the last two form a packed pair: 1 and 4 functions give 1 * 4 * 10 = 40 elements.
  const int64_t len = int64_t{s.m1(i)} * s.n0(i) * packed_size(s.n0(i));
  for (int64_t q = 0; q < len; ++q) T[q] = 0.0;
  if (s.L(i, 1) >= 0) qm_Riiii(T, s.d(kind::g10a, i), s.L(i, 1), s.L(i, 0), s.L(i, 0), s.L(i, 0), 1, 0, 1);
}

// The term-0 pair tensor of entry (i, k); returns the orientation (+1: k first).
int pair0(double* T, const Atoms& s, int i, int k, int sign, int order) {
  // F and S depend on the pair alone, not on which atom is the row, so both stored halves use the
  // same records. The orientation o then puts k's pair index fastest whichever atom came first.
  const int F = s.first(i, k), S = F == k ? i : k, o = F == k ? 1 : -1;
  qm_Riijj(T, s.x(F), s.x(S), s.sym(kind::gb, i, k), s.d(kind::agb, F), s.d(kind::agb, F), s.r0(F) + s.r0(S),
           s.d(kind::agb, S), s.d(kind::agb, S), s.d(kind::qa, F), s.d(kind::qa, S), s.L(F, 0), s.L(F, 0), s.L(S, 0),
           s.L(S, 0), 0, 0, o, sign, order);
  // Callers taking derivatives need this sign, since those are by F: with -1 they are by i and
  // must be negated to become derivatives by k.
  return o;
}

// (x1 x0|y0 y0) with x first.
void pair1(double* T, const Atoms& s, int x, int y, int sign, int order) {
  // The atoms have different roles here, x supplying a function from each set and y two from the
  // first, so the order is fixed by the caller and first() is not consulted. Derivatives are by x.
  qm_Riijj(T, s.x(x), s.x(y), s.ord(kind::g10b, x, y), s.d(kind::ag1b, x), s.d(kind::ag0b, x), s.r0(x) + s.r0(y),
           s.d(kind::ag0b, y), s.d(kind::ag0b, y), s.d(kind::q1a, x), s.d(kind::qa, y), s.L(x, 1), s.L(x, 0), s.L(y, 0),
           s.L(y, 0), 1, 0, 1, sign, order);
}

// The tensor depends on the two positions through their difference, so the derivative by b is
// minus that by a and the total force stays zero.
void move(double* G, int a, int b, const double* g) {
  for (int c = 0; c < 3; ++c) {
    G[3 * a + c] += g[c];
    G[3 * b + c] -= g[c];
  }
}

// Gradient of the diagonal block's neighbour corrections against P.
void diagonal_x(double* G, const double* P, const Atoms& s, int i, const int32_t* near_cols, const int32_t* near_rs) {
  const int n = s.n0(i);
  const int64_t len = packed_size(packed_size(n)), full = int64_t{n} * n * n * n;
  std::vector<double> T(3 * len), Pf(full), Tf(full);
  // P is the same for all neighbours, so it is expanded once before the loop; the one-centre part
  // takes no coordinates and therefore adds nothing to the gradient.
  qm_moviiii(const_cast<double*>(P), Pf.data(), 0, 0, 0, 0, n, n, n, n, 1);
  for (int q = near_rs[i]; q < near_rs[i + 1]; ++q) {
    const int A = near_cols[q];
    if (A == i) continue;
    correction(T.data(), s, i, A, 1);
    double g[3];
    for (int c = 0; c < 3; ++c) {
      // The three derivative tensors lie len apart in T, and Tf is refilled for each direction in
      // the same full layout as Pf, so the elements line up in the dot product.
      qm_moviiii(T.data() + c * len, Tf.data(), 0, 0, 0, 0, n, n, n, n, 1);
      g[c] = dotseq(Tf.data(), Pf.data(), std::ssize(Tf));
    }
    move(G, i, A, g);
  }
}

}  // namespace

namespace qmk {

void tensor_entry(double* T, const double* X, const int32_t* Z, const char* qmdata, const int32_t* near_cols,
                  const int32_t* near_rs, int i, int k, int term, int sign) {
  const Atoms s{X, Z, qmdata};
  if (term == 0) {
    if (k == i)
      one_centre0(T, s, i, near_cols, near_rs);
    else
      pair0(T, s, i, k, sign, 0);
  } else if (k == i) {
    // On the diagonal sign is not used, and for this term neither is the near list.
    one_centre1(T, s, i);
  } else {
    pair1(T, s, k, i, sign, 0);
    // The second block starts right after the m1(k) * n0(k) * packed_size(n0(i)) elements of the
    // first. entry_doubles and gradient_entry use the same split, so the three must change
    // together.
    pair1(T + int64_t{s.m1(k)} * s.n0(k) * packed_size(s.n0(i)), s, i, k, sign, 0);
  }
}

// Number of doubles tensor_entry writes for this entry, for sizing its table block. With ni = 4
// and nk = 1, a term-0 pair takes 10 * 1 = 10; with one second-set function on each atom, a term-1
// pair takes 1 * 1 * 10 + 1 * 4 * 1 = 14.
int64_t entry_doubles(const int32_t* Z, const char* qmdata, int i, int k, int term) {
  const Atoms s{nullptr, Z, qmdata};
  const int64_t ni = s.n0(i), nk = s.n0(k);
  if (term == 0) return k == i ? packed_size(packed_size(ni)) : packed_size(ni) * packed_size(nk);
  if (k == i) return int64_t{s.m1(i)} * ni * packed_size(ni);
  return int64_t{s.m1(k)} * nk * packed_size(ni) + int64_t{s.m1(i)} * ni * packed_size(nk);
}

// Running sums of the function counts of both sets; the arrays need n + 1 entries, the last being
// the total. Counts 4, 1, 1 give 0, 4, 5, 6.
void function_offsets(int32_t* off0, int32_t* off1, const int32_t* Z, const char* qmdata, int n,
                      const char* routine) {
  const Atoms s{nullptr, Z, qmdata};
  off0[0] = off1[0] = 0;
  for (int a = 0; a < n; ++a) {
    // Tested before n0 and m1, which index the parameter block by this type. The message counts
    // atoms from 1.
    if (s.t(a) < 0) stopf("%s: atom %d (Z = %d) has no element type in the parameter set\n", routine, a + 1, Z[a]);
    off0[a + 1] = off0[a] + s.n0(a);
    off1[a + 1] = off1[a] + s.m1(a);
  }
}

}  // namespace qmk

// rs holds the row starts into cols, and table is indexed by the entry j, not by atom.
void qm_Rn(double* const* table, const double* X, const int32_t* Z, const char* qmdata, const int32_t* cols,
           const int32_t* rs, const int32_t* near_cols, const int32_t* near_rs, int term, int n, int sign) {
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j)
      qmk::tensor_entry(table[j], X, Z, qmdata, near_cols, near_rs, i, cols[j], term, sign);
}

void qm_R6n(double* const* table, const double* X, const int32_t* Z, const char* qmdata, const int32_t* cols,
            const int32_t* rs, int n, int sign) {
  const Atoms s{X, Z, qmdata};
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int k = cols[j];
      if (k == i) {
        for (int q = 0; q < s.n0(i) * s.n0(i); ++q) table[j][q] = 0.0;
        continue;
      }
      // Atom k is passed first to make its functions the fast index, giving n_i rows of n_k;
      // qm_R6xn must pass the atoms in the same order.
      qm_R6ij(table[j], s.x(k), s.x(i), s.d(kind::ag6, k), s.d(kind::ag6, i), s.L(k, 0), s.r0(i) + s.r0(k), s.L(i, 0),
              sign, 0);
    }
}

// Here table is indexed by atom, and blocks of atoms owned elsewhere are not touched. The return
// value is n, not the number of blocks filled.
int qm_R0a(double* const* table, const double* X, const int32_t* Z, const char* qmdata, const int32_t* owner,
           const int32_t* near_cols, const int32_t* near_rs, int n) {
  const Atoms s{X, Z, qmdata};
  for (int i = 0; i < n; ++i)
    if (owner[i] == Iproc) one_centre0(table[i], s, i, near_cols, near_rs);
  return n;
}

void qm_R1a(double* const* table, const double* X, const int32_t* Z, const char* qmdata, const int32_t* owner, int n) {
  const Atoms s{X, Z, qmdata};
  for (int i = 0; i < n; ++i)
    if (owner[i] == Iproc) one_centre1(table[i], s, i);
}

namespace qmk {

void gradient_entry(double* G, const double* product, const double* X, const int32_t* Z, const char* qmdata,
                    const int32_t* near_cols, const int32_t* near_rs, int i, int k, int term, int sign) {
  const Atoms s{X, Z, qmdata};
  double* P = const_cast<double*>(product);
  if (k == i) {
    // Term-1 diagonal blocks depend on no coordinates and so have no gradient; term-0 ones move
    // through their neighbour corrections.
    if (term == 0) diagonal_x(G, P, s, i, near_cols, near_rs);
    return;
  }
  const int ni = s.n0(i), nk = s.n0(k);
  double g[3];
  if (term == 0) {
    const int64_t len = packed_size(ni) * packed_size(nk), full = int64_t{ni} * ni * nk * nk;
    std::vector<double> T(3 * len), Pf(full), Tf(full);
    const int o = pair0(T.data(), s, i, k, sign, 1);
    // The k dimensions come first in the expansion because k's pair index runs fastest in the
    // stored block; the tensor below is expanded with identical arguments.
    qm_moviijj(P, Pf.data(), nk, 1, 0, 0, 0, 0, nk, nk, ni, ni, 1);
    for (int c = 0; c < 3; ++c) {
      qm_moviijj(T.data() + c * len, Tf.data(), nk, 1, 0, 0, 0, 0, nk, nk, ni, ni, 1);
      // The factor o turns a derivative by the first atom into one by k, as the move at the end
      // expects.
      g[c] = o * dotseq(Tf.data(), Pf.data(), std::ssize(Tf));
    }
  } else {
    const int mi = s.m1(i), mk = s.m1(k);
    const int64_t len1 = int64_t{mk} * nk * packed_size(ni), len2 = int64_t{mi} * ni * packed_size(nk);
    const int64_t full1 = int64_t{mk} * nk * ni * ni, full2 = int64_t{mi} * ni * nk * nk;
    std::vector<double> T1(3 * len1), T2(3 * len2), P1(full1), P2(full2), F1(full1), F2(full2);
    pair1(T1.data(), s, k, i, sign, 1);
    pair1(T2.data(), s, i, k, sign, 1);
    qm_movijjj(P, P1.data(), mk, nk, 1, 0, 0, 0, 0, mk, nk, ni, ni, 1);
    qm_movijjj(P + len1, P2.data(), mi, ni, 1, 0, 0, 0, 0, mi, ni, nk, nk, 1);
    for (int c = 0; c < 3; ++c) {
      qm_movijjj(T1.data() + c * len1, F1.data(), mk, nk, 1, 0, 0, 0, 0, mk, nk, ni, ni, 1);
      qm_movijjj(T2.data() + c * len2, F2.data(), mi, ni, 1, 0, 0, 0, 0, mi, ni, nk, nk, 1);
      // T1 was differentiated by k but T2 by i, so the second contraction is subtracted to give
      // the total derivative by k.
      g[c] = dotseq(F1.data(), P1.data(), std::ssize(F1)) - dotseq(F2.data(), P2.data(), std::ssize(F2));
    }
  }
  move(G, k, i, g);
}

}  // namespace qmk

void qm_Rxn(double* G, const double* const* product, const double* X, const int32_t* Z, const char* qmdata,
            const int32_t* cols, const int32_t* rs, const int32_t* near_cols, const int32_t* near_rs, int term, int n,
            int sign) {
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j)
      qmk::gradient_entry(G, product[j], X, Z, qmdata, near_cols, near_rs, i, cols[j], term, sign);
}

void qm_R6xn(double* G, const double* const* weight, const double* X, const int32_t* Z, const char* qmdata,
             const int32_t* cols, const int32_t* rs, int n, int sign) {
  const Atoms s{X, Z, qmdata};
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int k = cols[j];
      // Diagonal blocks are stored as zero and have no gradient.
      if (k == i) continue;
      const int m = s.n0(i) * s.n0(k);
      std::vector<double> T(3 * m);
      qm_R6ij(T.data(), s.x(k), s.x(i), s.d(kind::ag6, k), s.d(kind::ag6, i), s.L(k, 0), s.r0(i) + s.r0(k), s.L(i, 0),
              sign, 1);
      double g[3];
      for (int c = 0; c < 3; ++c) {
        double v = 0;
        // These blocks are full n_i by n_k rectangles, so no expansion is needed and each element
        // counts once. With n_k = 4, row 2 and column 1 is element 9, and its y derivative is at m
        // + 9.
        for (int q = 0; q < m; ++q) v += T[c * m + q] * weight[j][q];
        g[c] = v;
      }
      move(G, k, i, g);
    }
}

// Counterpart of qm_R0a, with product indexed by atom in the same packed layout. Each process adds
// just its own atoms' share to G, so the full gradient is the sum over processes.
void qm_Rx0a(double* G, const double* const* product, const double* X, const int32_t* Z, const char* qmdata,
             const int32_t* owner, const int32_t* near_cols, const int32_t* near_rs, int n) {
  const Atoms s{X, Z, qmdata};
  for (int i = 0; i < n; ++i)
    if (owner[i] == Iproc) diagonal_x(G, product[i], s, i, near_cols, near_rs);
}

}  // namespace qv
