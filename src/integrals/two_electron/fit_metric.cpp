// The fit metric and its derivatives, one atom pair (j <= i) at a time: a
// pair block holds (j_r | i_s), nf_j rows by nf_i columns, column-major
// (so element (r, s) at s nf_j + r). Products apply a block to the slices of
// the vectors on both atoms and drop it; derivative drivers take only the
// derivative by atom j and give atom i its negative (translational
// invariance), so diagonal pairs carry nothing. Work: the matrix on the
// master; the rest atoms round-robin (i mod Nproc) with inputs broadcast
// and outputs summed, VbbxDNN with the rows of D sent to the process of
// each atom.
//
// Tests: tests/integrals/two_electron/fit_metric_test.cpp and
// tests/integrals/two_electron/fit_mpi_test.cpp.
#include "integrals/two_electron/fit_metric.hpp"

#include "integrals/shell_pairs/hessian_blocks.hpp"
#include "integrals/shell_pairs/one_centre_coulomb.hpp"
#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "integrals/two_electron/two_centre_blocks.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using two_electron::atom_block;
using two_electron::centre;
using two_electron::tri;

constexpr const char* kIntegrals = "Coulomb-type Integrals";
constexpr const char* kGradient = "Coulomb-type Gradient";
constexpr const char* kFirst = "Coulomb-type 1st Derivatives";
constexpr const char* kSecond = "Coulomb-type 2nd Derivatives";

int nf_of(const BasisBlock* B, int a) { return B->fatom[a + 1] - B->fatom[a]; }

// Per-degree one-centre lists of one atom in caller-owned tables.
struct OneCentre {
  PrimitivePair** table;
  int32_t* counts;
};

OneCentre one_centre_tables(const BasisBlock* B) {
  return {arena_alloc<PrimitivePair*>(B->lmax + 2), arena_alloc<int32_t>(B->lmax + 1)};
}

void build(OneCentre& d, const BasisBlock* B, int a) {
  setdbL(d.table, d.counts, atom_block(B, a), centre(B, a), 1);
  prodbL(d.table, d.counts, atom_block(B, a), centre(B, a));
}

void drop(OneCentre& d) { arena_free(d.table[0]); }

// Process-local copies of broadcast inputs and cleared partial outputs:
// the caller's arrays on the master, arena blocks elsewhere.
double* input_copy(const double* caller, int64_t n) {
  double* x = master ? const_cast<double*>(caller) : arena_alloc<double>(n);
  mpi_message(x, n, kMsgDouble, 0, 'b');
  return x;
}

double* partial_output(double* caller, int64_t n) {
  if (master) return caller;
  double* x = arena_alloc<double>(n);
  clear(x, n, 0.0);
  return x;
}

// The slices of count vectors (N apart) on the nf functions from f0: out
// nf x count, vector-major.
void take_slice(double* out, const double* X, int64_t N, int f0, int nf, int count) {
  for (int c = 0; c < count; ++c) copy(out + int64_t{c} * nf, X + c * N + f0, nf);
}

// W1 (vector-major, nj per vector) = block Xi; W2 (ni per vector) = block^T Xj.
void apply(double* W1, double* W2, const double* blk, const double* Xi, const double* Xj, int nj, int ni, int count) {
  for (int c = 0; c < count; ++c) {
    double* w1 = W1 + int64_t{c} * nj;
    double* w2 = W2 + int64_t{c} * ni;
    const double* xi = Xi + int64_t{c} * ni;
    const double* xj = Xj + int64_t{c} * nj;
    clear(w1, nj, 0.0);
    for (int s = 0; s < ni; ++s) {
      const double* col = blk + int64_t{s} * nj;
      add(w1, col, nj, xi[s]);
      w2[s] = dot(col, xj, nj);
    }
  }
}

}  // namespace

