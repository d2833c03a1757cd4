// Packed two-electron stores. Pair blocks are evaluated with the atom of
// smaller atomic number first (the earlier atom on a tie) and the
// orientation that keeps the earlier atom's indices first in the stored
// layout; the full interaction (range sign +1) is stored, since the
// single-process contractions add no separate multipole tail.
// Tests: tests/models/qm/energy_terms/tensor_stores_1p_test.cpp.
#include "models/qm/energy_terms/tensor_stores_1p.hpp"

#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/blocks/dispersion_potential_blocks.hpp"
#include "models/qm/blocks/one_centre_tensors.hpp"
#include "models/qm/blocks/two_centre_tensors.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

using namespace qmp;

// Borrowed view of the caller's arrays: it owns nothing and must not outlive them. A lookup goes
// from atom to type t and, for the pair tables, on to class o. Functions that read one-centre
// tables alone pass a null X, and then x(a) must not be used.
struct Atoms {
  const double* X;
  const int32_t* Z;
  const char* b;
  int n;
  int t(int a) const { return type_of(b, Z[a]); }
  int o(int a) const { return class_of(b, t(a)); }
  int L(int a, int s) const { return lset(b, t(a), s); }
  // A set with angular momenta 0 to L has (L + 1)^2 functions: L = 1 gives 4, L = 2 gives 9.
  int n0(int a) const { return (L(a, 0) + 1) * (L(a, 0) + 1); }
  // A negative L marks an atom without set-1 functions. The count 0 makes the block lengths built
  // from it 0 as well, so such blocks take no room in the store.
  int m1(int a) const { return L(a, 1) >= 0 ? (L(a, 1) + 1) * (L(a, 1) + 1) : 0; }
  double r0(int a) const { return getd(getp(b, kind::r0), 8 * t(a)); }
  const double* x(int a) const { return X + 3 * a; }
  const double* d(int byte, int a) const { return reinterpret_cast<const double*>(row(b, byte, t(a))); }
  const double* pair_of(int byte, int a) const {
    return reinterpret_cast<const double*>(getp(b, byte) + 16 * int64_t{t(a)});
  }
  // Row of a triangular class-pair table, for blocks whose two centres carry the same kind of
  // function pair. Blocks with unlike pairs on the two centres need the full square table behind
  // ord.
  const char* sym(int byte, int a, int c) const { return row(b, byte, tri(o(a), o(c))); }
  // Ordered entry with a's class major: the list of the rows with c first.
  const char* ord(int byte, int a, int c) const { return row(b, byte, o(a) * nclass(b) + o(c)); }
  // With Z[j] = 8 and Z[i] = 1 the result is i, and the callers then pass orientation -1; with
  // equal numbers it is j and the orientation is 1.
  int first(int i, int j) const { return Z[j] <= Z[i] ? j : i; }  // j < i
};

// The one-centre term-0 block of atom i with its neighbour corrections.
int64_t own0(double* T, double* T2, const Atoms& A, int i, int one_centre) {
  const int L = A.L(i, 0);
  // Packed twice, functions into pairs and then pairs of pairs: 4 functions give 10 pairs and 55
  // values.
  const int64_t len = packed_size(packed_size(A.n0(i)));
  for (int64_t k = 0; k < len; ++k) T[k] = 0;
  // A negative one_centre skips this term, and T then holds the neighbour corrections alone.
  if (one_centre >= 0) qm_Riiii(T, A.d(kind::ga, i), L, L, L, L, 0, 0, 0);
  std::vector<double> scr(len);
  for (int k = 0; k < A.n; ++k) {
    if (k == i) continue;
    // The scratch block is not cleared between neighbours, so the sum relies on the kernel
    // overwriting all of it. The loop runs over all other atoms, not just earlier ones, because
    // each neighbour changes this atom's block.
    qm_Riiiij(scr.data(), A.x(i), A.x(k), A.ord(kind::vb, k, i), A.d(kind::avb, i), A.pair_of(kind::bvb, k),
              A.r0(i) + A.r0(k), L, 4 * L, 0);
    for (int64_t q = 0; q < len; ++q) T[q] += scr[q];
  }
  // The second store takes the one-centre term from the ya table on top of everything already in
  // T, so this must follow the neighbour loop. With a negative one_centre T2 is a plain copy of T.
  if (T2) {
    for (int64_t q = 0; q < len; ++q) T2[q] = 0;
    if (one_centre >= 0) qm_Riiii(T2, A.d(kind::ya, i), L, L, L, L, 0, 0, 0);
    for (int64_t q = 0; q < len; ++q) T2[q] += T[q];
  }
  return len;
}

}  // namespace

