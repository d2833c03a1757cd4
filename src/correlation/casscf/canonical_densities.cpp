// Canonical CASSCF orbitals and AO back-transformed densities. The active
// group rule of a truncated CI: elements coupling orbitals below na with
// those above, and below nb with those above, are cleared before the
// diagonalisation, each eigenvector goes back to the active orbital it is
// largest on, and each group is then sorted by energy; so orbitals never
// move between the groups the string CI's reference distinguishes.
#include "correlation/casscf/canonical_densities.hpp"
#include "correlation/casscf/record_access.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

using casscf::read_doubles;

namespace {



// Eigenpairs of the symmetric n x n block B (row-major): vectors as columns of V (V[k n + j] = component j of vector k).
void eigen(const std::vector<double>& B, int n, std::vector<double>* V, std::vector<double>* w) {
  std::vector<double> packed(packed_size(n));
  // Only the lower triangle of B is read, so B has to be symmetric. Element (i, j) goes to
  // i(i+1)/2 + j, for example (2, 1) to place 4.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) packed[packed_size(i) + j] = B[int64_t{i} * n + j];
  V->assign(int64_t{n} * n, 0.0);
  w->assign(n, 0.0);
  // An empty block (no inactive or no virtual orbitals) skips the solver and leaves V and w empty;
  // apply then loops over nothing.
  if (n > 0) diagm(packed.data(), V->data(), w->data(), n);
}

}  // namespace

void mcCne(const char* F, const char* C, const char* ea, const char*, int N, int nc, int no, int na, int nb, int U,
           int mode) {
  if (!master) return;
  const int nv = N - nc - no;
  const std::vector<double> f = read_doubles(F, 0, packed_size(N));
  std::vector<double> c = read_doubles(C, 0, int64_t{N} * N);
  // F_MO over all orbitals.
  std::vector<double> fc(int64_t{N} * N), fmo(int64_t{N} * N);
  // The transformation runs in two halves, first F c_q for each orbital q, then its product with
  // each c_p, which costs of the order of N^3 instead of N^4 operations.
  for (int q = 0; q < N; ++q)
    for (int m = 0; m < N; ++m) {
      double s = 0;
      for (int n = 0; n < N; ++n) s += f[packed_index(m, n)] * c[int64_t{q} * N + n];
      fc[int64_t{q} * N + m] = s;
    }
  for (int p = 0; p < N; ++p)
    for (int q = 0; q < N; ++q) {
      double s = 0;
      for (int m = 0; m < N; ++m) s += c[int64_t{p} * N + m] * fc[int64_t{q} * N + m];
      fmo[int64_t{p} * N + q] = s;
    }
  // out starts as a copy of c, so a block that is only kept reaches the record unchanged. apply
  // reads c and writes out, because a new orbital mixes all old ones of its block and must not see
  // one already replaced.
  std::vector<double> e(N), out = c;
  // Block [first, first + n) made canonical with its eigenvectors V (columns).
  auto apply = [&](int first, int n, const std::vector<double>& V, const std::vector<double>& w) {
    for (int k = 0; k < n; ++k) {
      e[first + k] = w[k];
      for (int m = 0; m < N; ++m) {
        double s = 0;
        for (int j = 0; j < n; ++j) s += c[int64_t{first + j} * N + m] * V[int64_t{k} * n + j];
        out[int64_t{first + k} * N + m] = s;
      }
    }
  };
  auto block = [&](int first, int n) {
    std::vector<double> B(int64_t{n} * n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) B[int64_t{i} * n + j] = fmo[int64_t{first + i} * N + first + j];
    return B;
  };
  // A kept block takes the diagonal of F_MO as its energies, in orbital order: they are not
  // sorted, and couplings inside the block remain.
  auto keep = [&](int first, int n) {
    for (int k = 0; k < n; ++k) e[first + k] = fmo[int64_t{first + k} * N + first + k];
  };
  std::vector<double> V, w;
  if (mode == 0) {
    keep(0, nc);
    keep(nc, no);
  } else {
    eigen(block(0, nc), nc, &V, &w);
    apply(0, nc, V, w);
    std::vector<double> B = block(nc, no);
    if (!U) {
      eigen(B, no, &V, &w);
      apply(nc, no, V, w);
    } else {
      // The smaller and larger of na and nb bound the groups, whichever spin has more electrons.
      // With na = 3, nb = 1, no = 5, orbital 0 is group 0, orbitals 1 and 2 are group 1, orbitals
      // 3 and 4 are group 2; with na = nb group 1 is empty.
      auto group = [&](int t) { return t < std::min(na, nb) ? 0 : t < std::max(na, nb) ? 1 : 2; };
      for (int t = 0; t < no; ++t)
        for (int u = 0; u < no; ++u)
          if (group(t) != group(u)) B[int64_t{t} * no + u] = 0;
      // The solver orders eigenvectors over the whole active block by energy, so those of
      // different groups come out interleaved and have to be put back in their places below.
      eigen(B, no, &V, &w);
      // Each eigenvector to the orbital it is largest on; then each group by energy.
      std::vector<double> V2(V.size()), w2(no);
      // A place is given away once, which makes the assignment a permutation: of the vectors (0.6,
      // 0.8) and (0.8, -0.6) the first takes place 1 and the second is left place 0.
      std::vector<char> used(no, 0);
      for (int k = 0; k < no; ++k) {
        int at = 0;
        // Starting below zero lets a free place with a zero component still be chosen.
        double big = -1;
        for (int j = 0; j < no; ++j)
          if (!used[j] && std::fabs(V[int64_t{k} * no + j]) > big) {
            big = std::fabs(V[int64_t{k} * no + j]);
            at = j;
          }
        used[at] = 1;
        std::copy(V.begin() + int64_t{k} * no, V.begin() + int64_t{k + 1} * no, V2.begin() + int64_t{at} * no);
        w2[at] = w[k];
      }
      // Each pass handles one run of equal group; hi moves at least one place past lo, so the loop
      // ends, and an empty group never appears.
      for (int lo = 0; lo < no;) {
        int hi = lo;
        while (hi < no && group(hi) == group(lo)) ++hi;
        std::vector<int> order(hi - lo);
        std::iota(order.begin(), order.end(), lo);
        // order holds places in the whole active block, hence the shift by lo where it is read.
        // Equal energies keep their order of places.
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return w2[x] < w2[y]; });
        // Full copies, so that the places outside [lo, hi) survive the swap below.
        std::vector<double> Vs(V2), ws(w2);
        for (int k = lo; k < hi; ++k) {
          std::copy(V2.begin() + int64_t{order[k - lo]} * no, V2.begin() + int64_t{order[k - lo] + 1} * no,
                    Vs.begin() + int64_t{k} * no);
          ws[k] = w2[order[k - lo]];
        }
        V2.swap(Vs);
        w2.swap(ws);
        lo = hi;
      }
      apply(nc, no, V2, w2);
    }
  }
  // The virtual block is diagonalised in every mode.
  eigen(block(nc + no, nv), nv, &V, &w);
  apply(nc + no, nv, V, w);
  // The orbital record is overwritten in place; a caller that may return to the old orbitals has
  // to save them before the call.
  disk_write(C, 0, out.data(), 8 * int64_t{N} * N);
  disk_write(ea, 0, e.data(), 8 * int64_t{N});
}

