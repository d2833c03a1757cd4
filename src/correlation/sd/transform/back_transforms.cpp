// Back-transformation and contraction kernels of the restricted density
// back-transformation. Each back kernel is the adjoint of a forward slice
// kernel under the plain scalar product of the slices (ordered pairs for a
// packed pair); each contraction is the derivative of <P, forward(X)> with
// respect to the orbital coefficients of the transformed index. All
// arithmetic is mulmm; a middle index that mulmm cannot step over is
// gathered into one N x count scratch block.
//
// Tests: tests/correlation/sd/back_transform_test.cpp (each back kernel
// against its forward kernel by the adjoint identity, each contraction
// against the forward kernel with a random direction in place of the
// orbitals, on random slices; 1, 2, 3 and 5 processes).
#include "correlation/sd/transform/back_transforms.hpp"

#include <cstdint>

#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Reads and broadcasts the orbital columns, then for every owned slice reads
// `in` (and `out` when acc), lets `apply` fill out_size doubles, writes them.
template <class Apply>
void back_slices(const char* in, const char* out, const char* orbitals, int N, int first, int count, int slices,
                 int64_t in_size, int64_t out_size, int64_t scratch, bool acc, Apply apply) {
  // A count of zero or less gives nc = 0, so no orbitals are read. The slice loop still runs, and
  // with acc unset it writes zeroed output slices, so an empty orbital range still defines the
  // output record.
  const int64_t nc = int64_t{N} * (count > 0 ? count : 0);
  // One arena block holds the orbitals, both slices and the scratch, so freeing C releases them
  // all. The extra element keeps the request above zero when every part is empty.
  double* C = arena_alloc<double>(nc + in_size + out_size + scratch + 1);
  double* x = C + nc;
  double* y = x + in_size;
  double* t = y + out_size;
  if (master && nc > 0) disk_read(orbitals, 8 * int64_t{N} * first, C, 8 * nc);
  // Every process has to reach this broadcast, even with nc = 0, because only the master has read
  // the columns. It therefore stands before the ownership test.
  mpi_message(C, nc, kMsgDouble, 0, 'b');
  for (int64_t s = 0; s < slices && out_size > 0; ++s) {
    if (!rsd_owns(s)) continue;
    const int64_t slot = rsd_slice_slot(s);
    if (in_size > 0) disk_read(in, 8 * slot * in_size, x, 8 * in_size);
    // The kernels passed as `apply` call mulmm with a factor of 1.0 on the output and so add to y.
    // It must hold either the stored slice or zeros before they run.
    if (acc)
      disk_read(out, 8 * slot * out_size, y, 8 * out_size);
    else
      clear(y, out_size, 0.0);
    apply(C, x, y, t);
    disk_write(out, 8 * slot * out_size, y, 8 * out_size);
  }
  arena_free(C);
}

// Block N x count of W at column first from the master (zeros elsewhere),
// the owned slices' terms added by `term` (which may rewrite its copy of
// the density slice), summed onto the master, written.
template <class Term>
void contract_slices(const char* X, const char* P, const char* W, int N, int first, int count, int slices,
                     int64_t x_size, int64_t p_size, int64_t scratch, Term term) {
  const int64_t blk = int64_t{N} * (count > 0 ? count : 0);
  // Depends only on N and count, so when the processes are called with the same arguments they all
  // leave together and none is left waiting in the sum below. W stays untouched.
  if (blk == 0) return;
  double* w = arena_alloc<double>(2 * blk + x_size + p_size + scratch);
  double* old = w + blk;
  double* x = old + blk;
  double* p = x + x_size;
  double* t = p + p_size;
  // A process that owns no slice still joins the sum, and its block must then contribute exact
  // zeros.
  clear(w, blk, 0.0);
  for (int64_t s = 0; s < slices; ++s) {
    if (!rsd_owns(s)) continue;
    const int64_t slot = rsd_slice_slot(s);
    if (x_size > 0) disk_read(X, 8 * slot * x_size, x, 8 * x_size);
    // The density slice is read afresh for every s, which is what lets a term scale p in place
    // without touching the record or the next slice.
    if (p_size > 0) disk_read(P, 8 * slot * p_size, p, 8 * p_size);
    term(w, x, p, t);
  }
  mpi_message(w, blk, kMsgDouble, 0, '+');
  if (master) {
    // W accumulates over successive contractions: the stored columns are read, the summed block is
    // added and they are written back. The record must therefore hold valid numbers in columns
    // first to first+count-1 beforehand.
    disk_read(W, 8 * int64_t{N} * first, old, 8 * blk);
    add(old, w, blk, 1.0);
    disk_write(W, 8 * int64_t{N} * first, old, 8 * blk);
  }
  arena_free(w);
}