// Returns the number of doubles written, which callers use as the offset of whatever follows. For
// two atoms with one function each and both optional bits set, that is 1 + (1 + 2 + 1) + 1 = 6,
// the same sum that qm_numR forms; a change to the order or the lengths here has to be made there
// too.
int qm_R0n_1p(double* R, double* R2, const double* X, const int32_t* Z, const char* b, int n, int one_centre) {
  if (n < 1) return 0;
  const Atoms A{X, Z, b, n};
  const int bits = geti(b, kTwoCentre);
  const double rx = getd(b, kRx);
  int64_t at = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      const int F = A.first(i, j), S = F == j ? i : j, s = F == j ? 1 : -1;
      const int ni = A.n0(i), nj = A.n0(j);
      const int64_t lc = packed_size(nj) * packed_size(ni);
      qm_Riijj(R + at, A.x(F), A.x(S), A.sym(kind::gb, i, j), A.d(kind::agb, F), A.d(kind::agb, F), A.r0(i) + A.r0(j),
               A.d(kind::agb, S), A.d(kind::agb, S), A.d(kind::qa, F), A.d(kind::qa, S), A.L(F, 0), A.L(F, 0),
               A.L(S, 0), A.L(S, 0), 0, 0, s, 1, 0);
      // Only this block is scaled in the second store. When rx is not positive the factor stays 1,
      // which also avoids dividing by zero, and R2 becomes a copy of R.
      if (R2) {
        double e = 1;
        if (rx > 0) qm_sRij(&e, A.x(i), A.x(j), 0, 1 / rx);
        for (int64_t q = 0; q < lc; ++q) R2[at + q] = e * R[at + q];
      }
      at += lc;
      // From here to the end of the pair the blocks enter R2 unscaled, so the copy below starts at
      // this mark.
      const int64_t start = at;
      if (bits & 4) {
        // First the block with three indices on i, then the one with three on j. With nj = 4 and
        // ni = 1 they take 4 * 1 * 1 = 4 and 4 * 1 * 10 = 40 values. The -1 in the second call
        // keeps j's index first in the mixed pair although i is the kernel's first centre.
        qm_Rijjj(R + at, A.x(j), A.x(i), A.ord(kind::yb, i, j), A.d(kind::ayb, j), A.d(kind::byb, i), A.r0(i) + A.r0(j), A.L(j, 0), A.L(i, 0), 1, 0);
        at += int64_t{nj} * ni * packed_size(ni);
        qm_Rijjj(R + at, A.x(i), A.x(j), A.ord(kind::yb, j, i), A.d(kind::ayb, i), A.d(kind::byb, j),
                 A.r0(i) + A.r0(j), A.L(i, 0), A.L(j, 0), -1, 0);
        at += int64_t{nj} * ni * packed_size(nj);
      }
      if (bits & 8) {
        qm_Rijij(R + at, A.x(F), A.x(S), A.sym(kind::wb, i, j), A.L(F, 0), A.L(S, 0), A.r0(i) + A.r0(j), s, 0);
        at += packed_size(int64_t{nj} * ni);
      }
      if (R2)
        for (int64_t q = start; q < at; ++q) R2[q] = R[q];
    }
    at += own0(R + at, R2 ? R2 + at : nullptr, A, i, one_centre);
  }
  return static_cast<int>(at);
}

