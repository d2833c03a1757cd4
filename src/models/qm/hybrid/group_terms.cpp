// The group products move matrices between the basis functions and the
// orbital groups: F_g(p, q) = c_p' H c_q over the hybrids of group g (each
// unordered pair once), its change under Cx, dE/dC = 2 H C D for
// E = sum tr(D_g F_g), and the adjoint density P = sum C_g B_g C_g'. The
// group terms act per group: eigenpairs and the zeroth-order energy (the
// sum of the occupied group-orbital energies), first-order densities,
// virtual-occupied gradients, orbital energies and the rotation of group
// orbitals by virtual-occupied amplitudes, u(a, o) the angle of the pair
// (o, o_b + a). Equal occupied and virtual energies in a denominator skip
// the pair; the count is printed once per call.
//
// Tests: tests/models/qm/hybrid/group_terms_test.cpp (the closed forms of
// single-hybrid groups, adjointness of the two products, the gradient and
// every first-order change against central differences, the energies and
// rotations against their definitions).
#include "models/qm/hybrid/group_terms.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "models/qm/hybrid/block_algebra.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/projections.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

using hybrid::axpy;
using hybrid::mm;

// The hybrids of the molecule: atom, column within the atom, group, position.
// The hybrids of k's group, ascending, are order[from[k]] ... order[to[k] - 1]:
// the pair loops meet the pairs of a group in the order of a double loop over
// all hybrids, at the cost of the pairs alone (groups are small, the
// molecule's hybrids many).
struct Hybrids {
  std::vector<int32_t> atom, col, grp, pos, order, from, to;
  Hybrids(const int32_t* offsets, const int32_t* map, int atoms) {
    const int n = offsets[atoms];
    atom.resize(n), col.resize(n), grp.resize(n), pos.resize(n), order.resize(n), from.resize(n), to.resize(n);
    for (int i = 0; i < atoms; ++i)
      for (int h = offsets[i]; h < offsets[i + 1]; ++h) atom[h] = i, col[h] = h - offsets[i];
    // map holds two entries per hybrid, the position inside its group first and the group second.
    for (int h = 0; h < n; ++h) pos[h] = map[2 * h], grp[h] = map[2 * h + 1], order[h] = h;
    // The sort has to be stable: hybrids of a group then stay in ascending order, and the loops
    // that stop at order[q] <= k rely on this to meet each partner up to k and none beyond.
    std::stable_sort(order.begin(), order.end(), [this](int32_t x, int32_t y) { return grp[x] < grp[y]; });
    for (int q = 0; q < n;) {
      int e = q + 1;
      while (e < n && grp[order[e]] == grp[order[q]]) ++e;
      // The bounds are stored per hybrid, not per group, so a pair loop needs no group table.
      // Groups 0, 1, 0 give order 0, 2, 1, from 0, 2, 0 and to 2, 3, 2.
      for (int r = q; r < e; ++r) from[order[r]] = q, to[order[r]] = e;
      q = e;
    }
  }
  int size() const { return static_cast<int>(atom.size()); }
};

// Element of the packed symmetric matrix. Callers pass a and b in either order, because the atoms
// of a pair come in either order.
double Hel(const double* H, int a, int b) { return H[packed_index(a, b)]; }

// u' H_ji v, u over atom j, v over atom i.
double bil(const double* u, int j, const double* H, const double* v, int i, const int32_t* off) {
  double s = 0.0;
  for (int a = 0; a < off[j + 1] - off[j]; ++a) {
    double t = 0.0;
    for (int b = 0; b < off[i + 1] - off[i]; ++b) t += Hel(H, off[j] + a, off[i] + b) * v[b];
    s += u[a] * t;
  }
  return s;
}

// The coefficients of hybrid k: a column of the n_i x n_i block of its atom, n_i being the number
// of functions of that atom. The pointer goes into C itself, nothing is copied.
const double* column(const double* const* C, const Hybrids& h, int k, const int32_t* off) {
  const int i = h.atom[k], m = off[i + 1] - off[i];
  return C[i] + int64_t{h.col[k]} * m;
}

