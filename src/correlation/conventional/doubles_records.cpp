// Vector operations on sliced doubles records: creation, scaled sums, dot
// products, pair-exchange symmetry and a diagnostic print. Each routine
// streams one slice at a time through the arena, so memory stays at two or
// three slices however many occupied orbitals there are; each process
// touches only its own slices. Scalars used by every process (alpha, beta,
// often formed on the master alone) are broadcast first; dot products are
// summed onto the master, one sum per result in the order of the results.
// Slice offsets are 64-bit: a process's part of a record may pass 2^31
// doubles. Tests: tests/correlation/conventional/doubles_records_test.cpp
// (dense references) and doubles_mpi_test.cpp (1-3 processes).
#include "correlation/conventional/doubles_records.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "correlation/conventional/slices.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Collective: every process has to reach both calls, in this order. The callers pass pointers to
// their own by-value parameters, so the master's values replace whatever the other processes were
// given.
void broadcast_scalars(double* alpha, double* beta) {
  mpi_message(alpha, 1, kMsgDouble, 0, 'b');
  mpi_message(beta, 1, kMsgDouble, 0, 'b');
}

// An existing record keeps its size and contents. A new one has room for one vector only, so a set
// of several vectors must be allocated beforehand.
void create_missing(const char* name, int64_t slice, int64_t nout) {
  if (!disk_inquire(name)) disk_alloc(name, 8 * slice * local_slices(nout));
}

// X[kx] <- alpha X[kx] + beta Y'[ky] over the local slices of nout outer
// orbitals; tilde_nv > 0 replaces each nv x nv sub-matrix M of Y by 2M - M^T.
void combine(const char* X, const char* Y, int64_t slice, int64_t nout, int kx, int ky, double alpha, double beta,
             int tilde_nv, double* x, double* y) {
  // Vector kx starts kx * L slices into the local part, so its offset depends on the process. With
  // nout = 5 and two processes, process 1 visits g = 1, 3 at pos = 0, 1.
  const int64_t L = local_slices(nout);
  for (int64_t g = Iproc, pos = 0; g < nout; g += Nproc, ++pos) {
    const int64_t ox = (kx * L + pos) * slice, oy = (ky * L + pos) * slice;
    // With alpha zero X is never read, so a newly allocated record may be the target, and old
    // values (a NaN, say) cannot leak into the result.
    if (alpha != 0.0) {
      disk_read(X, 8 * ox, x, 8 * slice);
      for (int64_t t = 0; t < slice; ++t) x[t] *= alpha;
    } else {
      std::fill(x, x + slice, 0.0);
    }
    if (beta != 0.0) {
      disk_read(Y, 8 * oy, y, 8 * slice);
      if (tilde_nv > 0) {
        const int64_t nv = tilde_nv, m = nv * nv;
        // Needs slice to be a multiple of m. The sum goes into x while y stays intact, so both
        // M(a,b) and M(b,a) are still the old values: the pair 3 and 1 gives 5 and -1, times beta.
        for (int64_t s = 0; s < slice; s += m)
          for (int64_t b = 0; b < nv; ++b)
            for (int64_t a = 0; a < nv; ++a)
              x[s + a + nv * b] += beta * (2.0 * y[s + a + nv * b] - y[s + b + nv * a]);
      } else {
        for (int64_t t = 0; t < slice; ++t) x[t] += beta * y[t];
      }
    }
    // Written only after both reads, so X and Y may name the same vector of the same record.
    disk_write(X, 8 * ox, x, 8 * slice);
  }
}

// Local part of sum X[kx] Y[ky] over nout outer orbitals.
double dot(const char* X, const char* Y, int64_t slice, int64_t nout, int kx, int ky, double* x, double* y) {
  const int64_t L = local_slices(nout);
  double s = 0.0;
  for (int64_t g = Iproc, pos = 0; g < nout; g += Nproc, ++pos) {
    disk_read(X, 8 * (kx * L + pos) * slice, x, 8 * slice);
    disk_read(Y, 8 * (ky * L + pos) * slice, y, 8 * slice);
    for (int64_t t = 0; t < slice; ++t) s += x[t] * y[t];
  }
  // A process that owns no slice returns zero but still has to join the reduction that follows.
  return s;
}

// Sums a local part onto the master and stores it there.
void reduce_to(double part, double* out) {
  // Every process must call this, even with a null out, because the sum is collective. Only the
  // master's out is changed.
  mpi_message(&part, 1, kMsgDouble, 0, '+');
  if (Iproc == 0 && out) *out = part;
}

}  // namespace

void setvvooc(const char* name, int no, int nv, int K) {
  const int64_t S = int64_t{nv} * nv * no;
  disk_alloc(name, 8 * int64_t{K} * S * local_slices(no));
}

