// Basis-function route of the particle-particle ladder. Pair matrices are
// back-transformed on their owners and kept on the record store between the
// phases; each batch travels to the master ('s'/'r'), is contracted in one
// pass over the stored integrals by FK22I and travels back. The batch size
// is the one FK22I reports for the free memory, at least 1 and at most the
// number of pairs, so the passes are ceil(pairs / batch). One routine serves
// the closed shell (pairs j <= i) and the unrestricted spin cases (j < i of
// one spin, or every j of the inner spin), the latter with the mirror write
// of the pairs not contracted. Test:
// tests/correlation/conventional/ao_ladder_test.cpp (dense (ac|bd) of the
// water integrals, two orbital sets, 1-3 processes).
#include "correlation/conventional/ao_ladder.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "correlation/conventional/shell_quadruples.hpp"
#include "correlation/conventional/slices.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Which inner j a ladder contracts for outer i.
enum class LadderPairs { kUpToDiagonal, kBelowDiagonal, kAll };

struct LadderCase {
  const char *G, *G2, *T, *C_in, *C_out, *A;
  int nc, no_in, no_out, nv_in, nv_out, n;
  LadderPairs pairs;
  // The three-record form: every matrix back-transformed, the same-spin
  // scatter also writes F_ij = F_ji^T, the final step visits every j != i.
  bool whole;
};

int64_t pair_end(const LadderCase& c, int64_t i) {
  switch (c.pairs) {
    case LadderPairs::kUpToDiagonal:
      return i + 1;
    case LadderPairs::kBelowDiagonal:
      return i;
    case LadderPairs::kAll:
      break;
  }
  return c.no_in;
}

int64_t pair_count(const LadderCase& c) {
  int64_t pairs = 0;
  for (int64_t i = 0; i < c.no_out; ++i) pairs += pair_end(c, i);
  return pairs;
}

// The contracted pairs in order: i increasing, then j.
struct PairWalk {
  const LadderCase& c;
  int64_t i = 0, j = 0;
  explicit PairWalk(const LadderCase& lc) : c(lc) { settle(); }
  bool done() const { return i >= c.no_out; }
  void next() {
    ++j;
    settle();
  }
  void settle() {
    while (i < c.no_out && j >= pair_end(c, i)) {
      ++i;
      j = 0;
    }
  }
};

// Virtual columns of C from orbital first, read on the master and broadcast.
void virtual_columns(const char* C, int64_t n, int64_t first, int64_t nv, double* out) {
  if (Iproc == 0 && n * nv > 0) disk_read(C, 8 * n * first, out, 8 * n * nv);
  mpi_message(out, n * nv, kMsgDouble, 0, 'b');
}

// Scratch of one case: both virtual blocks, a pair matrix, two amplitude
// matrices and an n x nv product.
struct LadderScratch {
  double *Ci, *Co, *X, *t, *u, *W;
};

int64_t scratch_words(int64_t n, int64_t nv_in, int64_t nv_out) {
  return n * (nv_in + nv_out) + n * n + 2 * nv_in * nv_out + n * std::max(nv_in, nv_out);
}

LadderScratch carve(double* w, int64_t n, int64_t nv_in, int64_t nv_out) {
  LadderScratch s{};
  s.Ci = w;
  s.Co = s.Ci + n * nv_in;
  s.X = s.Co + n * nv_out;
  s.t = s.X + n * n;
  s.u = s.t + nv_in * nv_out;
  s.W = s.u + nv_in * nv_out;
  return s;
}

int64_t matrix_at(const LadderCase& c, int64_t pos, int64_t j) { return c.no_in * pos + j; }

// A_ji = C_in,v t C_out,v^T on the owners, into the case's pair-matrix record.
void back_transform(const LadderCase& c, const LadderScratch& s) {
  const int64_t nn = int64_t{c.n} * c.n, m = int64_t{c.nv_in} * c.nv_out;
  for (int64_t i = Iproc, pos = 0; i < c.no_out; i += Nproc, ++pos)
    for (int64_t j = 0; j < (c.whole ? c.no_in : pair_end(c, i)); ++j) {
      disk_read(c.T, 8 * matrix_at(c, pos, j) * m, s.t, 8 * m);
      if (m > 0) {
        mulmm(s.Ci, s.t, s.W, c.n, c.nv_in, c.nv_out, 1.0, 0.0, 1, 1, 1);
        mulmm(s.W, s.Co, s.X, c.n, c.nv_out, c.n, 1.0, 0.0, 1, -1, 1);
      } else {
        std::fill(s.X, s.X + nn, 0.0);
      }
      disk_write(c.A, 8 * matrix_at(c, pos, j) * nn, s.X, 8 * nn);
    }
}