// The n_max x n_max scratch of a call.
struct Scratch {
  // One arena block cut into count slots, each large enough for the largest orbital block; a
  // smaller block uses the first m * m entries of a slot. The slots are reused from block to
  // block, so a loop body must fill what it reads. Copying is disabled because the destructor
  // frees w.
  double* w;
  int64_t size;
  Scratch(const int32_t* offsets, int n, int count) {
    const int64_t m = std::max(nimax(offsets, n), 1);
    size = m * m;
    w = arena_alloc<double>(count * size + 1);
  }
  ~Scratch() { arena_free(w); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  double* operator[](int k) const { return w + k * size; }
};

// X(u_b) of one block (m x m by columns, o occupied).
void generator(double* X, const double* u, int m, int o) {
  // X is antisymmetric and couples only occupied with virtual orbitals; the two diagonal parts
  // stay zero. For m = 3, o = 1 and u = 0.1, 0.2 column 0 becomes 0, 0.1, 0.2 and row 0 becomes 0,
  // -0.1, -0.2.
  const int v = m - o;
  std::fill_n(X, m * m, 0.0);
  for (int p = 0; p < o; ++p)
    for (int a = 0; a < v; ++a) X[(o + a) + p * m] = u[p * v + a], X[p + (o + a) * m] = -u[p * v + a];
}

// Packed q = full symmetric part of A (A by columns, symmetric).
void pack(double* q, const double* A, int m, bool add) {
  // Only the lower triangle of A is read. Row r starts at packed_size(r), so element (2, 1) goes
  // to 3 + 1 = 4.
  for (int r = 0; r < m; ++r)
    for (int c = 0; c <= r; ++c) q[packed_size(r) + c] = (add ? q[packed_size(r) + c] : 0.0) + A[r + c * m];
}

void unpack(double* A, const double* q, int m) {
  for (int r = 0; r < m; ++r)
    for (int c = 0; c < m; ++c) A[r + c * m] = q[packed_index(r, c)];
}

void report(int64_t skipped, const char* who) {
  if (skipped > 0)
    std::printf(" %s: %lld occupied-virtual pairs of equal orbital energies skipped\n", who,
                static_cast<long long>(skipped));
}

// Walks the blocks and hands out vo, the place where the amplitudes of block b begin in a vector
// over all blocks. Inside a block, pair (p, a) sits at vo + p * v + a. Sizes 3 and 4 with 1 and 2
// occupied give vo = 0 and 2, and 6 amplitudes in all. With occ null, o and vo are 0 throughout,
// which suits the terms that work on whole blocks.
template <class F>
void each_block(const int32_t* offsets, const int32_t* occ, int n, F f) {
  int64_t vo = 0;
  for (int b = 0; b < n; ++b) {
    const int m = offsets[b + 1] - offsets[b], o = occ ? occ[b] : 0;
    f(b, m, o, vo);
    vo += int64_t{o} * (m - o);
  }
}

}  // namespace

void qm_HBm_1p(double* const* F, const double* H, const double* const* C, const int32_t* offsets, const int32_t* map,
               int atoms) {
  const Hybrids h(offsets, map, atoms);
  for (int k = 0; k < h.size(); ++k)
    for (int q = h.from[k]; q < h.to[k] && h.order[q] <= k; ++q) {
      const int l = h.order[q];
      // The contribution is added, so the caller clears F or uses it to gather several terms.
      // Since l <= k, a diagonal element is met once and an off-diagonal one is not doubled;
      // packed_index takes care of positions that do not follow the order of the hybrids.
      F[h.grp[k]][packed_index(h.pos[k], h.pos[l])] +=
          bil(column(C, h, l, offsets), h.atom[l], H, column(C, h, k, offsets), h.atom[k], offsets);
    }
}

void qm_HBxm_1p(double* const* F, const double* H, const double* const* Cx, const double* const* C,
                const int32_t* offsets, const int32_t* map, int atoms) {
  const Hybrids h(offsets, map, atoms);
  for (int k = 0; k < h.size(); ++k)
    for (int q = h.from[k]; q < h.to[k] && h.order[q] <= k; ++q) {
      const int l = h.order[q];
      const int i = h.atom[k], j = h.atom[l];
      // The product rule on c_l' H c_k: each factor is replaced in turn by its change. Both terms
      // are needed although only l <= k is visited, and for l = k they are equal and give twice c'
      // H cx.
      F[h.grp[k]][packed_index(h.pos[k], h.pos[l])] +=
          bil(column(Cx, h, l, offsets), j, H, column(C, h, k, offsets), i, offsets) +
          bil(column(C, h, l, offsets), j, H, column(Cx, h, k, offsets), i, offsets);
    }
}