// X must already exist, since nothing is created here, unlike in the unrestricted versions. A
// nonzero tilde adds beta (2Y - Y^T), transposed in the two virtual indices, instead of beta Y.
void addvvooc(const char* X, const char* Y, int kx, int ky, int no, int nv, double alpha, double beta, int tilde) {
  broadcast_scalars(&alpha, &beta);
  const int64_t m = int64_t{nv} * nv, S = m * no;
  double* x = arena_alloc<double>(std::max<int64_t>(m + 2 * S, 1));
  double* y = x + S;
  combine(X, Y, S, no, kx, ky, alpha, beta, tilde ? nv : 0, x, y);
  arena_free(x);
}

// q is the plain dot product; p is a quarter of the product of the parts antisymmetrised in a and
// b. Elements x = 3, 1 and y = 2, 0 at ab, ba give (-2)(-2) twice, so p = 2, and q = 6. Diagonal
// elements a = b add nothing to p.
void mulvvooc(const char* X, const char* Y, double* p, double* q, int kx, int ky, int no, int nv) {
  const int64_t m = int64_t{nv} * nv, S = m * no, L = local_slices(no);
  double* x = arena_alloc<double>(std::max<int64_t>(2 * S + 2 * m, 1));
  double* y = x + S;
  double sp = 0.0, sq = 0.0;
  for (int64_t g = Iproc, pos = 0; g < no; g += Nproc, ++pos) {
    disk_read(X, 8 * (kx * L + pos) * S, x, 8 * S);
    disk_read(Y, 8 * (ky * L + pos) * S, y, 8 * S);
    for (int64_t s = 0; s < S; s += m)
      for (int64_t b = 0; b < nv; ++b)
        for (int64_t a = 0; a < nv; ++a) {
          const int64_t ab = s + a + nv * b, ba = s + b + nv * a;
          sp += (x[ba] - x[ab]) * (y[ba] - y[ab]);
          sq += x[ab] * y[ab];
        }
  }
  reduce_to(0.25 * sp, p);
  reduce_to(sq, q);
  arena_free(x);
}

// Imposes X(a, b, i; j) = X(b, a, j; i) by overwriting the blocks with j < i from those of slice
// i. Blocks with i = j stay as they are, and only the first vector of a record is treated.
void symvvooc(const char* X, int no, int nv) {
  const int64_t m = int64_t{nv} * nv;
  double* w = arena_alloc<double>(2 * m > 0 ? 2 * m : 1);
  double* t = w + m;
  // All processes walk the pairs in the same order, which keeps each send matched with its
  // receive.
  for (int64_t i = 1; i < no; ++i)
    for (int64_t j = 0; j < i; ++j) {
      // For no = 4 on two processes, i = 3 and j = 0: process 1 reads its block 1 * 4 + 0 = 4, and
      // process 0 writes its block 0 * 4 + 3 = 3.
      const int oi = slice_owner(i, Nproc), oj = slice_owner(j, Nproc);
      if (Iproc == oi) {
        disk_read(X, 8 * (slice_position(i, Nproc) * no + j) * m, w, 8 * m);
        if (oj != oi) mpi_message(w, m, kMsgDouble, oj, 's');
      }
      if (Iproc == oj) {
        if (oj != oi) mpi_message(w, m, kMsgDouble, oi, 'r');
        // If one process owns both slices, w still holds the block just read and no message is
        // needed. The transpose needs the second buffer t, as w is read in a different order.
        for (int64_t b = 0; b < nv; ++b)
          for (int64_t a = 0; a < nv; ++a) t[a + nv * b] = w[b + nv * a];
        disk_write(X, 8 * (slice_position(j, Nproc) * no + i) * m, t, 8 * m);
      }
    }
  arena_free(w);
}

void addvvoou(const char* Xss, const char* Xos, const char* Yss, const char* Yos, int no_o, int no_s, double alpha,
              double beta, int nv_o, int nv_s) {
  broadcast_scalars(&alpha, &beta);
  const int64_t Sss = int64_t{nv_s} * nv_s * no_s, Sos = int64_t{nv_o} * nv_s * no_o;
  const int64_t big = std::max<int64_t>(std::max(nv_s, nv_o), 1);
  // Large enough for a slice of either record, because it takes the larger virtual and the larger
  // occupied count.
  const int64_t half = big * big * std::max(std::max(no_s, no_o), 1);
  double* x = arena_alloc<double>(2 * half);
  create_missing(Xss, Sss, no_s);
  combine(Xss, Yss, Sss, no_s, 0, 0, alpha, beta, 0, x, x + half);
  create_missing(Xos, Sos, no_s);
  combine(Xos, Yos, Sos, no_s, 0, 0, alpha, beta, 0, x, x + half);
  arena_free(x);
}

