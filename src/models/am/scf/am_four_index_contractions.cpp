// Contractions over the pair-packed four-index tensor of the AM model. One
// streaming pass over the stored elements, row P = (a, b) by row and the
// block of each c contiguous: every element carries the weight v/2 per
// coincidence (a = b, c = d, P = Q), both pair orders are updated, and the
// final doublings (diagonal, then all of J) restore the sum over every
// equivalent index order. Exchange accumulates into full matrices so that
// the inner loop over d runs along rows. Tests:
// am_four_index_contractions_test.cpp (against the dense n^4 sums and the
// energies of the weights).
#include "models/am/scf/am_four_index_contractions.hpp"

#include <cstdint>
#include <cstring>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

void double_diagonal(double* M, int n) {
  for (int a = 0; a < n; ++a) M[packed_index(a, a)] *= 2.0;
}

// One row P = (a, b) of the tensor, Q = (c, d) <= P, in storage order:
// the elements of c's block (d = 0 .. dmax) with their weights.
template <class Block>
void rows(const double* V, int n, double* w, Block block) {
  for (int a = 0; a < n; ++a)
    for (int b = 0; b <= a; ++b) {
      const int64_t P = packed_index(a, b);
      const double* row = V + packed_size(P);
      const double fab = a == b ? 0.5 : 1.0;
      for (int c = 0; c <= a; ++c) {
        const int dmax = c == a ? b : c;
        const double* v = row + packed_size(c);
        for (int d = 0; d <= dmax; ++d) w[d] = fab * v[d];
        if (dmax == c) w[c] *= 0.5;            // c = d
        if (c == a && dmax == b) w[b] *= 0.5;  // P = Q
        block(a, b, c, P, dmax + 1);
      }
    }
}

// The blocks of a tensor whose non-zero elements lie on one or two atoms
// (atom[f] the atom of function f; first[A] .. first[A + 1] the functions
// of atom A in ascending order in list), in the order of rows(): a block
// whose a, b, c lie on three atoms is passed over, and in a block of two
// atoms only the d on them are kept. visit(a, b, c, ds, m): the block's d.
template <class Visit>
void pair_blocks(int n, const int32_t* atom, const int32_t* first, const int32_t* list, int32_t* ds, Visit visit) {
  for (int a = 0; a < n; ++a)
    for (int b = 0; b <= a; ++b) {
      const int32_t A = atom[a], B = atom[b];
      for (int c = 0; c <= a; ++c) {
        const int32_t C = atom[c];
        if (A != B && C != A && C != B) continue;
        const int dmax = c == a ? b : c;
        int m = 0;
        if (A == B && C == A) {
          for (int d = 0; d <= dmax; ++d) ds[m++] = d;
        } else {
          // The two atoms' ascending lists merged up to dmax.
          const int32_t X = A, Y = A != B ? B : C;
          const int32_t *x = list + first[X], *xe = list + first[X + 1];
          const int32_t *y = list + first[Y], *ye = list + first[Y + 1];
          while (true) {
            const int32_t dx = x < xe ? *x : n, dy = y < ye ? *y : n;
            const int32_t d = dx < dy ? dx : dy;
            if (d > dmax) break;
            ds[m++] = d;
            if (dx < dy)
              ++x;
            else
              ++y;
          }
        }
        visit(a, b, c, ds, m);
      }
    }
}

// The functions of every atom in ascending order: first (natom + 1 entries)
// and list (n entries), natom one above the largest atom index.
int atom_lists(const int32_t* atom, int n, int32_t* first, int32_t* list) {
  int natom = 0;
  for (int f = 0; f < n; ++f) natom = atom[f] + 1 > natom ? atom[f] + 1 : natom;
  for (int A = 0; A <= natom; ++A) first[A] = 0;
  for (int f = 0; f < n; ++f) ++first[atom[f] + 1];
  for (int A = 0; A < natom; ++A) first[A + 1] += first[A];
  for (int A = 0, k = 0; A < natom; ++A)
    for (int f = 0; f < n; ++f)
      if (atom[f] == A) list[k++] = f;
  return natom;
}

}  // namespace

void am_FJn4_1p(double* F, const double* D, const double* V, int n) {
  const int64_t nh = packed_size(n);
  std::memset(F, 0, sizeof(double) * nh);
  double* w = arena_alloc<double>(n > 0 ? n : 1);
  rows(V, n, w, [&](int, int, int c, int64_t P, int m) {
    double* Fq = F + packed_size(c);
    const double* Dq = D + packed_size(c);
    const double DP = D[P];
    double s = 0.0;
    for (int d = 0; d < m; ++d) {
      Fq[d] += w[d] * DP;
      s += w[d] * Dq[d];
    }
    F[P] += s;
  });
  arena_free(w);
  double_diagonal(F, n);
  for (int64_t i = 0; i < nh; ++i) F[i] *= 2.0;
}