// The batches of noo pairs through FK22I: gather on the master, contract,
// scatter back over the pair matrices (and, in the three-record form of a
// same-spin case, F_ij = F_ji^T onto the owner of j).
void contract(const LadderCase& c, const LadderScratch& s, const char* V, const char* D, const char* F, int noo) {
  const int64_t nn = int64_t{c.n} * c.n;
  const bool transposed = c.whole && c.pairs == LadderPairs::kBelowDiagonal;
  PairWalk gather(c), scatter(c);
  double* X = s.X;
  while (!gather.done()) {
    int q = 0;
    for (; q < noo && !gather.done(); ++q, gather.next()) {
      const int owner = slice_owner(gather.i, Nproc);
      if (Iproc == owner) disk_read(c.A, 8 * matrix_at(c, slice_position(gather.i, Nproc), gather.j) * nn, X, 8 * nn);
      if (owner != 0) {
        if (Iproc == owner) mpi_message(X, nn, kMsgDouble, 0, 's');
        if (Iproc == 0) mpi_message(X, nn, kMsgDouble, owner, 'r');
      }
      if (Iproc == 0) disk_write(D, 8 * q * nn, X, 8 * nn);
    }
    FK22I(F, D, V, nullptr, q);
    for (int r = 0; r < q; ++r, scatter.next()) {
      const int owner = slice_owner(scatter.i, Nproc);
      if (Iproc == 0) disk_read(F, 8 * r * nn, X, 8 * nn);
      if (owner != 0) {
        if (Iproc == 0) mpi_message(X, nn, kMsgDouble, owner, 's');
        if (Iproc == owner) mpi_message(X, nn, kMsgDouble, 0, 'r');
      }
      if (Iproc == owner)
        disk_write(c.A, 8 * matrix_at(c, slice_position(scatter.i, Nproc), scatter.j) * nn, X, 8 * nn);
      if (!transposed) continue;
      const int mirror = slice_owner(scatter.j, Nproc);
      if (Iproc == 0) {
        for (int64_t b = 0; b < c.n; ++b)
          for (int64_t a = 0; a < b; ++a) std::swap(X[a + c.n * b], X[b + c.n * a]);
        if (mirror != 0) mpi_message(X, nn, kMsgDouble, mirror, 's');
      }
      if (Iproc == mirror) {
        if (mirror != 0) mpi_message(X, nn, kMsgDouble, 0, 'r');
        disk_write(c.A, 8 * matrix_at(c, slice_position(scatter.j, Nproc), scatter.i) * nn, X, 8 * nn);
      }
    }
  }
}

// G += C_in,v^T F_ji C_out,v over the local pairs.
void transform_forward(const LadderCase& c, const LadderScratch& s) {
  const int64_t nn = int64_t{c.n} * c.n, m = int64_t{c.nv_in} * c.nv_out;
  if (m == 0) return;
  for (int64_t i = Iproc, pos = 0; i < c.no_out; i += Nproc, ++pos)
    for (int64_t j = 0; j < (c.whole ? c.no_in : pair_end(c, i)); ++j) {
      if (c.whole && c.pairs == LadderPairs::kBelowDiagonal && j == i) continue;
      disk_read(c.A, 8 * matrix_at(c, pos, j) * nn, s.X, 8 * nn);
      disk_read(c.G, 8 * matrix_at(c, pos, j) * m, s.t, 8 * m);
      mulmm(s.X, s.Co, s.W, c.n, c.n, c.nv_out, 1.0, 0.0, 1, 1, 1);
      mulmm(s.Ci, s.W, s.t, c.nv_in, c.n, c.nv_out, 1.0, 1.0, -1, 1, 1);
      disk_write(c.G, 8 * matrix_at(c, pos, j) * m, s.t, 8 * m);
    }
}

