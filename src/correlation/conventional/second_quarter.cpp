// Second quarter of the transformation and the back-transformation.
//
// RnnooI turns each local (mu nu|la i) slice into (mu k|la i) = sum_nu
// (mu nu|la i) C_nu,k, one product per la with the triangle as a symmetric
// matrix, and into (mu nu|k i) = sum_la (mu nu|la i) C_la,k, one product of
// the slice as an N(N+1)/2 x N matrix; no reduction.
//
// PnnnoI is the transpose of the first quarter: the work area of a batch
// receives 2 X_m(mu nu, la) at every place of mu, nu, la (both places of a
// diagonal shell pair), and every stored quartet takes back the four
// contractions with the coefficients of its other function. The record is
// rewritten in place chunk by chunk: an entry that would run past the
// chunk's end makes the chunk be written up to its code word and the next
// be read from its first value (walk_quadruples).
//
// Tests: tests/correlation/conventional/transformation_test.cpp (against
// the four-index integrals transformed directly, and the contraction written
// out per value for the back-transformation).
#include "correlation/conventional/second_quarter.hpp"

#include <algorithm>
#include <cstdint>

#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/quadruple_stream.hpp"
#include "correlation/conventional/record_shells.hpp"
#include "correlation/conventional/slices.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace br = block_record;

namespace {

constexpr int64_t kBackChunkWords = 262144;

}  // namespace

void RnnooI(const char* nono, const char* nnoo, const char* in, const char* coefficients, int N, int first, int count) {
  const int64_t n = N, np = packed_size(n), k = count;
  double* slice = arena_alloc<double>(n * np + n * n * k + 2 * n * k);
  double* outb = slice + n * np;
  double* C = outb + n * n * k;
  double* S = C + n * k;
  if (master) disk_read(coefficients, 8 * n * first, C, 8 * n * k);
  mpi_message(C, n * k, kMsgDouble, 0, 'b');
  const int64_t L = local_slices(count);
  if (nono) disk_alloc(nono, 8 * L * n * n * k);
  if (nnoo) disk_alloc(nnoo, 8 * L * np * k);
  for (int64_t t = 0; t < L; ++t) {
    disk_read(in, 8 * t * n * np, slice, 8 * n * np);
    if (nono) {
      for (int64_t la = 0; la < n; ++la) {
        mulmm(slice + la * np, C, S, N, N, count, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
        for (int64_t q = 0; q < k; ++q) copy(outb + n * la + n * n * q, S + n * q, n);
      }
      disk_write(nono, 8 * t * n * n * k, outb, 8 * n * n * k);
    }
    if (nnoo) {
      mulmm(slice, C, outb, static_cast<int>(np), N, count, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
      disk_write(nnoo, 8 * t * np * k, outb, 8 * np * k);
    }
  }
  arena_free(slice);
}

void mPCo(double* V, const double* Ci, const double* Cj, const double* Ck, const double* Cl, const double* X1,
          const double* X2, const double* X3, const double* X4, int si, int sj, int sk, int sl, int nb) {
  const int64_t b = nb;
  for (int fl = 0; fl < sl; ++fl)
    for (int fk = 0; fk < sk; ++fk)
      for (int fj = 0; fj < sj; ++fj)
        for (int fi = 0; fi < si; ++fi) {
          const double* x1 = X1 + b * (fi + int64_t{si} * (fk + int64_t{sk} * fl));
          const double* x2 = X2 + b * (fj + int64_t{sj} * (fk + int64_t{sk} * fl));
          const double* x3 = X3 + b * (fk + int64_t{sk} * (fi + int64_t{si} * fj));
          const double* x4 = X4 + b * (fl + int64_t{sl} * (fi + int64_t{si} * fj));
          const double* ci = Ci + b * fi;
          const double* cj = Cj + b * fj;
          const double* ck = Ck + b * fk;
          const double* cl = Cl + b * fl;
          double sum = 0.0;
          for (int64_t m = 0; m < b; ++m) sum += x1[m] * cj[m] + x2[m] * ci[m] + x3[m] * cl[m] + x4[m] * ck[m];
          V[fi + int64_t{si} * (fj + int64_t{sj} * (fk + int64_t{sk} * fl))] += sum;
        }
}

void PnnnoI(const char* in, const char* integrals, const char* coefficients, int N, int first, int count) {
  const int64_t n = N, np = packed_size(n), block = n * np;
  RecordShells shells = read_record_shells(integrals, N);
  const int ns = shells.ns;
  const int64_t B = shells.largest;
  int64_t W = B < kBackChunkWords - 2 ? kBackChunkWords : B + 2;
  if (transform_chunk_words() > 0) W = std::max(transform_chunk_words(), B + 2);
  double* chunk = arena_alloc<double>(W);
  int64_t* T = arena_alloc<int64_t>(int64_t{ns} * packed_size(ns) + 1);
  int32_t* sizes = arena_alloc<int32_t>(ns);
  nnnind(T, sizes, shells.starts, ns);
  const int64_t g = T[int64_t{ns} * packed_size(ns)];

  const int nb = batch_size(g + n, n * count + std::max(n * count, np), count);
  double* work = arena_alloc<double>(g * nb + n * nb + std::max(n * nb, np));
  double* Cb = work + g * nb;
  double* Z = Cb + n * nb;

  for (int s = 0; s < count; s += nb) {
    const int b = std::min(nb, count - s);
    const int64_t bb = b;
    if (master) disk_read(coefficients, 8 * n * (first + s), Z, 8 * n * b);
    mpi_message(Z, n * b, kMsgDouble, 0, 'b');
    nomat(Z, Cb, shells.starts, ns, b, 1);
    for (int m = 0; m < b; ++m) {
      const int64_t gm = s + m;
      const int p = slice_owner(gm, Nproc);
      const int64_t base = slice_position(gm, Nproc) * block;
      for (int la = 0; la < N; ++la) {
        if (Iproc == p) disk_read(in, 8 * (base + la * np), Z, 8 * np);
        mpi_message(Z, np, kMsgDouble, p, 'b');
        scale(Z, np, 2.0);
        nnnmat(Z, work, shells.starts, T, la, m, ns, b, 1);
      }
    }

    walk_quadruples(integrals, shells, sizes, chunk, W, true, [&](double* v, int i, int j, int k, int l) {
      mPCo(v, Cb + bb * shells.starts[i], Cb + bb * shells.starts[j], Cb + bb * shells.starts[k],
           Cb + bb * shells.starts[l], work + bb * T[(packed_size(l) + k) * ns + i],
           work + bb * T[(packed_size(l) + k) * ns + j], work + bb * T[(packed_size(j) + i) * ns + k],
           work + bb * T[(packed_size(j) + i) * ns + l], sizes[i], sizes[j], sizes[k], sizes[l], b);
    });
  }
  arena_free(shells.starts);
}

}  // namespace qv
