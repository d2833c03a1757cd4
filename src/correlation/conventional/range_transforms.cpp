// The orbital-range chain (range_transforms.hpp): one dense product per
// inner orbital j of each local slice, so the work is balanced by the
// round-robin slices; the supermatrix lives on the master alone and goes to
// and from the owners one slice at a time, in slice order.
#include "correlation/conventional/range_transforms.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "correlation/conventional/slices.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// The range orbitals (N x nr) from the master, on every process.
void range_orbitals(const char* C, double* Cr, int64_t N, int first, int nr) {
  // The offset skips the columns of N values before first, so columns first to first + nr - 1 are
  // read. Every process must make this call, even one without slices, because of the broadcast.
  if (master) disk_read(C, 8 * N * first, Cr, 8 * N * nr);
  mpi_message(Cr, N * nr, kMsgDouble, 0, 'b');
}

// Asks for at least one element, so a process without slices or an empty range still gets a block
// that can be freed.
double* block(int64_t n) { return arena_alloc<double>(std::max<int64_t>(n, 1)); }

}  // namespace

// Each local slice holds r packed symmetric N x N matrices, one per j. Multiplying by Cr turns the
// second index into a range orbital, which ends the symmetry, so Y is stored in full.
void RnoooI(const char* out, const char* nnoo, const char* C, int N, int first, int nr) {
  const int64_t n = N, r = nr, P = packed_size(n), L = local_slices(nr);
  double* X = block(r * P + n * r + n * r * r);
  double* Cr = X + r * P;
  double* Y = Cr + n * r;
  range_orbitals(C, Cr, n, first, nr);
  disk_alloc(out, 8 * L * n * r * r);
  for (int64_t t = 0; t < L; ++t) {
    disk_read(nnoo, 8 * t * r * P, X, 8 * r * P);
    for (int64_t j = 0; j < r; ++j)
      mulmm(X + P * j, Cr, Y + n * r * j, N, N, nr, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    disk_write(out, 8 * t * n * r * r, Y, 8 * n * r * r);
  }
  arena_free(X);
}

// Transforms the remaining basis index of RnoooI's output with Cr^T. Both indices of the pair are
// then range orbitals and the block is symmetric again, so a packed triangle of c values suffices.
void RooooI(const char* out, const char* nooo, const char* C, int N, int first, int nr) {
  const int64_t n = N, r = nr, c = packed_size(r), L = local_slices(nr);
  double* Z = block(r * c + n * r * (r + 1));
  double* Cr = Z + r * c;
  double* Y = Cr + n * r;
  range_orbitals(C, Cr, n, first, nr);
  disk_alloc(out, 8 * L * r * c);
  for (int64_t t = 0; t < L; ++t) {
    disk_read(nooo, 8 * t * n * r * r, Y, 8 * n * r * r);
    for (int64_t j = 0; j < r; ++j)
      mulmm(Cr, Y + n * r * j, Z + c * j, nr, N, nr, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    disk_write(out, 8 * t * r * c, Z, 8 * r * c);
  }
  arena_free(Z);
}

void RooooI1(const char* super, const char* oooo, int nr) {
  const int64_t r = nr, c = packed_size(r), cc = packed_size(c);
  double* S = master ? block(cc) : nullptr;
  double* B = block(r * c);
  for (int64_t i = 0; i < r; ++i) {
    // The owner sends before the non-master processes skip the rest of the loop body. Process 0
    // has its own slices in B already and exchanges no message for them.
    const int owner = slice_owner(i, Nproc);
    if (Iproc == owner) disk_read(oooo, 8 * slice_position(i, Nproc) * r * c, B, 8 * r * c);
    if (owner != 0) {
      if (Iproc == owner) mpi_message(B, r * c, kMsgDouble, 0, 's');
      if (master) mpi_message(B, r * c, kMsgDouble, owner, 'r');
    }
    if (!master) continue;
    // Row R = (ij) takes (pk|j i) for (pk) <= R: every element once, from the larger orbital of R.
    for (int64_t j = 0; j <= i; ++j) {
      // Row R starts at packed_size(R) and has R + 1 elements. For i = 2, j = 1, R is 4 and 5
      // values go to S[10] to S[14]; the next row, R = 5, starts at 15.
      const int64_t R = packed_index(i, j);
      std::copy(B + c * j, B + c * j + R + 1, S + packed_size(R));
    }
  }
  arena_free(B);
  if (master) {
    disk_write(super, 0, S, 8 * cc);
    arena_free(S);
  }
}

void PooooI1(const char* super, const char* out, int slot, int nr) {
  const int64_t r = nr, c = packed_size(r), cc = packed_size(c);
  double* S = master ? block(cc) : nullptr;
  // slot counts whole packed supermatrices of cc values within the record.
  if (master) disk_read(super, 8 * slot * cc, S, 8 * cc);
  disk_alloc(out, 8 * local_slices(nr) * r * c);
  double* B = block(r * c);
  for (int64_t j = 0; j < r; ++j) {
    const int owner = slice_owner(j, Nproc);
    if (master)
      for (int64_t i = 0; i < r; ++i) {
        // Undoes the triangular packing: i runs over the full range, so a pair with i != j is
        // written to two slices. For r = 3 the pair (2, 1) appears in slice 1 as i = 2 and in
        // slice 2 as i = 1. Q likewise runs on both sides of R.
        const int64_t R = packed_index(i, j);
        for (int64_t Q = 0; Q < c; ++Q) B[Q + c * i] = S[packed_index(R, Q)];
      }
    if (owner != 0) {
      if (master) mpi_message(B, r * c, kMsgDouble, owner, 's');
      if (Iproc == owner) mpi_message(B, r * c, kMsgDouble, 0, 'r');
    }
    if (Iproc == owner) disk_write(out, 8 * slice_position(j, Nproc) * r * c, B, 8 * r * c);
  }
  arena_free(B);
  if (S != nullptr) arena_free(S);
}

// The reverse of RooooI's step: the packed symmetric density block of each j is expanded on its
// first index to the basis, giving full N x nr blocks.
void PooooI(const char* density, const char* out, const char* C, int N, int first, int nr) {
  const int64_t n = N, r = nr, c = packed_size(r), L = local_slices(nr);
  double* V = block(n * r * (r + 1) + r * c);
  double* Cr = V + n * r * r;
  double* G = Cr + n * r;
  range_orbitals(C, Cr, n, first, nr);
  disk_alloc(out, 8 * L * n * r * r);
  for (int64_t t = 0; t < L; ++t) {
    disk_read(density, 8 * t * r * c, G, 8 * r * c);
    for (int64_t j = 0; j < r; ++j)
      mulmm(Cr, G + c * j, V + n * r * j, N, nr, nr, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
    disk_write(out, 8 * t * n * r * r, V, 8 * n * r * r);
  }
  arena_free(V);
}

// With the output of PooooI as nooo, the product is Cr D_j Cr^T with D_j symmetric, so storing the
// N x N result as a triangle loses nothing.
void PnoooI(const char* nooo, const char* out, const char* C, int N, int first, int nr) {
  const int64_t n = N, r = nr, P = packed_size(n), L = local_slices(nr);
  double* V = block(n * r * r + r * P + n * r);
  double* W = V + n * r * r;
  double* Cr = W + r * P;
  range_orbitals(C, Cr, n, first, nr);
  disk_alloc(out, 8 * L * r * P);
  for (int64_t t = 0; t < L; ++t) {
    disk_read(nooo, 8 * t * n * r * r, V, 8 * n * r * r);
    for (int64_t j = 0; j < r; ++j)
      mulmm(V + n * r * j, Cr, W + P * j, N, nr, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
    disk_write(out, 8 * t * r * P, W, 8 * r * P);
  }
  arena_free(V);
}

void PnnooI(const char* nnoo, const char* out, const char* C, int N, int first, int nr) {
  const int64_t n = N, r = nr, P = packed_size(n), L = local_slices(nr);
  double* U = block(n * P + r * P + n * r);
  double* X = U + n * P;
  double* Cr = X + r * P;
  range_orbitals(C, Cr, n, first, nr);
  disk_alloc(out, 8 * L * n * P);
  for (int64_t t = 0; t < L; ++t) {
    disk_read(nnoo, 8 * t * r * P, X, 8 * r * P);
    // The whole slice is one P x nr matrix with j as its column, so a single product expands j to
    // the basis. P is passed as int, which limits N to 65535: there P is 2147450880, while 65536
    // would exceed the int range.
    mulmm(X, Cr, U, static_cast<int>(P), nr, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
    disk_write(out, 8 * t * n * P, U, 8 * n * P);
  }
  arena_free(U);
}

void FnnooI(const char* out, const char* nnoo, const char* nono, const char* gamma, int N, int nr) {
  const int64_t n = N, r = nr, c = packed_size(r), P = packed_size(n), L = local_slices(nr);
  double* g = block(c + n * n * r + n * n + P);
  double* M = g + c;
  double* K = M + n * n * r;
  double* J = K + n * n;
  if (master) disk_read(gamma, 0, g, 8 * c);
  mpi_message(g, c, kMsgDouble, 0, 'b');
  // K and J are adjacent, so one fill clears both.
  std::fill(K, K + n * n + P, 0.0);
  for (int64_t t = 0; t < L; ++t) {
    const int64_t l = Iproc + int64_t{Nproc} * t;
    disk_read(nnoo, 8 * t * r * P, M, 8 * r * P);
    for (int64_t j = 0; j < r; ++j) {
      // l and j both run over the full range, so an off-diagonal density element enters twice, as
      // (l, j) and (j, l), without an extra factor: (2, 0) and (0, 2) both read g[3].
      const double w = g[packed_index(l, j)];
      for (int64_t e = 0; e < P; ++e) J[e] += w * M[e + P * j];
    }
    // M is reused for the exchange integrals, full n x n blocks; it was sized for these, the
    // larger of the two.
    disk_read(nono, 8 * t * n * n * r, M, 8 * n * n * r);
    for (int64_t j = 0; j < r; ++j) {
      const double w = -0.5 * g[packed_index(l, j)];
      for (int64_t e = 0; e < n * n; ++e) K[e] += w * M[e + n * n * j];
    }
  }
  mpi_message(J, P, kMsgDouble, 0, '+');
  mpi_message(K, n * n, kMsgDouble, 0, '+');
  if (master) {
    // J keeps one triangle, so K is folded in as the mean of its two halves. With K(1, 0) = -0.2
    // and K(0, 1) = -0.4, J[1] gains -0.3.
    for (int64_t mu = 0; mu < n; ++mu)
      for (int64_t nu = 0; nu <= mu; ++nu) J[packed_size(mu) + nu] += 0.5 * (K[mu + n * nu] + K[nu + n * mu]);
    disk_write(out, 0, J, 8 * P);
  }
  arena_free(g);
}

// Contracts integrals and density over three range indices. Both records must be sliced alike, as
// slice t of one is paired with slice t of the other; beta = 1 accumulates over j and t.
void GnoooI(const char* out, const char* nooo, const char* density, int N, int first, int nr) {
  const int64_t n = N, r = nr, c = packed_size(r), L = local_slices(nr);
  double* G = block(n * r * (r + 1) + r * c);
  double* Y = G + n * r;
  double* D = Y + n * r * r;
  std::fill(G, G + n * r, 0.0);
  for (int64_t t = 0; t < L; ++t) {
    disk_read(nooo, 8 * t * n * r * r, Y, 8 * n * r * r);
    disk_read(density, 8 * t * r * c, D, 8 * r * c);
    for (int64_t j = 0; j < r; ++j)
      mulmm(Y + n * r * j, D + c * j, G, N, nr, nr, 1.0, 1.0, kStoreFull, kStorePacked, kStoreFull);
  }
  mpi_message(G, n * r, kMsgDouble, 0, '+');
  // Writes columns first to first + nr - 1 of out and leaves the others as they are, so separate
  // ranges can fill one record.
  if (master) disk_write(out, 8 * n * first, G, 8 * n * r);
  arena_free(G);
}

void dumpNNoo(const double* values, int i0, int n, int m) {
  for (int t = 0; t < m; ++t)
    for (int s = 0; s < n; ++s)
      for (int r = 0; r < n; ++r) {
        // The printed third index does not exceed the fourth. For t > i0 both pairs are swapped
        // together, which names the same element: r = 0, s = 2, t = 3, i0 = 1 prints as 2 0 1 3.
        // For t = i0 the first pair is put in ascending order instead.
        const double x = values[r + int64_t{n} * s + int64_t{n} * n * t];
        if (t < i0)
          std::printf(" %2d %2d %2d %2d %12.8lf\n", r, s, t, i0, x);
        else if (t == i0)
          std::printf(" %2d %2d %2d %2d %12.8lf\n", std::min(r, s), std::max(r, s), t, i0, x);
        else
          std::printf(" %2d %2d %2d %2d %12.8lf\n", s, r, i0, t, x);
      }
}

}  // namespace qv