// G2(b, a, i; j) = G(a, b, j; i) over the contracted pairs, slice j of G2 holding no_out blocks.
void write_mirror(const LadderCase& c, const LadderScratch& s) {
  const int64_t m = int64_t{c.nv_in} * c.nv_out;
  if (m == 0) return;
  for (PairWalk w(c); !w.done(); w.next()) {
    const int from = slice_owner(w.i, Nproc), to = slice_owner(w.j, Nproc);
    if (Iproc == from) disk_read(c.G, 8 * matrix_at(c, slice_position(w.i, Nproc), w.j) * m, s.t, 8 * m);
    if (from != to) {
      if (Iproc == from) mpi_message(s.t, m, kMsgDouble, to, 's');
      if (Iproc == to) mpi_message(s.t, m, kMsgDouble, from, 'r');
    }
    if (Iproc == to) {
      for (int64_t b = 0; b < c.nv_out; ++b)
        for (int64_t a = 0; a < c.nv_in; ++a) s.u[b + c.nv_out * a] = s.t[a + c.nv_in * b];
      disk_write(c.G2, 8 * (slice_position(w.j, Nproc) * c.no_out + w.i) * m, s.u, 8 * m);
    }
  }
}

// Batch size: FK22I's for the free memory, at least 1, at most cap.
int batch_size(const char* V, const char* D, const char* F, int64_t cap) {
  int noo = 0;
  FK22I(F, D, V, &noo, 0);
  return static_cast<int>(std::min<int64_t>(std::max(noo, 1), cap));
}

// Steps of a closed-shell or single case up to the contracted pair
// matrices F_ji in A: the pair-matrix record, the scratch with both virtual
// blocks, the back-transformation and the batches with D and F on the
// master. The caller frees the scratch and A.
double* contracted_pairs(const LadderCase& c, const char* V, const char* D, const char* F, const char* noo_format,
                         LadderScratch* s) {
  const int64_t N = c.n, nn = N * N;
  disk_alloc(c.A, 8 * local_slices(c.no_out) * c.no_in * nn);
  double* w = arena_alloc<double>(std::max<int64_t>(scratch_words(N, c.nv_in, c.nv_out), 1));
  *s = carve(w, N, c.nv_in, c.nv_out);
  virtual_columns(c.C_in, N, c.nc + c.no_in, c.nv_in, s->Ci);
  virtual_columns(c.C_out, N, c.nc + c.no_out, c.nv_out, s->Co);
  back_transform(c, *s);
  const int64_t pairs = pair_count(c);
  const int noo = batch_size(V, D, F, pairs);
  if (Iproc == 0) {
    if (noo_format != nullptr) std::printf(noo_format, noo);
    if (pairs > 0) {
      disk_alloc(D, 8 * noo * nn);
      disk_alloc(F, 8 * noo * nn);
    }
  }
  contract(c, *s, V, D, F, noo);
  if (Iproc == 0 && pairs > 0) {
    disk_free(F);
    disk_free(D);
  }
  return w;
}

// One case with its batch records on the master.
void ladder(const LadderCase& c, const char* V, const char* D, const char* F, const char* noo_format) {
  LadderScratch s{};
  double* w = contracted_pairs(c, V, D, F, noo_format, &s);
  transform_forward(c, s);
  if (c.G2 != nullptr) write_mirror(c, s);
  arena_free(w);
  disk_free(c.A);
}

}  // namespace

void TRnnnnc(const char* G, const char* T, const char* V, const char* C, const char* A, const char* D, const char* F,
             int nc, int no, int nv, int n) {
  ladder({G, nullptr, T, C, C, A, nc, no, no, nv, nv, n, LadderPairs::kUpToDiagonal, false}, V, D, F, " noo=%2d\n");
}

void TRnnnnu(const char* G, const char* G2, const char* T, const char* V, const char* C_in, const char* C_out,
             const char* A, const char* D, const char* F, int nc, int no_in, int no_out, int nv_in, int nv_out, int n,
             int same) {
  ladder({G, G2, T, C_in, C_out, A, nc, no_in, no_out, nv_in, nv_out, n,
          same != 0 ? LadderPairs::kBelowDiagonal : LadderPairs::kAll, false},
         V, D, F, "noo=%d\n");
}