// Level 1 writes two blocks per pair and one per atom; from level 2 on there are eight per pair
// and five per atom. The derivative code selects its kernels by the position of a block in this
// sequence, so the order is part of the layout.
int qm_R1n_1p(double* R, const double* X, const int32_t* Z, const char* b, int n, int level, int one_centre) {
  if (n < 1) return 0;
  const Atoms A{X, Z, b, n};
  int64_t at = 0;
  // (x1 x0 | y0 y0) with x first, the level-1 block.
  auto g10 = [&](int x, int y) {
    qm_Riijj(R + at, A.x(x), A.x(y), A.ord(kind::g10b, y, x), A.d(kind::ag1b, x), A.d(kind::ag0b, x),
             A.r0(x) + A.r0(y), A.d(kind::ag0b, y), A.d(kind::ag0b, y), A.d(kind::q1a, x), A.d(kind::qa, y),
             A.L(x, 1), A.L(x, 0), A.L(y, 0), A.L(y, 0), 1, 0, 1, 1, 0);
    at += int64_t{A.m1(x)} * A.n0(x) * packed_size(A.n0(y));
  };
  auto own = [&](int byte, int i, int l1, int l2, int l3, int l4, int f1, int f2, int f3, int64_t len) {
    for (int64_t q = 0; q < len; ++q) R[at + q] = 0;
    // Testing l1 and l3 is enough: in the calls below l2 and l4 are either set-0 values or equal
    // to their partner. An atom without set-1 functions has len 0 here, so nothing is cleared and
    // the offset stays put.
    if (one_centre >= 0 && l1 >= 0 && l3 >= 0) qm_Riiii(R + at, A.d(byte, i), l1, l2, l3, l4, f1, f2, f3);
    at += len;
  };
  for (int i = 0; i < n; ++i) {
    const int L0 = A.L(i, 0), L1 = A.L(i, 1);
    const int64_t P = packed_size(A.n0(i)), Q = packed_size(A.m1(i)), K = int64_t{A.m1(i)} * A.n0(i);
    for (int j = 0; j < i; ++j) {
      const int64_t Qj = packed_size(A.m1(j)), Kj = int64_t{A.m1(j)} * A.n0(j);
      if (level < 2) {
        g10(j, i);
        g10(i, j);
        continue;
      }
      const double rc = A.r0(i) + A.r0(j);
      const int F = A.first(i, j), S = F == j ? i : j, s = F == j ? 1 : -1;
      // 1, 2: (x1 x1 | y0 y0), x first.
      auto g20 = [&](int x, int y) {
        qm_Riijj(R + at, A.x(x), A.x(y), A.ord(kind::g20b, y, x), nullptr, nullptr, rc, nullptr, nullptr,
                 A.d(kind::q2a, x), A.d(kind::qa, y), A.L(x, 1), A.L(x, 1), A.L(y, 0), A.L(y, 0), 0, 0, 1, 1, 0);
        at += packed_size(A.m1(x)) * packed_size(A.n0(y));
      };
      g20(j, i);
      g20(i, j);
      qm_Riijj(R + at, A.x(F), A.x(S), A.sym(kind::g22b, i, j), nullptr, nullptr, rc, nullptr, nullptr,
               A.d(kind::q2a, F), A.d(kind::q2a, S), A.L(F, 1), A.L(F, 1), A.L(S, 1), A.L(S, 1), 0, 0, s, 1, 0);
      at += Qj * Q;
      // These two are blocks 4 and 5 of the full store but blocks 1 and 2 of the level-1 store,
      // which is why the derivative walks renumber them.
      g10(j, i);
      g10(i, j);
      auto g12 = [&](int x, int y) {
        qm_Riijj(R + at, A.x(x), A.x(y), A.ord(kind::g12b, y, x), nullptr, nullptr, rc, nullptr, nullptr,
                 A.d(kind::q1a, x), A.d(kind::q2a, y), A.L(x, 1), A.L(x, 0), A.L(y, 1), A.L(y, 1), 1, 0, 1, 1, 0);
        at += int64_t{A.m1(x)} * A.n0(x) * packed_size(A.m1(y));
      };
      g12(j, i);
      g12(i, j);
      qm_Riijj(R + at, A.x(F), A.x(S), A.sym(kind::g11b, i, j), nullptr, nullptr, rc, nullptr, nullptr,
               A.d(kind::q1a, F), A.d(kind::q1a, S), A.L(F, 1), A.L(F, 0), A.L(S, 1), A.L(S, 0), 1, 1, s, 1, 0);
      at += Kj * K;
    }
    if (level < 2) {
      own(kind::g10a, i, L1, L0, L0, L0, 1, 0, 1, K * P);
      continue;
    }
    own(kind::g20a, i, L1, L1, L0, L0, 0, 0, 1, Q * P);
    own(kind::g22a, i, L1, L1, L1, L1, 0, 0, 0, packed_size(Q));
    own(kind::g10a, i, L1, L0, L0, L0, 1, 0, 1, K * P);
    own(kind::g12a, i, L1, L0, L1, L1, 1, 0, 1, K * Q);
    own(kind::g11a, i, L1, L0, L1, L0, 1, 1, 0, packed_size(K));
  }
  return static_cast<int>(at);
}