double VbbNN(double* V, const BasisBlock* B, int kind, double w) {
  timer(kIntegrals, '-');
  if (master) {
    OneCentre di = one_centre_tables(B), dj = one_centre_tables(B);
    double* blk = arena_alloc<double>(int64_t{B->nfmax} * B->nfmax);
    const int32_t* off = B->fatom;
    for (int i = 0; i < B->natom; ++i) {
      build(di, B, i);
      for (int j = 0; j <= i; ++j) {
        build(dj, B, j);
        add_Vff(blk, atom_block(B, j), atom_block(B, i), dj.table, di.table, dj.counts, w, di.counts, kind);
        const int nj = nf_of(B, j), ni = nf_of(B, i);
        for (int s = 0; s < ni; ++s)
          for (int r = 0; r < nj; ++r) {
            const int64_t m = off[i] + s, n = off[j] + r;
            V[m >= n ? tri(m) + n : tri(n) + m] = blk[int64_t{s} * nj + r];
          }
        drop(dj);
      }
      drop(di);
    }
    arena_free(di.table);
  }
  return timer(kIntegrals, '+');
}

double VbbDN(const BasisBlock* B, const double* X, double* Y, int count) {
  timer(kIntegrals, '-');
  const int64_t N = B->nbf, mf = B->nfmax;
  double* scratch = arena_alloc<double>(mf * mf + 4 * mf * count);
  double *Xi = scratch + mf * mf, *Xj = Xi + mf * count, *T1 = Xj + mf * count, *T2 = T1 + mf * count;
  double* x = input_copy(X, N * count);
  double* y = partial_output(Y, N * count);
  const int32_t* off = B->fatom;
  for (int i = Iproc; i < B->natom; i += Nproc) {
    const int ni = nf_of(B, i);
    if (ni == 0) continue;
    PrimitivePair* pi = nullptr;
    prodb(&pi, centre(B, i), atom_block(B, i));
    take_slice(Xi, x, N, off[i], ni, count);
    for (int j = 0; j <= i; ++j) {
      const int nj = nf_of(B, j);
      if (nj == 0) continue;
      PrimitivePair* pj = nullptr;
      prodb(&pj, centre(B, j), atom_block(B, j));
      Vbibj(scratch, pj, pi, atom_block(B, j), atom_block(B, i));
      take_slice(Xj, x, N, off[j], nj, count);
      apply(T1, T2, scratch, Xi, Xj, nj, ni, count);
      for (int c = 0; c < count; ++c) {
        add(y + c * N + off[j], T1 + int64_t{c} * nj, nj, 1.0);
        if (j != i) add(y + c * N + off[i], T2 + int64_t{c} * ni, ni, 1.0);
      }
      if (pj != nullptr) arena_free(pj);
    }
    if (pi != nullptr) arena_free(pi);
  }
  mpi_message(y, N * count, kMsgDouble, 0, '+');
  if (!master) arena_free(x);
  arena_free(scratch);
  return timer(kIntegrals, '+');
}

namespace {

// The walk of VbbxDDN and VbbxDN: for every pair j < i of this process's
// atoms i, the three derivative blocks by atom j and the products W1 =
// V'_k X_i (on j's functions), W2 = V'_k^T X_j (on i's), handed to use(j, i,
// k, W1, W2).
template <class Use>
void derivative_products(const BasisBlock* B, const double* x, int count, double w, Use use) {
  const int64_t N = B->nbf, mf = B->nfmax;
  OneCentre di = one_centre_tables(B), dj = one_centre_tables(B);
  double* blk = arena_alloc<double>(3 * mf * mf + 4 * mf * count);
  double *Xi = blk + 3 * mf * mf, *Xj = Xi + mf * count, *W1 = Xj + mf * count, *W2 = W1 + mf * count;
  const int32_t* off = B->fatom;
  for (int i = Iproc; i < B->natom; i += Nproc) {
    const int ni = nf_of(B, i);
    if (ni == 0 || i == 0) continue;
    build(di, B, i);
    take_slice(Xi, x, N, off[i], ni, count);
    for (int j = 0; j < i; ++j) {
      const int nj = nf_of(B, j);
      if (nj == 0) continue;
      build(dj, B, j);
      add_Vffx(blk, atom_block(B, j), atom_block(B, i), dj.table, di.table, dj.counts, w, di.counts, -1);
      take_slice(Xj, x, N, off[j], nj, count);
      for (int k = 0; k < 3; ++k) {
        apply(W1, W2, blk + k * int64_t{nj} * ni, Xi, Xj, nj, ni, count);
        use(j, i, k, W1, W2);
      }
      drop(dj);
    }
    drop(di);
  }
  arena_free(di.table);
}

}  // namespace