void am_FJKn4_1p(double* J, double* Ka, double* Kb, const double* Da, const double* Db, const double* V, int n) {
  const int64_t nh = packed_size(n), nn = int64_t{n} * n;
  const bool two = Ka != Kb;
  std::memset(J, 0, sizeof(double) * nh);
  // Exchange runs over full copies (rows contiguous in the inner index),
  // folded into the packed triangles at the end.
  double* store = arena_alloc<double>(4 * nn + nh + n + 1);
  double *Fa = store, *Fb = store + nn, *Ea = store + 2 * nn, *Eb = store + 3 * nn, *Dt = store + 4 * nn;
  double* w = Dt + nh;
  std::memset(Ea, 0, sizeof(double) * 2 * nn);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      Fa[i * int64_t{n} + j] = Da[packed_index(i, j)];
      Fb[i * int64_t{n} + j] = Db[packed_index(i, j)];
    }
  for (int64_t i = 0; i < nh; ++i) Dt[i] = Da[i] + Db[i];
  auto exchange = [&](double* E, const double* F, int a, int b, int c, int m) {
    double* Eb_ = E + b * int64_t{n};
    double* Ea_ = E + a * int64_t{n};
    const double* Fa_ = F + a * int64_t{n};
    const double* Fb_ = F + b * int64_t{n};
    const double fac = Fa_[c], fbc = Fb_[c];
    double s1 = 0.0, s2 = 0.0;
    for (int d = 0; d < m; ++d) {
      Eb_[d] -= w[d] * fac;
      Ea_[d] -= w[d] * fbc;
      s1 += w[d] * Fa_[d];
      s2 += w[d] * Fb_[d];
    }
    Eb_[c] -= s1;
    Ea_[c] -= s2;
  };
  rows(V, n, w, [&](int a, int b, int c, int64_t P, int m) {
    double* Jq = J + packed_size(c);
    const double* Dq = Dt + packed_size(c);
    const double DP = Dt[P];
    double s = 0.0;
    for (int d = 0; d < m; ++d) {
      Jq[d] += w[d] * DP;
      s += w[d] * Dq[d];
    }
    J[P] += s;
    exchange(Ea, Fa, a, b, c, m);
    if (two) exchange(Eb, Fb, a, b, c, m);
  });
  auto fold = [&](double* K, const double* E) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j)
        K[packed_index(i, j)] = i == j ? E[i * int64_t{n} + i] : E[i * int64_t{n} + j] + E[j * int64_t{n} + i];
  };
  fold(Ka, Ea);
  if (two) fold(Kb, Eb);
  arena_free(store);
  double_diagonal(J, n);
  double_diagonal(Ka, n);
  if (two) double_diagonal(Kb, n);
  for (int64_t i = 0; i < nh; ++i) J[i] *= 2.0;
}

void am_pV4count(int64_t* blocks, int64_t* elements, int n, const int32_t* atom) {
  int32_t* index = arena_alloc<int32_t>(3 * int64_t{n} + 2);
  int32_t *first = index, *list = first + n + 1, *ds = list + n;
  atom_lists(atom, n, first, list);
  *blocks = 0;
  *elements = 0;
  pair_blocks(n, atom, first, list, ds, [&](int, int, int, const int32_t*, int m) {
    ++*blocks;
    *elements += m;
  });
  arena_free(index);
}

void am_pV4pack(int32_t* block, int32_t* d, double* w, const double* V, int n, const int32_t* atom) {
  int32_t* index = arena_alloc<int32_t>(3 * int64_t{n} + 2);
  int32_t *first = index, *list = first + n + 1, *ds = list + n;
  atom_lists(atom, n, first, list);
  int64_t e = 0;
  pair_blocks(n, atom, first, list, ds, [&](int a, int b, int c, const int32_t* dk, int m) {
    const double* v = V + packed_size(packed_index(a, b)) + packed_size(c);
    const double fab = a == b ? 0.5 : 1.0;
    const int dmax = c == a ? b : c;
    block[0] = a, block[1] = b, block[2] = c, block[3] = m;
    block += 4;
    for (int k = 0; k < m; ++k, ++e) {
      d[e] = dk[k];
      w[e] = fab * v[dk[k]];
      if (dk[k] == c && dmax == c) w[e] *= 0.5;            // c = d
      if (dk[k] == b && c == a && dmax == b) w[e] *= 0.5;  // P = Q
    }
  });
  arena_free(index);
}

namespace {

// The blocks of the packed form in order: block(a, b, c, P, d, w, m).
template <class Block>
void packed_rows(const AmPairTensor& T, Block block) {
  const int32_t* d = T.d;
  const double* w = T.w;
  for (int64_t q = 0; q < T.blocks; ++q) {
    const int32_t* k = T.block + 4 * q;
    block(k[0], k[1], k[2], packed_index(k[0], k[1]), d, w, k[3]);
    d += k[3];
    w += k[3];
  }
}

}  // namespace