void qm_HBgm_1p(const double* const* D, const double* H, double* const* G, const double* const* C,
                const int32_t* offsets, const int32_t* map, int atoms) {
  const Hybrids h(offsets, map, atoms);
  for (int k = 0; k < h.size(); ++k) {
    const int i = h.atom[k], ni = offsets[i + 1] - offsets[i];
    double* gk = G[i] + int64_t{h.col[k]} * ni;
    // Here all partners of k are visited, not only those up to k, because the gradient column of k
    // collects a term from each of them. The loop writes column k alone, and the partner's column
    // is filled when its own turn comes.
    for (int q = h.from[k]; q < h.to[k]; ++q) {
      const int l = h.order[q];
      // The 2 comes from c_k standing on both sides of the quadratic form. A group of one hybrid
      // with D = 1 has the energy c' H c and the gradient 2 H c.
      const double d = 2.0 * D[h.grp[k]][packed_index(h.pos[k], h.pos[l])];
      if (d == 0.0) continue;
      const int j = h.atom[l], nj = offsets[j + 1] - offsets[j];
      const double* cl = column(C, h, l, offsets);
      for (int a = 0; a < ni; ++a) {
        double t = 0.0;
        for (int b = 0; b < nj; ++b) t += Hel(H, offsets[i] + a, offsets[j] + b) * cl[b];
        gk[a] += d * t;
      }
    }
  }
}

namespace {

// P(a, b) += sum over ordered pairs (k, l) of a group of X_k[a] B(k, l) Y_l[b], a >= b.
void outer_pairs(double* P, const double* const* B, const double* const* X, const double* const* Y, const Hybrids& h,
                 const int32_t* off) {
  for (int k = 0; k < h.size(); ++k)
    for (int q = h.from[k]; q < h.to[k]; ++q) {
      const int l = h.order[q];
      const double w = B[h.grp[k]][packed_index(h.pos[k], h.pos[l])];
      if (w == 0.0) continue;
      const int i = h.atom[k], j = h.atom[l];
      const double *x = column(X, h, k, off), *y = column(Y, h, l, off);
      for (int a = 0; a < off[i + 1] - off[i]; ++a)
        for (int b = 0; b < off[j + 1] - off[j]; ++b) {
          const int A = off[i] + a, Bn = off[j] + b;
          // Both orders of a pair are visited, and the one that falls in the upper triangle is
          // dropped here: its mirror image, from the pair taken the other way round, lands in the
          // lower one. Each stored element is therefore complete without a factor of 2.
          if (A >= Bn) P[packed_size(A) + Bn] += x[a] * w * y[b];
        }
    }
}

}  // namespace

void qm_DBm_1p(double* P, const double* const* B, const double* const* C, const int32_t* offsets, const int32_t* map,
               int atoms) {
  const Hybrids h(offsets, map, atoms);
  outer_pairs(P, B, C, C, h, offsets);
}

void qm_DBxm_1p(double* P, const double* const* B, const double* const* A3, const double* const* A4,
                const int32_t* offsets, const int32_t* map, int atoms) {
  const Hybrids h(offsets, map, atoms);
  // One call alone builds a matrix that is not symmetric, of which only the lower triangle is
  // kept. The second call with the factors exchanged supplies the transposed part, so that P gains
  // the symmetric change A4 B A3' + A3 B A4'.
  outer_pairs(P, B, A4, A3, h, offsets);
  outer_pairs(P, B, A3, A4, h, offsets);
}

void qm_E0m_1p(double* E, double* const* D, const double* const* F, double* const* U, double* const* e,
               const int32_t* offsets, const int32_t* occ, int n) {
  double sum = 0.0;
  const Scratch s(offsets, n, 1);
  each_block(offsets, nullptr, n, [&](int b, int m, int, int64_t) {
    if (m == 0) return;
    // The diagonalisation gets a copy in the scratch, which keeps F intact for the caller.
    std::copy_n(F[b], packed_size(m), s[0]);
    jacdiag(s[0], U[b], e[b], m, 0);
    // Without occ only U and e are produced: D is not touched and the energy comes out as 0.
    if (!occ) return;
    // A call for this block alone, with all arrays moved on by b. It works because qm_Dm_1p uses
    // only the difference of neighbouring offsets and no amplitude position. Energies -1.0, -0.4,
    // 0.2 with two occupied orbitals add -1.4 to the sum.
    qm_Dm_1p(D + b, U + b, offsets + b, occ + b, 1);
    for (int k = 0; k < occ[b]; ++k) sum += e[b][k];
  });
  if (E) *E = sum;
}

