// First quarter of the four-index transformation over the stored integrals.
//
// X(P, Q; R)[m, fR, fQ, fP] = sum_si (mu nu|la si) C_si,m, mu in P >= Q the
// shell of nu, la in R, is built for a batch of nb orbitals by adding every
// stored quartet (i j|k l) at its four places: ket pair (l, k) with the
// function of i or of j as la, bra pair (j, i) with that of k or of l. The
// coincidence factors of the stored values (1/2 for i = j, k = l and equal
// pairs) are made up by those repeated places and by counting a diagonal
// shell pair's square twice when the triangle is gathered, so the result is
// the plain integral. Work blocks hold the batch orbital fastest, then fR,
// fQ, fP; the block of (P, Q, R) starts at nb T[(P(P+1)/2 + Q) ns + R].
//
// The record stores quartets with the ket pair's code first: the low 16 bits
// of that word are shell i here, the high ones j; of the second, k and l.
// Each batch reads the whole local record once; the batch is as large as the
// arena allows, the master's choice for all. The triangles are summed onto
// the slice's owner, N reductions per orbital, on every process in order.
//
// Tests: tests/correlation/conventional/transformation_test.cpp (against
// the four-index integrals transformed directly).
#include "correlation/conventional/first_quarter.hpp"

#include <algorithm>

#include "correlation/conventional/record_shells.hpp"
#include "correlation/conventional/slices.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace br = block_record;

namespace {

int shell_of(const int32_t* starts, int ns, int f) {
  int R = 0;
  while (R + 1 < ns && starts[R + 1] <= f) ++R;
  return R;
}

}  // namespace

void nnnind(int64_t* T, int32_t* sizes, const int32_t* starts, int ns) {
  T[0] = 0;
  if (ns <= 0) return;
  for (int P = 0; P < ns; ++P) sizes[P] = starts[P + 1] - starts[P];
  int64_t at = 0;
  for (int P = 0; P < ns; ++P)
    for (int Q = 0; Q <= P; ++Q)
      for (int R = 0; R < ns; ++R) {
        const int64_t t = (packed_size(P) + Q) * ns + R;
        at += int64_t{sizes[P]} * sizes[Q] * sizes[R];
        T[t + 1] = at;
      }
}

void nnnmat(double* Z, double* X, const int32_t* starts, const int64_t* T, int la, int m, int ns, int nb,
            int direction) {
  const int R = shell_of(starts, ns, la);
  const int64_t fR = la - starts[R], sR = starts[R + 1] - starts[R];
  for (int P = 0; P < ns; ++P) {
    const int sP = starts[P + 1] - starts[P];
    for (int Q = 0; Q <= P; ++Q) {
      const int sQ = starts[Q + 1] - starts[Q];
      double* block = X + int64_t{nb} * T[(packed_size(P) + Q) * ns + R] + m;
      const bool diagonal = P == Q;
      for (int fP = 0; fP < sP; ++fP) {
        const int64_t mu = starts[P] + fP;
        const int top = diagonal ? fP + 1 : sQ;
        for (int fQ = 0; fQ < top; ++fQ) {
          const int64_t nu = starts[Q] + fQ;
          double& x = block[int64_t{nb} * (fR + sR * (fQ + int64_t{sQ} * fP))];
          if (direction == 0) {
            Z[packed_size(mu) + nu] = diagonal ? 2.0 * x : x;
          } else {
            x = Z[packed_size(mu) + nu];
            if (diagonal) block[int64_t{nb} * (fR + sR * (fP + int64_t{sQ} * fQ))] = x;
          }
        }
      }
    }
  }
}

void nomat(double* A, double* B, const int32_t* starts, int ns, int nb, int direction) {
  if (ns <= 0) return;
  const int64_t N = starts[ns];
  for (int P = 0; P < ns; ++P)
    for (int64_t mu = starts[P]; mu < starts[P + 1]; ++mu)
      for (int64_t m = 0; m < nb; ++m) {
        if (direction == 1)
          B[mu * nb + m] = A[mu + N * m];
        else
          A[mu + N * m] = B[mu * nb + m];
      }
}