// dst (N x count) = src[q + ld x].
void gather(double* dst, const double* src, int64_t N, int64_t count, int64_t ld) {
  // Packs columns that lie ld apart in src into adjacent columns of N. For a slice [p, k, x] with
  // N = 3 and two values of k, ld is 6. With src moved to k = 1 (offset 3), column x = 2 starts at
  // offset 3 + 12 = 15.
  for (int64_t x = 0; x < count; ++x)
    for (int64_t q = 0; q < N; ++q) dst[q + N * x] = src[q + ld * x];
}

// out (packed) += 1/2 (G C^T + C G^T), G and C N x count.
void add_symmetrised(double* out, const double* G, const double* C, int N, int count) {
  // Neither product is symmetric alone, and packed storage keeps one element per pair, so both
  // halves are needed. With one column G = (1, 3) and C = (2, 5), element (1, 0) gains 1/2 (3*2 +
  // 5*1) = 5.5. Both calls add to out, so the caller must have initialised it.
  mulmm(G, C, out, N, count, N, 0.5, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
  mulmm(C, G, out, N, count, N, 0.5, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
}

}  // namespace

// Replaces only the columns from first on; the rest of `out` keeps its content, and a count of
// zero or less changes nothing. F and D are read from the start of their records, so `first`
// shifts the output alone.
void rsd_FnjDji(const char* out, const char* F, const char* D, int N, int first, int count, double factor) {
  if (!master || count <= 0) return;
  const int64_t nc = int64_t{N} * count, cc = int64_t{count} * count;
  double* f = arena_alloc<double>(2 * nc + cc);
  double* d = f + nc;
  double* o = d + cc;
  disk_read(F, 0, f, 8 * nc);
  disk_read(D, 0, d, 8 * cc);
  mulmm(f, d, o, N, count, count, factor, 0.0, kStoreFull, kStoreFull, kStoreFull);
  disk_write(out, 8 * int64_t{N} * first, o, 8 * nc);
  arena_free(f);
}

// With keep zero and an empty range the result is still written, as a zero triangle. A
// nonsymmetric M is averaged: for factor 2, M01 = 3 and M10 = 1, the stored element is 0.5*2*(3 +
// 1) = 4.
void rsd_CniDijCnj(const char* out, const char* orbitals, const char* D, int N, int first1, int first2,
                   double factor, int keep, int count1, int count2) {
  if (!master) return;
  const int64_t n = N, np = packed_size(n), c1 = int64_t{N} * count1, c2 = int64_t{N} * count2;
  // C1 D is N x count2: a transition's Dvo has count1 < count2.
  double* A = arena_alloc<double>(np + c1 + c2 + int64_t{count1} * count2 + c2 + 1);
  double* C1 = A + np;
  double* C2 = C1 + c1;
  double* d = C2 + c2;
  double* CD = d + int64_t{count1} * count2;
  if (keep != 0)
    disk_read(out, 0, A, 8 * np);
  else
    clear(A, np, 0.0);
  if (count1 > 0 && count2 > 0) {
    disk_read(orbitals, 8 * n * first1, C1, 8 * c1);
    disk_read(orbitals, 8 * n * first2, C2, 8 * c2);
    disk_read(D, 0, d, 8 * int64_t{count1} * count2);
    mulmm(C1, d, CD, N, count1, count2, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    // factor/2 (M + M^T), M = (C1 D) C2^T
    mulmm(CD, C2, A, N, count2, N, 0.5 * factor, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
    // Adds the transpose part, M^T = C2 (C1 D)^T, reusing CD rather than forming a second half
    // product.
    mulmm(C2, CD, A, N, count2, N, 0.5 * factor, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
  }
  disk_write(out, 0, A, 8 * np);
  arena_free(A);
}

// The orbital index is the fastest one, so y and z fuse into a single column index and one product
// handles the slice. With count = 3, m1 = 4 and m2 = 5, a 3 x 20 matrix becomes N x 20. The
// product m1*m2 must fit an int.
void rsd_CmiPijkl(const char* P, const char* G, const char* orbitals, int N, int first, int count, int m1, int m2,
                  int slices, int acc) {
  const int64_t n = N, rest = int64_t{m1} * m2;
  back_slices(P, G, orbitals, N, first, count, slices, count * rest, n * rest, 0, acc != 0,
              [&](const double* C, const double* x, double* y, double*) {
                mulmm(C, x, y, N, count, static_cast<int>(rest), 1.0, 1.0, kStoreFull, kStoreFull, kStoreFull);
              });
}

void rsd_CmjPnijk(const char* G4, const char* G3, const char* orbitals, int N, int first, int m1, int count,
                  int slices, int acc) {
  const int64_t n = N, np = packed_size(n);
  back_slices(G4, G3, orbitals, N, first, count, slices, n * m1 * count, np * m1, n * count, acc != 0,
              [&](const double* C, const double* x, double* y, double* t) {
                for (int64_t k = 0; k < m1; ++k) {
                  // In G4[p, k, x] the index k lies between the two matrix indices, so for fixed k
                  // the columns are n*m1 apart and must be gathered before the product.
                  gather(t, x + k * n, n, count, n * m1);
                  add_symmetrised(y + k * np, t, C, N, count);
                }
              });
}

// Here x directly follows p, so each k already is a contiguous N x count matrix and no scratch is
// requested.
void rsd_CmiPnijk(const char* G4, const char* G3, const char* orbitals, int N, int first, int count, int m1,
                  int slices, int acc) {
  const int64_t n = N, np = packed_size(n);
  back_slices(G4, G3, orbitals, N, first, count, slices, n * count * m1, np * m1, 0, acc != 0,
              [&](const double* C, const double* x, double* y, double*) {
                for (int64_t k = 0; k < m1; ++k) add_symmetrised(y + k * np, x + k * n * count, C, N, count);
              });
}

// The output pair [p, r] is ordered and stored in full, so a single product suffices and nothing
// is symmetrised.
void rsd_CmiPnjik(const char* G4, const char* G3, const char* orbitals, int N, int first, int count, int m1,
                  int slices, int acc) {
  const int64_t n = N;
  back_slices(G4, G3, orbitals, N, first, count, slices, n * count * m1, n * n * m1, 0, acc != 0,
              [&](const double* C, const double* x, double* y, double*) {
                for (int64_t k = 0; k < m1; ++k)
                  mulmm(x + k * n * count, C, y + k * n * n, N, count, N, 1.0, 1.0, kStoreFull, kStoreTransposed,
                        kStoreFull);
              });
}

// The packed pair is carried along unchanged as the row index, so the whole slice is one product
// with np = N(N+1)/2 rows. That row count must fit an int.
void rsd_CmiPnnij(const char* G3, const char* G2, const char* orbitals, int N, int first, int count, int slices,
                  int acc) {
  const int64_t n = N, np = packed_size(n);
  back_slices(G3, G2, orbitals, N, first, count, slices, np * count, np * n, 0, acc != 0,
              [&](const double* C, const double* x, double* y, double*) {
                mulmm(x, C, y, static_cast<int>(np), count, N, 1.0, 1.0, kStoreFull, kStoreTransposed, kStoreFull);
              });
}

void rsd_CmiPninj(const char* G3, const char* G2, const char* orbitals, int N, int first, int count, int slices,
                  int acc) {
  const int64_t n = N, np = packed_size(n);
  back_slices(G3, G2, orbitals, N, first, count, slices, n * n * count, np * n, n * count, acc != 0,
              [&](const double* C, const double* x, double* y, double* t) {
                for (int64_t r = 0; r < n; ++r) {
                  // G3 is [p, r, x], so for fixed r the consecutive x columns are n*n apart. The
                  // packed result for this r goes to column r of the output slice.
                  gather(t, x + r * n, n, count, n * n);
                  add_symmetrised(y + r * np, t, C, N, count);
                }
              });
}

// Fusing y and z turns the sum into one product X P^T, with the N x rest slice of X on the left
// and the count x rest density on the right.
void rsd_RmjklPijkl(const char* P, const char* X, const char* W, int N, int first, int count, int m1, int m2,
                    int slices) {
  const int64_t n = N, rest = int64_t{m1} * m2;
  contract_slices(X, P, W, N, first, count, slices, n * rest, count * rest, 0,
                  [&](double* w, const double* x, double* p, double*) {
                    mulmm(x, p, w, N, static_cast<int>(rest), count, 1.0, 1.0, kStoreFull, kStoreTransposed,
                          kStoreFull);
                  });
}

void rsd_RnmikPnijk(const char* G, const char* X, const char* W, int N, int first, int m1, int count, int slices) {
  const int64_t n = N, np = packed_size(n);
  contract_slices(X, G, W, N, first, count, slices, np * m1, n * m1 * count, n * count,
                  [&](double* w, const double* x, double* g, double* t) {
                    for (int64_t k = 0; k < m1; ++k) {
                      gather(t, g + k * n, n, count, n * m1);
                      // X enters as a symmetric matrix in packed form, so the product runs over
                      // every q for each p, and off-diagonal pairs count in both orders without an
                      // explicit weight.
                      mulmm(x + k * np, t, w, N, N, count, 1.0, 1.0, kStorePacked, kStoreFull, kStoreFull);
                    }
                  });
}

void rsd_RnmjkPnijk(const char* G, const char* X, const char* W, int N, int first, int count, int m1, int slices) {
  const int64_t n = N, np = packed_size(n);
  contract_slices(X, G, W, N, first, count, slices, np * m1, n * count * m1, 0,
                  [&](double* w, const double* x, double* g, double*) {
                    for (int64_t k = 0; k < m1; ++k)
                      mulmm(x + k * np, g + k * n * count, w, N, N, count, 1.0, 1.0, kStorePacked, kStoreFull,
                            kStoreFull);
                  });
}

// The free index p is the second one of X[r, p, k], so X is transposed to sum over r. Swapping the
// two would change the result, as this slice is stored in full and need not be symmetric.
void rsd_RnjmkPnijk(const char* G, const char* X, const char* W, int N, int first, int count, int m1, int slices) {
  const int64_t n = N;
  contract_slices(X, G, W, N, first, count, slices, n * n * m1, n * count * m1, 0,
                  [&](double* w, const double* x, double* g, double*) {
                    for (int64_t k = 0; k < m1; ++k)
                      mulmm(x + k * n * n, g + k * n * count, w, N, N, count, 1.0, 1.0, kStoreTransposed,
                            kStoreFull, kStoreFull);
                  });
}

void rsd_RnnmjPnnij(const char* G, const char* X, const char* W, int N, int first, int count, int slices) {
  const int64_t n = N, np = packed_size(n);
  contract_slices(X, G, W, N, first, count, slices, np * n, np * count, 0,
                  [&](double* w, const double* x, double* g, double*) {
                    // The ordered pairs: twice the stored ones with the diagonal halved.
                    for (int64_t c = 0; c < count; ++c)
                      for (int64_t p = 0; p < n; ++p) g[np * c + packed_index(p, p)] *= 0.5;
                    // The factor 2 completes the weights: for N = 2 the stored pairs (0,0), (1,0),
                    // (1,1) get 2*0.5, 2*1 and 2*0.5, that is 1, 2 and 1, covering the four
                    // ordered pairs. The free index is r, the column index of X, hence its
                    // transpose.
                    mulmm(x, g, w, N, static_cast<int>(np), count, 2.0, 1.0, kStoreTransposed, kStoreFull,
                          kStoreFull);
                  });
}

void rsd_RnmnjPnnij(const char* G, const char* X, const char* W, int N, int first, int count, int slices) {
  const int64_t n = N, np = packed_size(n);
  contract_slices(X, G, W, N, first, count, slices, np * n, n * n * count, n * count,
                  [&](double* w, const double* x, double* g, double* t) {
                    for (int64_t r = 0; r < n; ++r) {
                      gather(t, g + r * n, n, count, n * n);
                      mulmm(x + r * np, t, w, N, N, count, 1.0, 1.0, kStorePacked, kStoreFull, kStoreFull);
                    }
                  });
}

// The summed index y is the second of X but the first of P[y, x, z], so P needs no transpose. As x
// separates y from z there, the two cannot be fused and each z takes its own product. The sign is
// part of the kernel.
void rsd_RmiklPijkl(const char* P, const char* X, const char* W, int N, int first, int m1, int count, int m2,
                    int slices) {
  const int64_t n = N, xz = n * m1, pz = int64_t{m1} * count;
  contract_slices(X, P, W, N, first, count, slices, xz * m2, pz * m2, 0,
                  [&](double* w, const double* x, double* p, double*) {
                    for (int64_t z = 0; z < m2; ++z)
                      mulmm(x + z * xz, p + z * pz, w, N, m1, count, -1.0, 1.0, kStoreFull, kStoreFull, kStoreFull);
                  });
}

// Accumulation is fixed to true, so G must hold initialised slices before the call; this kernel
// cannot start a new record. P is transposed to bring x next to the orbitals, again one z at a
// time, with n*m1 output elements per z.
void rsd_CmjPijkl(const char* P, const char* G, const char* orbitals, int N, int first, int m1, int count, int m2,
                  int slices) {
  const int64_t n = N, gz = n * m1, pz = int64_t{m1} * count;
  back_slices(P, G, orbitals, N, first, count, slices, pz * m2, gz * m2, 0, true,
              [&](const double* C, const double* x, double* y, double*) {
                for (int64_t z = 0; z < m2; ++z)
                  mulmm(C, x + z * pz, y + z * gz, N, count, m1, -1.0, 1.0, kStoreFull, kStoreTransposed,
                        kStoreFull);
              });
}

}  // namespace qv