void am_pFJn4_1p(double* F, const double* D, const AmPairTensor& T) {
  const int n = T.n;
  const int64_t nh = packed_size(n);
  std::memset(F, 0, sizeof(double) * nh);
  packed_rows(T, [&](int, int, int c, int64_t P, const int32_t* d, const double* w, int m) {
    double* Fq = F + packed_size(c);
    const double* Dq = D + packed_size(c);
    const double DP = D[P];
    double s = 0.0;
    for (int k = 0; k < m; ++k) {
      Fq[d[k]] += w[k] * DP;
      s += w[k] * Dq[d[k]];
    }
    F[P] += s;
  });
  double_diagonal(F, n);
  for (int64_t i = 0; i < nh; ++i) F[i] *= 2.0;
}

void am_pFJKn4_1p(double* J, double* Ka, double* Kb, const double* Da, const double* Db, const AmPairTensor& T) {
  const int n = T.n;
  const int64_t nh = packed_size(n), nn = int64_t{n} * n;
  const bool two = Ka != Kb;
  std::memset(J, 0, sizeof(double) * nh);
  double* store = arena_alloc<double>(4 * nn + nh);
  double *Fa = store, *Fb = store + nn, *Ea = store + 2 * nn, *Eb = store + 3 * nn, *Dt = store + 4 * nn;
  std::memset(Ea, 0, sizeof(double) * 2 * nn);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      Fa[i * int64_t{n} + j] = Da[packed_index(i, j)];
      Fb[i * int64_t{n} + j] = Db[packed_index(i, j)];
    }
  for (int64_t i = 0; i < nh; ++i) Dt[i] = Da[i] + Db[i];
  auto exchange = [&](double* E, const double* F, int a, int b, int c, const int32_t* d, const double* w, int m) {
    double* Eb_ = E + b * int64_t{n};
    double* Ea_ = E + a * int64_t{n};
    const double* Fa_ = F + a * int64_t{n};
    const double* Fb_ = F + b * int64_t{n};
    const double fac = Fa_[c], fbc = Fb_[c];
    double s1 = 0.0, s2 = 0.0;
    for (int k = 0; k < m; ++k) {
      Eb_[d[k]] -= w[k] * fac;
      Ea_[d[k]] -= w[k] * fbc;
      s1 += w[k] * Fa_[d[k]];
      s2 += w[k] * Fb_[d[k]];
    }
    Eb_[c] -= s1;
    Ea_[c] -= s2;
  };
  packed_rows(T, [&](int a, int b, int c, int64_t P, const int32_t* d, const double* w, int m) {
    double* Jq = J + packed_size(c);
    const double* Dq = Dt + packed_size(c);
    const double DP = Dt[P];
    double s = 0.0;
    for (int k = 0; k < m; ++k) {
      Jq[d[k]] += w[k] * DP;
      s += w[k] * Dq[d[k]];
    }
    J[P] += s;
    exchange(Ea, Fa, a, b, c, d, w, m);
    if (two) exchange(Eb, Fb, a, b, c, d, w, m);
  });
  auto fold = [&](double* K, const double* E) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j)
        K[packed_index(i, j)] = i == j ? E[i * int64_t{n} + i] : E[i * int64_t{n} + j] + E[j * int64_t{n} + i];
  };
  fold(Ka, Ea);
  if (two) fold(Kb, Eb);
  arena_free(store);
  double_diagonal(J, n);
  double_diagonal(Ka, n);
  if (two) double_diagonal(Kb, n);
  for (int64_t i = 0; i < nh; ++i) J[i] *= 2.0;
}

void am_DJn4_1p(double* G, const double* D1, const double* D2, int n) {
  const int64_t nh = packed_size(n);
  for (int64_t P = 0; P < nh; ++P)
    for (int64_t Q = 0; Q <= P; ++Q) G[packed_index(P, Q)] = 0.25 * (D1[P] * D2[Q] + D2[P] * D1[Q]);
}

void am_DJKn4_1p(double* G, const double* A, const double* B, const double* C, const double* E, int n) {
  for (int a = 0; a < n; ++a)
    for (int b = 0; b <= a; ++b) {
      const int64_t P = packed_index(a, b);
      for (int c = 0; c < n; ++c)
        for (int d = 0; d <= c; ++d) {
          const int64_t Q = packed_index(c, d);
          if (Q > P) continue;
          auto x = [&](const double* X, int i, int j) { return X[packed_index(i, j)]; };
          const double coul = 0.25 * ((A[P] + B[P]) * (C[Q] + E[Q]) + (C[P] + E[P]) * (A[Q] + B[Q]));
          const double exch = x(A, a, c) * x(C, b, d) + x(C, a, c) * x(A, b, d) + x(A, a, d) * x(C, b, c) +
                              x(C, a, d) * x(A, b, c) + x(B, a, c) * x(E, b, d) + x(E, a, c) * x(B, b, d) +
                              x(B, a, d) * x(E, b, c) + x(E, a, d) * x(B, b, c);
          G[packed_index(P, Q)] = coul - 0.125 * exch;
        }
    }
}

}  // namespace qv