// First-order perturbation theory for the density of each block. U and e must be the eigenpairs of
// the unperturbed F. Mixing among occupied orbitals is left out because it cancels in the density,
// so only the virtual parts of the occupied columns are built. Dx is overwritten.
void qm_E0xm_1p(double* const* Dx, const double* const* Fx, const double* const* U, const double* const* e,
                const int32_t* offsets, const int32_t* occ, int n) {
  const Scratch s(offsets, n, 3);
  int64_t skipped = 0;
  each_block(offsets, occ, n, [&](int b, int m, int o, int64_t) {
    const int v = m - o;
    double *A = s[0], *W = s[1], *Z = s[2];
    unpack(A, Fx[b], m);
    mm(W, A, false, U[b], false, m);  // Fx U
    std::fill_n(Z, m * m, 0.0);       // dU_o, m x o
    for (int p = 0; p < o; ++p)
      for (int a = 0; a < v; ++a) {
        const double d = e[b][o + a] - e[b][p];
        // Only exactly equal energies are skipped; the pair then adds nothing to Dx.
        if (d == 0.0) {
          ++skipped;
          continue;
        }
        // z is the matrix element of Fx between virtual a and occupied p, then divided by the gap.
        // For energies -1 and 1 with unit vectors and an off-diagonal Fx of 0.1, z = 0.1 / 2 =
        // 0.05, and Dx(1, 0) becomes -0.05.
        double z = 0.0;
        for (int r = 0; r < m; ++r) z += U[b][r + (o + a) * m] * W[r + p * m];
        z /= d;
        for (int r = 0; r < m; ++r) Z[r + p * m] -= U[b][r + (o + a) * m] * z;
      }
    for (int r = 0; r < m; ++r)
      for (int c = 0; c <= r; ++c) {
        double x = 0.0;
        for (int p = 0; p < o; ++p) x += Z[r + p * m] * U[b][c + p * m] + U[b][r + p * m] * Z[c + p * m];
        Dx[b][packed_size(r) + c] = x;
      }
  });
  report(skipped, "qm_E0xm_1p");
}

// The projector on the occupied orbitals of each block, packed and overwritten. Its trace is the
// number of occupied orbitals when the columns of U are orthonormal; a block with o = 0 gets
// zeros.
void qm_Dm_1p(double* const* D, const double* const* U, const int32_t* offsets, const int32_t* occ, int n) {
  each_block(offsets, occ, n, [&](int b, int m, int o, int64_t) {
    for (int r = 0; r < m; ++r)
      for (int c = 0; c <= r; ++c) {
        double x = 0.0;
        for (int p = 0; p < o; ++p) x += U[b][r + p * m] * U[b][c + p * m];
        D[b][packed_size(r) + c] = x;
      }
  });
}

void qm_Dxm_1p(double* const* Dx, const double* u, const double* const* U, const int32_t* offsets, const int32_t* occ,
               int n) {
  const Scratch s(offsets, n, 1);
  each_block(offsets, occ, n, [&](int b, int m, int o, int64_t vo) {
    const int v = m - o;
    double* W = s[0];
    std::fill_n(W, m * m, 0.0);
    // W collects the first-order change of the occupied columns, each the virtual columns weighted
    // by its amplitudes. This is the same step as in qm_E0xm_1p, with u in place of the quotients
    // -z, so no energies are needed.
    for (int p = 0; p < o; ++p)
      for (int a = 0; a < v; ++a) axpy(W + p * m, U[b] + (o + a) * m, m, u[vo + p * v + a]);
    for (int r = 0; r < m; ++r)
      for (int c = 0; c <= r; ++c) {
        double x = 0.0;
        for (int p = 0; p < o; ++p) x += W[r + p * m] * U[b][c + p * m] + U[b][r + p * m] * W[c + p * m];
        Dx[b][packed_size(r) + c] = x;
      }
  });
}