void casDnn(const char* out, const char* D, const char* C, int N, int nc, int no) {
  if (!master) return;
  const std::vector<double> d = read_doubles(D, 0, packed_size(no)), ca = read_doubles(C, int64_t{N} * nc, int64_t{N} * no);
  std::vector<double> r(packed_size(N), 0.0);
  for (int m = 0; m < N; ++m)
    for (int n = 0; n <= m; ++n) {
      double s = 0;
      // t and u both run over all active orbitals, so an off-diagonal element of the packed D
      // enters twice, as (t, u) and (u, t), and needs no factor 2.
      for (int t = 0; t < no; ++t)
        for (int u = 0; u < no; ++u) s += ca[int64_t{t} * N + m] * d[packed_index(t, u)] * ca[int64_t{u} * N + n];
      r[packed_size(m) + n] = s;
    }
  disk_write(out, 0, r.data(), 8 * packed_size(N));
}

void casWnn(const char* W, const char* G, const char* C, const char* G0, const char* C1, int N, int n) {
  if (!master) return;
  const int nv = N - n;
  const std::vector<double> c = read_doubles(C, 0, int64_t{N} * N), g = read_doubles(G, 0, int64_t{N} * n);
  auto dotc = [&](const std::vector<double>& a, int p, const std::vector<double>& b, int q) {
    double s = 0;
    for (int m = 0; m < N; ++m) s += a[int64_t{p} * N + m] * b[int64_t{q} * N + m];
    return s;
  };
  // P packed from (C_o^T G)_ij, i >= j, used as symmetric.
  std::vector<double> P(int64_t{n} * n), S(int64_t{nv} * n);
  std::vector<double> g0, c1;
  // The first-order term needs both records; with either one null g0 stays empty, which is what
  // the loop below tests.
  if (G0 && C1) {
    g0 = read_doubles(G0, 0, int64_t{N} * n);
    c1 = read_doubles(C1, 0, int64_t{N} * n);
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      // Only the product of orbital i with column j for i >= j is formed and then mirrored; the
      // opposite product is not averaged in, so P is symmetric even where C_o^T G is not.
      double x = -dotc(c, i, g, j);
      if (!g0.empty()) x += dotc(g0, i, c1, j);
      P[int64_t{i} * n + j] = P[int64_t{j} * n + i] = x;
    }
  for (int a = 0; a < nv; ++a)
    for (int j = 0; j < n; ++j) S[int64_t{a} * n + j] = -dotc(c, n + a, g, j);
  std::vector<double> R(int64_t{N} * n, 0.0);  // column j at j N
  for (int j = 0; j < n; ++j)
    for (int m = 0; m < N; ++m) {
      double s = 0;
      for (int i = 0; i < n; ++i) s += c[int64_t{i} * N + m] * P[int64_t{i} * n + j];
      // The final symmetrisation counts the P part twice but each virtual-occupied part once. The
      // factor 2 evens this out: W = 2 (C_o P C_o^T + C_V S C_o^T + C_o S^T C_V^T).
      for (int a = 0; a < nv; ++a) s += 2 * c[int64_t{n + a} * N + m] * S[int64_t{a} * n + j];
      R[int64_t{j} * N + m] = s;
    }
  std::vector<double> w(packed_size(N), 0.0);
  for (int m = 0; m < N; ++m)
    for (int l = 0; l <= m; ++l) {
      double s = 0;
      for (int j = 0; j < n; ++j)
        s += R[int64_t{j} * N + m] * c[int64_t{j} * N + l] + c[int64_t{j} * N + m] * R[int64_t{j} * N + l];
      w[packed_size(m) + l] = s;
    }
  disk_write(W, 0, w.data(), 8 * packed_size(N));
}