void TRnnnnuI(const char* Gpp, const char* Gqq, const char* Gpq, const char* Tpp, const char* Tqq, const char* Tpq,
              const char* V, const char* Ca, const char* Cb, const char* App, const char* Aqq, const char* Apq,
              const char* D, const char* F, int nc, int noa, int nob, int nva, int nvb, int n) {
  const LadderCase cases[3] = {
      {Gpp, nullptr, Tpp, Ca, Ca, App, nc, noa, noa, nva, nva, n, LadderPairs::kBelowDiagonal, true},
      {Gqq, nullptr, Tqq, Cb, Cb, Aqq, nc, nob, nob, nvb, nvb, n, LadderPairs::kBelowDiagonal, true},
      {Gpq, nullptr, Tpq, Ca, Cb, Apq, nc, noa, nob, nva, nvb, n, LadderPairs::kAll, true},
  };
  const int64_t N = n, nn = N * N;
  // One block for all three cases: the alpha and the beta virtual columns, read once.
  const int64_t va = nva, vb = nvb, vmax = std::max(va, vb);
  double* w = arena_alloc<double>(std::max<int64_t>(N * (va + vb) + nn + 2 * vmax * vmax + N * vmax, 1));
  double* Cva = w;
  double* Cvb = Cva + N * va;
  LadderScratch s{};
  s.X = Cvb + N * vb;
  s.t = s.X + nn;
  s.u = s.t + vmax * vmax;
  s.W = s.u + vmax * vmax;
  virtual_columns(Ca, N, nc + noa, va, Cva);
  virtual_columns(Cb, N, nc + nob, vb, Cvb);
  auto with_columns = [&](const LadderCase& c) {
    LadderScratch x = s;
    x.Ci = c.C_in == Ca ? Cva : Cvb;
    x.Co = c.C_out == Ca ? Cva : Cvb;
    return x;
  };
  for (const LadderCase& c : cases) disk_alloc(c.A, 8 * local_slices(c.no_out) * c.no_in * nn);
  for (const LadderCase& c : cases) back_transform(c, with_columns(c));
  const int64_t most = std::max(noa, nob);
  const int noo = batch_size(V, D, F, most * most);
  if (Iproc == 0) std::printf("noo=%d\n", noo);
  disk_alloc(D, 8 * noo * nn);
  disk_alloc(F, 8 * noo * nn);
  for (const LadderCase& c : cases) contract(c, with_columns(c), V, D, F, noo);
  disk_free(F);
  disk_free(D);
  for (const LadderCase& c : cases) transform_forward(c, with_columns(c));
  arena_free(w);
  for (int k = 2; k >= 0; --k) disk_free(cases[k].A);
}

void YRnnnnc(const char* S, const char* T, const char* V, const char* C, const char* Y, const char* A, const char* D,
             const char* F, int nc, int no, int nv, int n) {
  const LadderCase c{nullptr, nullptr, T, C, C, A, nc, no, no, nv, nv, n, LadderPairs::kUpToDiagonal, false};
  LadderScratch s{};
  double* w = contracted_pairs(c, V, D, F, nullptr, &s);
  const int64_t N = n, nn = N * N, v = nv, m = v * v, Nv = N * v;
  double* y = arena_alloc<double>(std::max<int64_t>(Nv + m, 1));
  double* P = y + Nv;
  if (Iproc == 0 && Nv > 0)
    disk_read(Y, 8 * N * (nc + no), y, 8 * Nv);
  else
    std::fill(y, y + Nv, 0.0);
  // Y(mu, a) += sum_b (F C_v)(mu, b) P(a, b) + (F^T C_v)(mu, b) P(b, a),
  // P = 2S - S^T, doubled for j < i in place of the pair (i; j).
  for (int64_t i = Iproc, pos = 0; i < no && m > 0; i += Nproc, ++pos)
    for (int64_t j = 0; j <= i; ++j) {
      disk_read(A, 8 * matrix_at(c, pos, j) * nn, s.X, 8 * nn);
      disk_read(S, 8 * matrix_at(c, pos, j) * m, s.t, 8 * m);
      const double f = j < i ? 2.0 : 1.0;
      for (int64_t b = 0; b < v; ++b)
        for (int64_t a = 0; a < v; ++a) P[a + v * b] = f * (2.0 * s.t[a + v * b] - s.t[b + v * a]);
      mulmm(s.X, s.Ci, s.W, n, n, nv, 1.0, 0.0, 1, 1, 1);
      mulmm(s.W, P, y, n, nv, nv, 1.0, 1.0, 1, -1, 1);
      mulmm(s.X, s.Ci, s.W, n, n, nv, 1.0, 0.0, -1, 1, 1);
      mulmm(s.W, P, y, n, nv, nv, 1.0, 1.0, 1, 1, 1);
    }
  mpi_message(y, Nv, kMsgDouble, 0, '+');
  if (Iproc == 0 && Nv > 0) disk_write(Y, 8 * N * (nc + no), y, 8 * Nv);
  arena_free(y);
  arena_free(w);
  disk_free(A);
}