// The symmetric product A_o B_o' + B_o A_o' over the occupied columns, added to D where qm_Dxm_1p
// overwrites. With A the change of U and B = U it is the first-order density; with A = B = U it
// would be twice the density.
void qm_DCxm_1p(double* const* D, const double* const* A, const double* const* B, const int32_t* offsets,
                const int32_t* occ, int n) {
  each_block(offsets, occ, n, [&](int b, int m, int o, int64_t) {
    for (int r = 0; r < m; ++r)
      for (int c = 0; c <= r; ++c) {
        double x = 0.0;
        for (int p = 0; p < o; ++p) x += A[b][r + p * m] * B[b][c + p * m] + B[b][r + p * m] * A[b][c + p * m];
        D[b][packed_size(r) + c] += x;
      }
  });
}

// The derivative of tr(D F) when occupied p gains u(a, p) times virtual a: the two sides of the
// density give the 2. The entries vanish when U holds eigenvectors of F. The result is added to g.
void qm_Gm_1p(double* g, const double* const* F, const double* const* U, const int32_t* offsets, const int32_t* occ,
              int n) {
  const Scratch s(offsets, n, 2);
  each_block(offsets, occ, n, [&](int b, int m, int o, int64_t vo) {
    const int v = m - o;
    unpack(s[0], F[b], m);
    mm(s[1], s[0], false, U[b], false, m);  // F U
    for (int p = 0; p < o; ++p)
      for (int a = 0; a < v; ++a) {
        double x = 0.0;
        for (int r = 0; r < m; ++r) x += U[b][r + (o + a) * m] * s[1][r + p * m];
        g[vo + p * v + a] += 2.0 * x;
      }
  });
}

void qm_Ym_1p(double* y, const double* const* A, const double* const* B, const int32_t* offsets, const int32_t* occ,
              int n) {
  each_block(offsets, occ, n, [&](int b, int m, int o, int64_t vo) {
    const int v = m - o;
    for (int p = 0; p < o; ++p)
      for (int a = 0; a < v; ++a) {
        double x = 0.0;
        // The derivative along an amplitude for a functional with matrix derivative A at orbitals
        // B: the first term comes from the occupied column gaining the virtual one, the second
        // from the virtual column losing the occupied one. Exchanging A and B turns the sign, and
        // A = B gives zero.
        for (int r = 0; r < m; ++r)
          x += B[b][r + (o + a) * m] * A[b][r + p * m] - A[b][r + (o + a) * m] * B[b][r + p * m];
        y[vo + p * v + a] += x;
      }
  });
}

void qm_FCm_1p(double* const* Y, const double* const* F, const double* const* U, const int32_t* offsets,
               const int32_t* occ, int n) {
  const Scratch s(offsets, n, 1);
  each_block(offsets, occ, n, [&](int b, int m, int o, int64_t) {
    unpack(s[0], F[b], m);
    for (int p = 0; p < o; ++p)
      for (int r = 0; r < m; ++r) {
        double x = 0.0;
        for (int c = 0; c < m; ++c) x += s[0][r + c * m] * U[b][c + p * m];
        // Adds 2 F U for the occupied columns only; the virtual columns of Y keep what they held.
        // From a cleared Y, qm_Ym_1p with A = Y and B = U gives the same vector as qm_Gm_1p.
        Y[b][r + p * m] += 2.0 * x;
      }
  });
}