// R must have room for both sizes from qm_numR, asked for with the same level and with the bits
// held in the parameter block; other bits would give a size that does not fit what is written.
void qm_Rn_1p(double* R, const double* X, const int32_t* Z, const char* b, int n, int level, int one_centre) {
  const int n0 = qm_R0n_1p(R, nullptr, X, Z, b, n, one_centre);
  qm_R1n_1p(R + n0, X, Z, b, n, level, one_centre);
}

void qm_numR(int32_t* n0, int32_t* n1, const int32_t* off, int n, int bits, int level) {
  int64_t s0 = 0, s1 = 0;
  // The offsets hold n set-0 starts, then n set-1 starts and the end; off[n] both closes set 0 and
  // opens set 1.
  auto N = [&](int a) { return int64_t{off[a + 1] - off[a]}; };
  auto M = [&](int a) { return int64_t{off[n + a + 1] - off[n + a]}; };
  for (int i = 0; i < n; ++i) {
    const int64_t P = packed_size(N(i)), Q = packed_size(M(i)), K = M(i) * N(i);
    s0 += packed_size(P);
    s1 += level < 2 ? K * P : Q * P + packed_size(Q) + K * (P + Q) + packed_size(K);
    for (int j = 0; j < i; ++j) {
      const int64_t Pj = packed_size(N(j)), Qj = packed_size(M(j)), Kj = M(j) * N(j), k = N(i) * N(j);
      s0 += P * Pj + ((bits & 4) ? k * (P + Pj) : 0) + ((bits & 8) ? packed_size(k) : 0);
      // Multiplied out, the full-store sum has eight products, one for each pair block of
      // qm_R1n_1p: P Qj, P Kj, Q Pj, Q Qj, Q Kj, K Pj, K Qj and K Kj.
      s1 += level < 2 ? Kj * P + K * Pj : P * (Qj + Kj) + (Q + K) * (Pj + Qj + Kj);
    }
  }
  // Either output may be null. The sums are kept in 64 bits, but the results must fit in 32.
  if (n0) *n0 = static_cast<int32_t>(n < 1 ? 0 : s0);
  if (n1) *n1 = static_cast<int32_t>(n < 1 ? 0 : s1);
}

int qm_Z0n_1p(double* Zs, const double*, const int32_t* Z, const char* b, int n) {
  const Atoms A{nullptr, Z, b, n};
  int64_t at = 0;
  for (int i = 0; i < n; ++i) {
    const int L = A.L(i, 0);
    qm_Riiii(Zs + at, A.d(kind::za, i), L, L, L, L, 0, 0, 0);
    at += packed_size(packed_size(A.n0(i)));
  }
  return static_cast<int>(at);
}