double VbbxDDN(double* G, const double* X, const double* Y, const BasisBlock* B, int count, double w) {
  timer(kGradient, '-');
  const int64_t N = B->nbf, n3 = 3 * int64_t{B->natom};
  double* x = input_copy(X, N * count);
  double* y = input_copy(Y, N * count);
  double* g = partial_output(G, n3);
  const int32_t* off = B->fatom;
  derivative_products(B, x, count, w, [&](int j, int i, int k, const double* W1, const double* W2) {
    const int nj = nf_of(B, j), ni = nf_of(B, i);
    double d = 0.0;
    for (int c = 0; c < count; ++c)
      d += dot(y + c * N + off[i], W2 + int64_t{c} * ni, ni) + dot(y + c * N + off[j], W1 + int64_t{c} * nj, nj);
    g[3 * j + k] += d;
    g[3 * i + k] -= d;
  });
  mpi_message(g, n3, kMsgDouble, 0, '+');
  if (!master) arena_free(x);
  return timer(kGradient, '+');
}

double VbbxDN(double* O, const double* X, const BasisBlock* B, int count, double w) {
  timer(kFirst, '-');
  const int64_t N = B->nbf, n3 = 3 * int64_t{B->natom};
  double* x = input_copy(X, N * count);
  double* o = partial_output(O, count * n3 * N);
  const int32_t* off = B->fatom;
  derivative_products(B, x, count, w, [&](int j, int i, int k, const double* W1, const double* W2) {
    const int nj = nf_of(B, j), ni = nf_of(B, i);
    for (int c = 0; c < count; ++c) {
      double* oj = o + (c * n3 + 3 * j + k) * N;
      double* oi = o + (c * n3 + 3 * i + k) * N;
      add(oj + off[j], W1 + int64_t{c} * nj, nj, 1.0);
      add(oj + off[i], W2 + int64_t{c} * ni, ni, 1.0);
      add(oi + off[j], W1 + int64_t{c} * nj, nj, -1.0);
      add(oi + off[i], W2 + int64_t{c} * ni, ni, -1.0);
    }
  });
  mpi_message(o, count * n3 * N, kMsgDouble, 0, '+');
  if (!master) arena_free(x);
  return timer(kFirst, '+');
}