// Mode 0 only fills e with the diagonal elements U' F U and leaves U as it is. Other modes make
// the orbitals canonical within the occupied and within the virtual set, so the density of the
// block does not change, whereas U and e do. V may be null.
void qm_em_1p(double* const* U, double* const* e, const double* const* F, double* const* V, const int32_t* offsets,
              const int32_t* occ, int n, int mode) {
  const Scratch s(offsets, n, 4);
  each_block(offsets, occ, n, [&](int b, int m, int o, int64_t) {
    double *A = s[0], *W = s[1];
    unpack(A, F[b], m);
    // Formed once for both parts. It stays valid after the occupied columns of U are replaced,
    // because the virtual part reads only the virtual columns of U and W, which are still the old
    // ones.
    mm(W, A, false, U[b], false, m);  // F U
    if (mode == 0) {
      for (int k = 0; k < m; ++k) {
        double x = 0.0;
        for (int r = 0; r < m; ++r) x += U[b][r + k * m] * W[r + k * m];
        e[b][k] = x;
      }
      return;
    }
    if (V) std::fill_n(V[b], m * m, 0.0);
    for (int part = 0; part < 2; ++part) {
      // First column and size of the part; an empty part is skipped, so wholly occupied and wholly
      // virtual blocks need no special case. The energies are ordered inside each part, not across
      // the two.
      const int lo = part == 0 ? 0 : o, k = part == 0 ? o : m - o;
      if (k == 0) continue;
      double *Q = s[2], *R = s[3];
      for (int p = 0; p < k; ++p)
        for (int q = 0; q <= p; ++q) {
          double x = 0.0;
          for (int r = 0; r < m; ++r) x += U[b][r + (lo + p) * m] * W[r + (lo + q) * m];
          Q[packed_size(p) + q] = x;
        }
      jacdiag(Q, R, e[b] + lo, k, 0);
      // Every new column needs all old columns of the part, so the sum is built aside and copied
      // back only when it is complete.
      std::vector<double> T(int64_t{m} * k, 0.0);
      for (int p = 0; p < k; ++p)
        for (int q = 0; q < k; ++q) axpy(T.data() + p * m, U[b] + (lo + q) * m, m, R[q + p * k]);
      std::copy(T.begin(), T.end(), U[b] + lo * m);
      // V is block diagonal, with zeros between the two sets from the fill above, and satisfies
      // new U = old U times V.
      if (V)
        for (int p = 0; p < k; ++p)
          for (int q = 0; q < k; ++q) V[b][(lo + q) + (lo + p) * m] = R[q + p * k];
    }
  });
}

// The two directions of the orbital-energy diagonal. From mode 0 upwards the product d * in is
// added to out; a negative mode overwrites out with in / d. With energies -1.0, 0.5, 1.0, one
// occupied, the gaps are 1.5 and 2.0, and in = 3, 4 becomes 2, 2 under a negative mode.
void qm_xem_1p(double* out, const double* in, const double* const* e, const int32_t* offsets, const int32_t* occ, int n,
               int mode) {
  int64_t skipped = 0;
  each_block(offsets, occ, n, [&](int b, int m, int o, int64_t vo) {
    const int v = m - o;
    for (int p = 0; p < o; ++p)
      for (int a = 0; a < v; ++a) {
        const int64_t k = vo + p * v + a;
        const double d = e[b][o + a] - e[b][p];
        if (mode >= 0) {
          out[k] += d * in[k];
        } else if (d == 0.0) {
          // A vanishing gap gives a zero amplitude instead of an infinite one, so the rest of the
          // vector stays usable; the pair is counted for the message.
          out[k] = 0.0, ++skipped;
        } else {
          out[k] = in[k] / d;
        }
      }
  });
  report(skipped, "qm_xem_1p");
}

void qm_Yem_1p(double* const* Y, const double* const* S2, const double* const* S3, const double* const* M,
               const int32_t* offsets, int n) {
  const Scratch s(offsets, n, 4);
  each_block(offsets, nullptr, n, [&](int b, int m, int, int64_t) {
    unpack(s[0], S2[b], m);
    unpack(s[1], S3[b], m);
    // The product is built from the right, M S2 first and S3 in front of it, and Y gains 2 S3 M
    // S2. M is a full matrix by columns, while S2 and S3 are packed symmetric ones.
    mm(s[2], M[b], false, s[0], false, m);
    mm(s[3], s[1], false, s[2], false, m);
    axpy(Y[b], s[3], m * m, 2.0);
  });
}

void qm_CDm_1p(double* const* Q, const double* const* B, const double* const* U, const int32_t* offsets, int n) {
  const Scratch s(offsets, n, 3);
  each_block(offsets, nullptr, n, [&](int b, int m, int, int64_t) {
    unpack(s[0], B[b], m);
    mm(s[1], U[b], false, s[0], false, m);
    mm(s[2], s[1], false, U[b], true, m);
    // U B U' is symmetric because B is, so packing its lower triangle loses nothing. Q is
    // overwritten here, while qm_CDxm_1p adds to it.
    pack(Q[b], s[2], m, false);
  });
}