int qm_Z1n_1p(double* Zs, const double*, const int32_t* Z, const char* b, int n) {
  const Atoms A{nullptr, Z, b, n};
  int64_t at = 0;
  for (int i = 0; i < n; ++i) {
    const int L0 = A.L(i, 0), L1 = A.L(i, 1);
    // Without set-1 functions the kernel is skipped and the length below is 0, so the next atom
    // starts at the same place.
    if (L1 >= 0) qm_Riiii(Zs + at, A.d(kind::z10a, i), L1, L0, L0, L0, 1, 0, 1);
    at += int64_t{A.m1(i)} * A.n0(i) * packed_size(A.n0(i));
  }
  return static_cast<int>(at);
}

int qm_Zn_1p(double* Zs, const double* X, const int32_t* Z, const char* b, int n) {
  const int n0 = qm_Z0n_1p(Zs, X, Z, b, n);
  return n0 + qm_Z1n_1p(Zs + n0, X, Z, b, n);
}

// Both outputs must be non-null, unlike in qm_numR. An atom with N = 4 and M = 1 adds 55 to the
// first and 1 * 4 * 10 = 40 to the second.
void qm_numZ(int32_t* n0, int32_t* n1, const int32_t* off, int n) {
  int64_t s0 = 0, s1 = 0;
  for (int i = 0; i < n; ++i) {
    const int64_t N = off[i + 1] - off[i], M = off[n + i + 1] - off[n + i], P = packed_size(N);
    s0 += packed_size(P);
    s1 += M * N * P;
  }
  *n0 = static_cast<int32_t>(s0);
  *n1 = static_cast<int32_t>(s1);
}

void qm_R3n_1p(double* R3, const double*, const int32_t* Z, const char* b, int n) {
  // With the label at zero R3 is left untouched. qm_numR3 does not look at the label and still
  // reports the full size.
  if (n < 1 || geti(b, kSixLabel) == 0) return;
  const Atoms A{nullptr, Z, b, n};
  int64_t at = 0;
  for (int i = 0; i < n; ++i) {
    qm_Riiiiii(R3 + at, A.d(kind::ha, i), A.L(i, 0));
    const int64_t P = packed_size(A.n0(i));
    // Count of unordered triples of packed pairs: P = 1 gives 1, P = 10 gives 10 * 11 * 12 / 6 =
    // 220.
    at += P * (P + 1) * (P + 2) / 6;
  }
}

void qm_numR3(int32_t* size, const int32_t* off, int n) {
  int64_t s = 0;
  for (int i = 0; i < n; ++i) {
    const int64_t P = packed_size(off[i + 1] - off[i]);
    s += P * (P + 1) * (P + 2) / 6;
  }
  *size = static_cast<int32_t>(s);
}

void qm_R6n_1p(double* G6, const double* X, const int32_t* Z, const char* b, int n) {
  const Atoms A{X, Z, b, n};
  std::vector<int32_t> off(2 * n + 1);  // the combined form
  qm_num(off.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Z, b, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const int ni = A.n0(i), nj = A.n0(j);
      // A block of an atom with itself stays zero and is still written out, so the whole packed
      // triangle is set and needs no clearing by the caller.
      std::vector<double> blk(nj * ni, 0.0);
      if (j != i)
        qm_R6ij(blk.data(), A.x(j), A.x(i), A.d(kind::ag6, j), A.d(kind::ag6, i), A.L(j, 0), A.r0(i) + A.r0(j),
                A.L(i, 0), 1, 0);
      for (int q = 0; q < ni; ++q)
        for (int p = 0; p < nj; ++p) {
          const int r = off[i] + q, c = off[j] + p;
          // Row r and column c of the lower triangle, so r = 3, c = 1 lands at 6 + 1 = 7. The
          // swapped form is needed only within one atom, where c can exceed r; for j < i the row
          // is always the larger.
          G6[r >= c ? packed_size(r) + c : packed_size(c) + r] = blk[p + nj * q];
        }
    }
}

void qm_c6n_1p(double* c6, const int32_t* Z, const char* b, int n) {
  const Atoms A{nullptr, Z, b, n};
  for (int i = 0; i < n; ++i) {
    qm_c6i(c6, A.d(kind::ag6, i), A.L(i, 0));
    c6 += A.n0(i);
  }
}

}  // namespace qv