double VbbxDNN(double* G, const double* D, const BasisBlock* B, int kind, double w) {
  timer(kGradient, '-');
  const int64_t N = B->nbf, mf = B->nfmax, n3 = 3 * int64_t{B->natom};
  double* g = partial_output(G, n3);
  OneCentre di = one_centre_tables(B), dj = one_centre_tables(B);
  double* blk = arena_alloc<double>(3 * mf * mf + N * mf);
  double* rows = blk + 3 * mf * mf;  // rows of atom i over columns 0 .. off[i+1]-1
  const int32_t* off = B->fatom;
  for (int first = 0; first < B->natom; first += Nproc) {
    // The master sends each process the rows of its atom in this pass and
    // keeps its own for last.
    if (master) {
      for (int u = Nproc - 1; u >= 0; --u) {
        const int a = first + u;
        if (a >= B->natom) continue;
        const int64_t cols = off[a + 1];
        for (int64_t m = off[a]; m < off[a + 1]; ++m)
          for (int64_t n = 0; n < cols; ++n) rows[(m - off[a]) * cols + n] = D[m >= n ? tri(m) + n : tri(n) + m];
        if (u != 0) mpi_message(rows, (off[a + 1] - off[a]) * cols, kMsgDouble, u, 's');
      }
    }
    const int i = first + Iproc;
    if (i >= B->natom) continue;
    const int64_t cols = off[i + 1];
    const int ni = nf_of(B, i);
    if (!master) mpi_message(rows, ni * cols, kMsgDouble, 0, 'r');
    if (ni == 0 || i == 0) continue;
    build(di, B, i);
    for (int j = 0; j < i; ++j) {
      const int nj = nf_of(B, j);
      if (nj == 0) continue;
      build(dj, B, j);
      add_Vffx(blk, atom_block(B, j), atom_block(B, i), dj.table, di.table, dj.counts, w, di.counts, kind);
      for (int k = 0; k < 3; ++k) {
        const double* V = blk + k * int64_t{nj} * ni;
        double y = 0.0;
        for (int s = 0; s < ni; ++s) y += dot(V + int64_t{s} * nj, rows + s * cols + off[j], nj);
        // The mirror element (j_r, i_s) doubles the pair.
        g[3 * j + k] += 2.0 * y;
        g[3 * i + k] -= 2.0 * y;
      }
      drop(dj);
    }
    drop(di);
  }
  arena_free(di.table);
  mpi_message(g, n3, kMsgDouble, 0, '+');
  if (!master) arena_free(g);
  return timer(kGradient, '+');
}

double VbbxyDDN(double* H, const double* X, const double* Y, const BasisBlock* B, int count) {
  timer(kSecond, '-');
  const int64_t N = B->nbf, mf = B->nfmax, n3 = 3 * int64_t{B->natom};
  double* x = input_copy(X, N * count);
  double* y = input_copy(Y, N * count);
  double* h = partial_output(H, tri(n3));
  double* blk = arena_alloc<double>(6 * mf * mf + 4 * mf * count);
  double *Xi = blk + 6 * mf * mf, *Xj = Xi + mf * count, *W1 = Xj + mf * count, *W2 = W1 + mf * count;
  const int32_t* off = B->fatom;
  for (int i = Iproc; i < B->natom; i += Nproc) {
    const int ni = nf_of(B, i);
    if (ni == 0 || i == 0) continue;
    PrimitivePair* pi = nullptr;
    prodb(&pi, centre(B, i), atom_block(B, i));
    take_slice(Xi, x, N, off[i], ni, count);
    for (int j = 0; j < i; ++j) {
      const int nj = nf_of(B, j);
      if (nj == 0) continue;
      PrimitivePair* pj = nullptr;
      prodb(&pj, centre(B, j), atom_block(B, j));
      Vbibxyj(blk, pj, pi, atom_block(B, j), atom_block(B, i));
      take_slice(Xj, x, N, off[j], nj, count);
      double s6[6];
      for (int m = 0; m < 6; ++m) {
        apply(W1, W2, blk + m * int64_t{nj} * ni, Xi, Xj, nj, ni, count);
        double d = 0.0;
        for (int c = 0; c < count; ++c)
          d += dot(y + c * N + off[i], W2 + int64_t{c} * ni, ni) + dot(y + c * N + off[j], W1 + int64_t{c} * nj, nj);
        s6[m] = d;
      }
      ijhxy(h, s6, 3 * j, 3 * i);
      if (pj != nullptr) arena_free(pj);
    }
    if (pi != nullptr) arena_free(pi);
  }
  arena_free(blk);
  mpi_message(h, tri(n3), kMsgDouble, 0, '+');
  if (!master) arena_free(x);
  return timer(kSecond, '+');
}

}  // namespace qv