void qm_CDxm_1p(double* const* Q, const double* const* B, const double* const* Ux, const double* const* U,
                const int32_t* offsets, int n) {
  const Scratch s(offsets, n, 3);
  each_block(offsets, nullptr, n, [&](int b, int m, int, int64_t) {
    unpack(s[0], B[b], m);
    mm(s[1], Ux[b], false, s[0], false, m);
    mm(s[2], s[1], false, U[b], true, m);
    // Only Ux B U' is multiplied out. The other term of the product rule, U B Ux', is its
    // transpose for a symmetric B and is read from the same slot with the indices exchanged.
    for (int r = 0; r < m; ++r)
      for (int c = 0; c <= r; ++c) Q[b][packed_size(r) + c] += s[2][r + c * m] + s[2][c + r * m];
  });
}

void qm_YBm_1p(double* const* Y, const double* const* M, const double* const* U, const int32_t* offsets, int n,
               int sign) {
  const Scratch s(offsets, n, 1);
  each_block(offsets, nullptr, n, [&](int b, int m, int, int64_t) {
    // A negative sign selects M U', any other value M U. The product goes through the scratch, so
    // Y may be the same storage as M or U.
    mm(s[0], M[b], false, U[b], sign < 0, m);
    std::copy_n(s[0], m * m, Y[b]);
  });
}

void qm_Cxm_1p(double* const* Ux, const double* const* U, const double* u, const int32_t* offsets, const int32_t* occ,
               int n) {
  each_block(offsets, occ, n, [&](int b, int m, int o, int64_t vo) {
    const int v = m - o;
    std::fill_n(Ux[b], m * m, 0.0);
    for (int p = 0; p < o; ++p)
      for (int a = 0; a < v; ++a) {
        const double x = u[vo + p * v + a];
        // Ux = U X(u) without forming X: the occupied column gains the virtual one with +x and the
        // virtual column gains the occupied one with -x. The opposite signs keep U orthonormal to
        // first order. Ux is overwritten.
        axpy(Ux[b] + p * m, U[b] + (o + a) * m, m, x);
        axpy(Ux[b] + (o + a) * m, U[b] + p * m, m, -x);
      }
  });
}

void qm_Cxxm_1p(double* const* Uxx, const double* const* U, const double* u, const double* w, const int32_t* offsets,
                const int32_t* occ, int n) {
  const Scratch s(offsets, n, 5);
  each_block(offsets, occ, n, [&](int b, int m, int o, int64_t vo) {
    generator(s[0], u + vo, m, o);
    generator(s[1], w + vo, m, o);
    hybrid::third_second(s[2], s[3], s[0], s[1], nullptr, m);
    // The result of the kernel is in s[2]; s[3] was only its work space and can now take the
    // product with U.
    double* R = s[3];
    mm(R, U[b], false, s[2], false, m);
    std::copy_n(R, m * m, Uxx[b]);
  });
}

// Rotates U in place by the exponential of the generator, so successive calls compose and u is
// measured from the current orbitals. To first order the change is that of qm_Cxm_1p.
void qm_Ctm_1p(double* const* U, const double* u, const int32_t* offsets, const int32_t* occ, int n) {
  const Scratch s(offsets, n, 5);
  each_block(offsets, occ, n, [&](int b, int m, int o, int64_t vo) {
    generator(s[0], u + vo, m, o);
    hybrid::exponential(s[1], s[2], s[0], m, false);
    mm(s[4], U[b], false, s[1], false, m);
    // Restores orthonormal columns after the product, so that rounding does not build up over many
    // rotations in place; the densities built from U rely on this.
    orthv(nullptr, s[4], m, m, 0.0);
    std::copy_n(s[4], m * m, U[b]);
  });
}

// Unlike qm_Ctm_1p this starts from fixed reference orbitals U0, so u is the whole amplitude from
// U0 and not a step. No orthonormalisation follows, which would add a dependence on u that the
// derivative routines below do not contain.
void qm_Ct3m_1p(double* const* U, const double* const* U0, const double* u, const int32_t* offsets, const int32_t* occ,
                int n) {
  const Scratch s(offsets, n, 5);
  each_block(offsets, occ, n, [&](int b, int m, int o, int64_t vo) {
    generator(s[0], u + vo, m, o);
    hybrid::exponential(s[1], s[2], s[0], m, true);
    mm(s[4], U0[b], false, s[1], false, m);
    std::copy_n(s[4], m * m, U[b]);
  });
}