void mVCo(const double* V, const double* Ci, const double* Cj, const double* Ck, const double* Cl, double* X1,
          double* X2, double* X3, double* X4, int si, int sj, int sk, int sl, int nb) {
  const int64_t b = nb;
  for (int fl = 0; fl < sl; ++fl)
    for (int fk = 0; fk < sk; ++fk)
      for (int fj = 0; fj < sj; ++fj)
        for (int fi = 0; fi < si; ++fi) {
          const double v = V[fi + int64_t{si} * (fj + int64_t{sj} * (fk + int64_t{sk} * fl))];
          double* x1 = X1 + b * (fi + int64_t{si} * (fk + int64_t{sk} * fl));
          double* x2 = X2 + b * (fj + int64_t{sj} * (fk + int64_t{sk} * fl));
          double* x3 = X3 + b * (fk + int64_t{sk} * (fi + int64_t{si} * fj));
          double* x4 = X4 + b * (fl + int64_t{sl} * (fi + int64_t{si} * fj));
          const double* ci = Ci + b * fi;
          const double* cj = Cj + b * fj;
          const double* ck = Ck + b * fk;
          const double* cl = Cl + b * fl;
          for (int64_t m = 0; m < b; ++m) {
            x1[m] += v * cj[m];
            x2[m] += v * ci[m];
            x3[m] += v * cl[m];
            x4[m] += v * ck[m];
          }
        }
}

void RnnnoI(const char* out, const char* integrals, const char* coefficients, int N, int first, int count) {
  const int64_t n = N, np = packed_size(n), block = n * np;
  const int64_t L = local_slices(count);
  disk_alloc(out, 8 * L * block);

  RecordShells shells = read_record_shells(integrals, N);
  const int ns = shells.ns;
  int64_t* T = arena_alloc<int64_t>(int64_t{ns} * packed_size(ns) + 1);
  int32_t* sizes = arena_alloc<int32_t>(ns);
  nnnind(T, sizes, shells.starts, ns);
  const int64_t g = T[int64_t{ns} * packed_size(ns)];

  // The largest batch the arena holds beside the reader of each pass.
  const int64_t R0 = std::max(n * count, np);
  int nb = batch_size(g, R0 + reader_doubles(shells.largest, ns), count);
  double* work = arena_alloc<double>(g * nb + R0);
  double* Cb = work + g * nb;  // coefficients, orbital fastest; then a triangle
  double* Z = Cb;
  // Rows of a slice are summed over the processes a message at a time, up to
  // 4096 doubles: on a small basis one row is a few hundred doubles and the
  // number of reductions, not their size, set the divided transform's time.
  const int rows = Nproc > 1 ? static_cast<int>(std::clamp<int64_t>(4096 / np, 1, N)) : 1;
  double* Zr = rows > 1 ? arena_alloc<double>(int64_t{rows} * np) : Z;

  for (int s = 0; s < count; s += nb) {
    const int b = std::min(nb, count - s);
    if (master) disk_read(coefficients, 8 * n * (first + s), work, 8 * n * b);
    mpi_message(work, n * b, kMsgDouble, 0, 'b');
    nomat(work, Cb, shells.starts, ns, b, 1);
    clear(work, g * b, 0.0);

    br::BlockReader r = br::block_reader_open(integrals, nullptr, 1);
    br::BlockEntry e;
    const double* v = nullptr;
    while (br::block_reader_next(r, e, &v)) {
      // Record order (bra i >= j, ket k >= l, ket fastest) is (l k|j i) here.
      const int i = e.l, j = e.k, k = e.j, l = e.i;
      const int64_t bb = b;
      mVCo(v, Cb + bb * shells.starts[i], Cb + bb * shells.starts[j], Cb + bb * shells.starts[k],
           Cb + bb * shells.starts[l], work + bb * T[(packed_size(l) + k) * ns + i],
           work + bb * T[(packed_size(l) + k) * ns + j], work + bb * T[(packed_size(j) + i) * ns + k],
           work + bb * T[(packed_size(j) + i) * ns + l], sizes[i], sizes[j], sizes[k], sizes[l], b);
    }
    br::block_reader_close(r);

    for (int m = 0; m < b; ++m) {
      const int64_t gm = s + m;
      const int p = slice_owner(gm, Nproc);
      const int64_t base = slice_position(gm, Nproc) * block;
      for (int la = 0; la < N; la += rows) {
        const int nr = std::min(rows, N - la);
        for (int r = 0; r < nr; ++r) nnnmat(Zr + r * np, work, shells.starts, T, la + r, m, ns, b, 0);
        mpi_message(Zr, nr * np, kMsgDouble, p, '+');
        if (Iproc == p) disk_write(out, 8 * (base + la * np), Zr, 8 * nr * np);
      }
    }
  }
  arena_free(shells.starts);  // and every block after it
}

}  // namespace qv