// The mixed record is sliced over the nob orbitals, with the noa orbitals inside each slice.
// Starting each product with a 64-bit factor keeps large sizes from overflowing int.
void setvvoouI(const char* Xpp, const char* Xqq, const char* Xpq, int noa, int nob, int nva, int nvb, int K) {
  disk_alloc(Xpp, 8 * int64_t{K} * nva * nva * noa * local_slices(noa));
  disk_alloc(Xqq, 8 * int64_t{K} * nvb * nvb * nob * local_slices(nob));
  disk_alloc(Xpq, 8 * int64_t{K} * nva * nvb * noa * local_slices(nob));
}

void addvvoouI(const char* Xpp, const char* Xqq, const char* Xpq, const char* Ypp, const char* Yqq, const char* Ypq,
               double alpha, double beta, int noa, int nob, int nva, int nvb, int kx, int ky) {
  broadcast_scalars(&alpha, &beta);
  const int64_t Spp = int64_t{nva} * nva * noa, Sqq = int64_t{nvb} * nvb * nob, Spq = int64_t{nva} * nvb * noa;
  const int64_t half = std::max({Spp, Sqq, Spq, int64_t{1}});
  double* x = arena_alloc<double>(2 * half);
  // Creation must precede combine, which writes into X. kx above zero needs records from setvvoouI
  // with K > kx.
  create_missing(Xpp, Spp, noa);
  combine(Xpp, Ypp, Spp, noa, kx, ky, alpha, beta, 0, x, x + half);
  create_missing(Xqq, Sqq, nob);
  combine(Xqq, Yqq, Sqq, nob, kx, ky, alpha, beta, 0, x, x + half);
  create_missing(Xpq, Spq, nob);
  combine(Xpq, Ypq, Spq, nob, kx, ky, alpha, beta, 0, x, x + half);
  arena_free(x);
}

// Both records are sliced over the no_s orbitals. The mixed sum is weighted by one half here, but
// by one in mulvvoouI.
void mulvvoou(const char* Xss, const char* Xos, const char* Yss, const char* Yos, double* p, double* q, int no_o,
              int no_s, int nv_o, int nv_s) {
  const int64_t Sss = int64_t{nv_s} * nv_s * no_s, Sos = int64_t{nv_o} * nv_s * no_o;
  const int64_t half = std::max({Sss, Sos, int64_t{1}});
  double* x = arena_alloc<double>(2 * half);
  const double sp = dot(Xss, Yss, Sss, no_s, 0, 0, x, x + half);
  const double sq = dot(Xos, Yos, Sos, no_s, 0, 0, x, x + half);
  // The same-spin sum runs over both orders of each virtual pair and of each occupied pair, so a
  // product of antisymmetric vectors appears four times; the quarter counts it once.
  reduce_to(0.25 * sp, p);
  reduce_to(0.5 * sq, q);
  arena_free(x);
}

void mulvvoouI(const char* Xpp, const char* Xqq, const char* Xpq, const char* Ypp, const char* Yqq, const char* Ypq,
               double* paa, double* pbb, double* pab, int noa, int nob, int nva, int nvb, int kx, int ky) {
  const int64_t Spp = int64_t{nva} * nva * noa, Sqq = int64_t{nvb} * nvb * nob, Spq = int64_t{nva} * nvb * noa;
  const int64_t half = std::max({Spp, Sqq, Spq, int64_t{1}});
  double* x = arena_alloc<double>(2 * half);
  // The three reductions are collective and have to keep this order on every process.
  reduce_to(0.25 * dot(Xpp, Ypp, Spp, noa, kx, ky, x, x + half), paa);
  reduce_to(0.25 * dot(Xqq, Yqq, Sqq, nob, kx, ky, x, x + half), pbb);
  reduce_to(dot(Xpq, Ypq, Spq, nob, kx, ky, x, x + half), pab);
  arena_free(x);
}

// Prints only the calling process's slices, one column per inner and outer orbital pair. Unlike
// the other routines it loads the whole local part at once, and rows and columns must each fit an
// int.
void dumpRvvooI(const char* name, int a, int b, int c, int e) {
  const int64_t L = local_slices(b), rows = int64_t{c} * e, cols = a * L;
  double* x = arena_alloc<double>(std::max<int64_t>(rows * cols, 1));
  if (rows * cols > 0) disk_read(name, 0, x, 8 * rows * cols);
  std::printf("%s:\n", name);
  prmat(x, static_cast<int>(rows), static_cast<int>(cols), 8);
  arena_free(x);
}

}  // namespace qv