void mcPnnoo(const char* out, const char* P, const char* L, const char* R, int N, int nc, double a, double b, int no) {
  if (!master) return;
  const int64_t M = packed_size(N), Y = packed_size(no);
  const std::vector<double> p = read_doubles(P, 0, packed_size(Y)), la = read_doubles(L, int64_t{N} * nc, int64_t{N} * no),
                            ra = read_doubles(R, int64_t{N} * nc, int64_t{N} * no);
  std::vector<double> T(int64_t{N} * no);
  for (int t = 0; t < no; ++t)
    for (int u = 0; u <= t; ++u) {
      const int64_t tu = packed_size(t) + u;
      // With b = 0 the old block is not read, so the first of several accumulating calls may find
      // anything in the record; later calls pass b = 1 to add to it.
      std::vector<double> blk = b != 0 ? read_doubles(out, tu * M, M) : std::vector<double>(M, 0.0);
      if (b != 0 && b != 1)
        for (double& x : blk) x *= b;
      for (int w = 0; w < no; ++w)
        for (int m = 0; m < N; ++m) {
          double s = 0;
          // Both pairs are packed, then packed again. For tu = (1, 0), number 1, and vw = (1, 1),
          // number 2, the element is 2·3/2 + 1 = 4.
          for (int v = 0; v < no; ++v) s += la[int64_t{v} * N + m] * p[packed_index(tu, packed_index(v, w))];
          T[int64_t{w} * N + m] = s;
        }
      // With L = R the symmetrised product below is twice L P L^T. A pair t > u keeps that 2,
      // standing for (t, u) and (u, t) together, while t = u is halved to count once, so a sum
      // over t >= u covers all ordered pairs.
      const double f = t > u ? a : 0.5 * a;
      for (int m = 0; m < N; ++m)
        for (int n = 0; n <= m; ++n) {
          double s = 0;
          for (int w = 0; w < no; ++w)
            s += T[int64_t{w} * N + m] * ra[int64_t{w} * N + n] + ra[int64_t{w} * N + m] * T[int64_t{w} * N + n];
          blk[packed_size(m) + n] += f * s;
        }
      // disk_write takes its offset in bytes, read_doubles in doubles, hence the 8 here and none
      // in the read above. One block at a time is held in memory.
      disk_write(out, 8 * tu * M, blk.data(), 8 * M);
    }
}

}  // namespace qv