// The first-order change of the rotated orbitals of qm_Ct3m_1p at amplitudes t along the direction
// y. U0 does not depend on t, so it only multiplies the change of the rotation from the left.
void qm_Cx3m_1p(double* const* Ux, const double* const* U0, const double* y, const double* t, const int32_t* offsets,
                const int32_t* occ, int n) {
  const Scratch s(offsets, n, 7);
  each_block(offsets, occ, n, [&](int b, int m, int o, int64_t vo) {
    generator(s[0], y + vo, m, o);
    generator(s[1], t + vo, m, o);
    hybrid::third_change(s[2], s[3], s[0], s[1], m);
    // The product goes to the last slot, which leaves slots 3 to 5 for the work area that the
    // kernel is given at s[3].
    mm(s[6], U0[b], false, s[2], false, m);
    std::copy_n(s[6], m * m, Ux[b]);
  });
}

void qm_Cxx3m_1p(double* const* Uxx, const double* const* U0, const double* x, const double* y, const double* t,
                 const int32_t* offsets, const int32_t* occ, int n) {
  const Scratch s(offsets, n, 7);
  each_block(offsets, occ, n, [&](int b, int m, int o, int64_t vo) {
    generator(s[0], x + vo, m, o);
    generator(s[1], y + vo, m, o);
    // A null t is handed on as null, the form qm_Cxxm_1p uses for its second change; the generator
    // slot s[2] is then neither filled nor read here.
    if (t) generator(s[2], t + vo, m, o);
    hybrid::third_second(s[3], s[4], s[0], s[1], t ? s[2] : nullptr, m);
    mm(s[6], U0[b], false, s[3], false, m);
    std::copy_n(s[6], m * m, Uxx[b]);
  });
}

namespace {

// g(a, o) = M(o + a, o) - M(o, o + a) of one block.
void reduce_vo(double* g, const double* M, int m, int o) {
  // Contracting M with an antisymmetric generator leaves only this difference, since u(a, p)
  // occurs in X once with each sign. M(1, 0) = 0.3 and M(0, 1) = -0.1 give 0.4. g is overwritten,
  // not added to.
  const int v = m - o;
  for (int p = 0; p < o; ++p)
    for (int a = 0; a < v; ++a) g[p * v + a] = M[(o + a) + p * m] - M[p + (o + a) * m];
}

}  // namespace

// The chain rule in reverse for U = U0 R(t): the derivative G with respect to U becomes U0' G with
// respect to R, the adjoint kernel carries it to the generator, and reduce_vo to the amplitudes.
void qm_Gt3m_1p(double* g, const double* const* G, const double* const* U0, const double* t, const int32_t* offsets,
                const int32_t* occ, int n) {
  const Scratch s(offsets, n, 6);
  each_block(offsets, occ, n, [&](int b, int m, int o, int64_t vo) {
    mm(s[0], U0[b], true, G[b], false, m);
    generator(s[1], t + vo, m, o);
    hybrid::third_adjoint(s[2], s[3], s[0], s[1], m);
    reduce_vo(g + vo, s[2], m, o);
  });
}

// The change of the gradient of qm_Gt3m_1p when t moves along y. It has two sources: G itself
// changes by Gx, and the map from G to the amplitudes changes because it depends on t. Gx has to
// be the change of G along the same y.
void qm_Gx3m_1p(double* g, const double* const* Gx, const double* const* G, const double* const* U0, const double* y,
                const double* t, const int32_t* offsets, const int32_t* occ, int n) {
  const Scratch s(offsets, n, 8);
  each_block(offsets, occ, n, [&](int b, int m, int o, int64_t vo) {
    double *P1 = s[0], *P2 = s[1], *T = s[2], *Y = s[3], *M = s[4];
    mm(P1, U0[b], true, G[b], false, m);
    mm(P2, U0[b], true, Gx[b], false, m);
    generator(T, t + vo, m, o);
    generator(Y, y + vo, m, o);
    // Both terms meet in M, and the order matters: the adjoint of Gx at fixed t comes first, then
    // the change of the adjoint applied to the unchanged G. One reduction then serves both.
    hybrid::third_adjoint(M, s[5], P2, T, m);
    hybrid::third_adjoint_change(M, s[5], P1, Y, T, m);
    reduce_vo(g + vo, M, m, o);
  });
}

}  // namespace qv