void TPnnnnc(const char* S, const char* T, const char* P, const char* C, const char* A, const char* D, int nc, int no,
             int nv, int n) {
  const int64_t N = n, nn = N * N, v = nv, m = v * v, pairs = int64_t{no} * (no + 1) / 2;
  int noo = 0;
  DK22I(D, P, &noo, 0);
  noo = static_cast<int>(std::min<int64_t>(std::max(noo, 1), std::max<int64_t>(pairs, 1)));
  if (Iproc == 0) disk_alloc(D, 8 * 2 * noo * nn);
  disk_alloc(A, 8 * local_slices(no) * no * 2 * nn);
  double* Cv = arena_alloc<double>(std::max<int64_t>(N * v + nn + 2 * m + N * v, 1));
  double* X = Cv + N * v;
  double* t = X + nn;
  double* u = t + m;
  double* W = u + m;
  virtual_columns(C, N, nc + no, nv, Cv);
  auto put = [&](const double* x, int64_t slot) {
    if (m > 0) {
      mulmm(Cv, x, W, n, nv, nv, 1.0, 0.0, 1, 1, 1);
      mulmm(W, Cv, X, n, nv, n, 1.0, 0.0, 1, -1, 1);
    } else {
      std::fill(X, X + nn, 0.0);
    }
    disk_write(A, 8 * slot * nn, X, 8 * nn);
  };
  // A1 = C_v t C_v^T, A2 = C_v (2S - S^T) C_v^T at (no pos + j) 2n^2.
  for (int64_t i = Iproc, pos = 0; i < no; i += Nproc, ++pos)
    for (int64_t j = 0; j <= i; ++j) {
      const int64_t at = no * pos + j;
      disk_read(T, 8 * at * m, t, 8 * m);
      put(t, 2 * at);
      disk_read(S, 8 * at * m, t, 8 * m);
      for (int64_t b = 0; b < v; ++b)
        for (int64_t a = 0; a < v; ++a) u[a + v * b] = 2.0 * t[a + v * b] - t[b + v * a];
      put(u, 2 * at + 1);
    }
  // Batches: pair q as matrices 2q (A1, doubled for j < i) and 2q + 1 (A2).
  int64_t bi = 0, bj = 0;
  while (bi < no) {
    int q = 0;
    for (; q < noo && bi < no; ++q) {
      const int owner = slice_owner(bi, Nproc);
      const int64_t at = no * slice_position(bi, Nproc) + bj;
      for (int k = 0; k < 2; ++k) {
        if (Iproc == owner) disk_read(A, 8 * (2 * at + k) * nn, X, 8 * nn);
        if (owner != 0) {
          if (Iproc == owner) mpi_message(X, nn, kMsgDouble, 0, 's');
          if (Iproc == 0) mpi_message(X, nn, kMsgDouble, owner, 'r');
        }
        if (Iproc == 0) {
          if (k == 0 && bj < bi)
            for (int64_t e = 0; e < nn; ++e) X[e] *= 2.0;
          disk_write(D, 8 * (2 * q + k) * nn, X, 8 * nn);
        }
      }
      if (++bj > bi) {
        ++bi;
        bj = 0;
      }
    }
    DK22I(D, P, nullptr, q);
  }
  arena_free(Cv);
  disk_free(A);
  if (Iproc == 0) disk_free(D);
}

}  // namespace qv
