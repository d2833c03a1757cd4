// Arithmetic of the distributed doubles vectors, slice by slice on the
// owners; only the factors travel (from the master) and the dot products
// (onto it).
//
// Tests: tests/correlation/sd/kernels_test.cpp (against dense sums).
#include "correlation/sd/records/vector_ops.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Every Nv x Nv block P of a slice replaced by 2P - P^T (flag 1) or P^T
// (flag -1).
void adapt(double* s, int No, int Nv, int flag = 1) {
  const int64_t B = int64_t{Nv} * Nv;
  // Works in place, block by block. For P_ab = 0.3 and P_ba = 0.1, flag 1 leaves 0.5 and -0.1,
  // flag -1 swaps the two.
  for (int64_t i = 0; i < No; ++i) tposm(s + B * i, s + B * i, Nv, flag == -1 ? 0.0 : 2.0, flag == -1 ? 1.0 : -1.0);
}

// Byte offset of slice s of vector k. With 2 processes and 5 slices, process 0 has L = 3 (slices
// 0, 2, 4), so slice 2 of vector 1 starts at 8 * (3 + 1) * S.
int64_t offset(int64_t k, int64_t L, int64_t s, int64_t S) { return 8 * (k * L + rsd_slice_slot(s)) * S; }

// Y(kY) = e Y(kY) + sum_k w_k X(kX + k) over the owned slices of S values;
// with adapt_x != 0 every Nv x Nv block of each X slice is first changed as
// adapt does.
void add_slices(const char* Y, const char* X, const double* w, int kY, int kX, int K, double e, int64_t S, int64_t L,
                int64_t slices, int adapt_x, int No, int Nv) {
  // Only the master's w is read; the other processes fill their copy from the broadcast.
  std::vector<double> weights(K > 0 ? K : 0);
  if (master)
    for (int k = 0; k < K; ++k) weights[k] = w[k];
  // Every process branches on e and the weights below, so both must arrive before the slice loop,
  // also on a process that owns no slice.
  mpi_message(&e, 1, kMsgDouble, 0, 'b');
  if (K > 0) mpi_message(weights.data(), K, kMsgDouble, 0, 'b');
  // One arena block serves both buffers, and freeing acc releases src too; the extra double keeps
  // the request nonzero when S is 0.
  double* acc = arena_alloc<double>(2 * S + 1);
  double* src = acc + S;
  for (int64_t s = 0; s < slices; ++s) {
    if (!rsd_owns(s) || S == 0) continue;
    if (e != 0.0) {
      disk_read(Y, offset(kY, L, s, S), acc, 8 * S);
      scale(acc, S, e);
    } else {
      // Y is not read here, so it may be a record that has been allocated but never written.
      clear(acc, S, 0.0);
    }
    for (int k = 0; k < K; ++k) {
      if (weights[k] == 0.0) continue;
      disk_read(X, offset(kX + k, L, s, S), src, 8 * S);
      // Only the buffer changes; the X record keeps its plain form.
      if (adapt_x != 0) adapt(src, No, Nv, adapt_x);
      add(acc, src, S, weights[k]);
    }
    // Written after all sources of this slice have been read, so Y may be one of the X vectors.
    disk_write(Y, offset(kY, L, s, S), acc, 8 * S);
  }
  arena_free(acc);
}

// out[k] = X(kx + k) . Y(ky) for k < n, summed over the processes (master);
// with adapt_y the blocks of the Y slices are first 2P - P^T.
void dot_slices(const char* X, const char* Y, double* out, int kx, int ky, int n, int64_t S, int64_t L, int64_t slices,
                bool adapt_y, int No, int Nv) {
  std::vector<double> sums(n, 0.0);
  double* ys = arena_alloc<double>(2 * S + 1);
  double* xs = ys + S;
  for (int64_t s = 0; s < slices; ++s) {
    if (!rsd_owns(s) || S == 0) continue;
    disk_read(Y, offset(ky, L, s, S), ys, 8 * S);
    // Adapted once per slice, before the loop over k, because the same Y serves all n products.
    if (adapt_y) adapt(ys, No, Nv);
    for (int k = 0; k < n; ++k) {
      disk_read(X, offset(kx + k, L, s, S), xs, 8 * S);
      sums[k] += dot(xs, ys, S);
    }
  }
  arena_free(ys);
  // Outside the ownership test: a process without slices still joins the sum and contributes
  // zeros.
  if (n > 0) mpi_message(sums.data(), n, kMsgDouble, 0, '+');
  if (master)
    for (int k = 0; k < n; ++k) out[k] = sums[k];
}

}  // namespace

void rsd_add_vvoo(const char* Y, const char* X, const double* w, int kY, int kX, int K, double e, int No, int Nv,
                  int flag) {
  add_slices(Y, X, w, kY, kX, K, e, int64_t{Nv} * Nv * No, rsd_local_slices(No), No, flag, No, Nv);
}

void rsd_dot_vvoo(const char* X, const char* Y, double* out, int kx, int ky, int K, int No, int Nv) {
  // The sign of K selects the form and its size the count: K = 3 gives three adapted products, K =
  // -3 three plain ones, K = 0 none.
  dot_slices(X, Y, out, kx, ky, K >= 0 ? K : -K, int64_t{Nv} * Nv * No, rsd_local_slices(No), No, K >= 0, No, Nv);
}

void rsd_evvoo(const char* X, const char* Y, const char* eo, const char* ev, int No, int Nv, double e, double c,
               int mode) {
  // The closed shell is the unrestricted form with one set of energies.
  usd_evvoo(X, Y, eo, eo, ev, ev, e, c, No, No, Nv, Nv, mode);
}

// Needs No <= NO and Nv <= NV. Slot s div Nproc does not depend on the number of slices, so one
// slot value addresses slice j in both records.
void rsd_subset_vvoo(const char* big, const char* small, int NO, int NV, int No, int Nv, int dir) {
  const int64_t SB = int64_t{NV} * NV * NO, S = int64_t{Nv} * Nv * No;
  if (S == 0) return;
  double* b = arena_alloc<double>(SB + S + 1);
  double* sm = b + SB;
  for (int64_t j = 0; j < No; ++j) {
    if (!rsd_owns(j)) continue;
    const int64_t slot = rsd_slice_slot(j);
    // Read for both directions: when small is written back, the whole slice of big is rewritten,
    // and the elements outside the inner block must keep their values.
    disk_read(big, 8 * slot * SB, b, 8 * SB);
    if (dir < 1) disk_read(small, 8 * slot * S, sm, 8 * S);
    for (int64_t i = 0; i < No; ++i)
      for (int64_t a = 0; a < Nv; ++a)
        for (int64_t c = 0; c < Nv; ++c) {
          // The same element sits at different strides: for NV = 4, Nv = 2 and c = a = i = 1 it is
          // 21 in big and 7 in small.
          double& full = b[c + NV * (a + NV * i)];
          double& part = sm[c + Nv * (a + Nv * i)];
          if (dir >= 1)
            part = full;
          else
            full = part;
        }
    if (dir >= 1)
      disk_write(small, 8 * slot * S, sm, 8 * S);
    else
      disk_write(big, 8 * slot * SB, b, 8 * SB);
  }
  arena_free(b);
}

void rsd_add_voo(const char* Y, const char* X, const double* w, int kY, int kX, int K, double e, int No, int Nv) {
  // Flag 0 is required, since a voo slice holds No vectors of Nv doubles and no square blocks to
  // transpose.
  add_slices(Y, X, w, kY, kX, K, e, int64_t{Nv} * No, rsd_local_slices(No), No, 0, No, Nv);
}

void rsd_zero_vvoo(const char* T, const char* mask, int No, int Nv) {
  // The mask is o * o counts followed by o * o lists of v entries each. For No = 2 and Nv = 3 that
  // is 16 integers, and the list of pair (1, 0) starts at 7.
  const int64_t o = No, v = Nv, n = o * o * (1 + v), B = v * v;
  if (n == 0 || B == 0) return;
  std::vector<int32_t> pairs(static_cast<size_t>(n), 0);
  if (master) disk_read(mask, 0, pairs.data(), 4 * n);
  mpi_message(pairs.data(), n, kMsgInt32, 0, 'b');
  // Checked whole on every process, so that all stop together.
  for (int64_t ij = 0; ij < o * o; ++ij) {
    const int32_t* list = pairs.data() + o * o + ij * v;
    bool bad = pairs[ij] < 0 || pairs[ij] > Nv;
    // Only the first n_ij entries of a list are checked, and only those are used below; the range
    // test keeps the writes to the flags within bounds.
    for (int32_t p = 0; !bad && p < pairs[ij]; ++p) bad = list[p] < 0 || list[p] >= Nv;
    if (bad)
      stopf("\n rsd_zero_vvoo('%s'): the domain of pair (%lld, %lld) is not a list of virtuals 0..%d\n", mask,
            static_cast<long long>(ij % o), static_cast<long long>(ij / o), Nv - 1);
  }
  std::vector<char> in(static_cast<size_t>(v));
  double* s = arena_alloc<double>(B * o);
  for (int64_t j = 0; j < o; ++j) {
    if (!rsd_owns(j)) continue;
    disk_read(T, 8 * rsd_slice_slot(j) * B * o, s, 8 * B * o);
    for (int64_t i = 0; i < o; ++i) {
      const int64_t ij = i + o * j;
      // The flags are reused from pair to pair and must be cleared, or the previous domain would
      // leak into this one.
      for (auto& f : in) f = 0;
      const int32_t* list = pairs.data() + o * o + ij * v;
      for (int32_t p = 0; p < pairs[ij]; ++p) in[list[p]] = 1;
      double* blk = s + B * i;
      // Both virtuals must be in the domain, so an empty domain clears the whole pair block.
      for (int64_t b = 0; b < v; ++b)
        for (int64_t a = 0; a < v; ++a)
          if (in[a] == 0 || in[b] == 0) blk[a + v * b] = 0.0;
    }
    disk_write(T, 8 * rsd_slice_slot(j) * B * o, s, 8 * B * o);
  }
  arena_free(s);
}

void rsd_n10_vvoo(const char* T, int k, int No, int Nv) {
  const int64_t S = int64_t{Nv} * Nv * No, L = rsd_local_slices(No);
  std::vector<int64_t> bins(10, 0);
  double* s = arena_alloc<double>(S + 1);
  for (int64_t j = 0; j < No; ++j) {
    if (!rsd_owns(j) || S == 0) continue;
    disk_read(T, offset(k, L, j, S), s, 8 * S);
    for (int64_t x = 0; x < S; ++x) {
      const double m = std::fabs(s[x]);
      // Bin i holds 10^-(i+1) < |x| <= 10^-i; zero and NaN go to the last.
      int bin = 9;
      if (m > 0.0) {
        // For m = 0.05, -log10 is about 1.3 and the bin is 1; m = 25 gives -2, clamped to 0; m =
        // 1e-12 gives 12, clamped to 9.
        const double d = std::floor(-std::log10(m));
        bin = d < 0.0 ? 0 : d > 9.0 ? 9 : static_cast<int>(d);
      }
      ++bins[bin];
    }
  }
  arena_free(s);
  mpi_message(bins.data(), 10, kMsgInt64, 0, '+');
  if (master) {
    for (int i = 0; i < 10; ++i) std::printf(" %11.9lf %10lld\n", std::pow(10.0, -i), static_cast<long long>(bins[i]));
    std::fflush(stdout);
  }
}

void usd_add_vvoo(const char* Y, const char* X, const double* w, int kY, int kX, int K, double e, int NoI, int NoJ,
                  int NvA, int NvB) {
  // The zero extents are unused because flag 0 skips adapt; the A and B ranges may therefore
  // differ.
  add_slices(Y, X, w, kY, kX, K, e, int64_t{NvA} * NvB * NoI, rsd_local_slices(NoJ), NoJ, 0, 0, 0);
}

void usd_evvoo(const char* X, const char* Y, const char* eoI, const char* eoJ, const char* evA, const char* evB,
               double e, double c, int NoI, int NoJ, int NvA, int NvB, int mode) {
  const int64_t oi = NoI, oj = NoJ, va = NvA, vb = NvB, S = va * vb * oi;
  // The four energy sets lie end to end in one vector, so a single broadcast delivers them all;
  // the pointers below mark where each begins.
  std::vector<double> eps(oi + oj + va + vb, 0.0);
  double* ei = eps.data();
  double* ej = ei + oi;
  double* ea = ej + oj;
  double* eb = ea + va;
  if (master) {
    if (oi > 0) disk_read(eoI, 0, ei, 8 * oi);
    if (oj > 0) disk_read(eoJ, 0, ej, 8 * oj);
    if (va > 0) disk_read(evA, 0, ea, 8 * va);
    if (vb > 0) disk_read(evB, 0, eb, 8 * vb);
  }
  mpi_message(eps.data(), static_cast<int64_t>(eps.size()), kMsgDouble, 0, 'b');
  mpi_message(&e, 1, kMsgDouble, 0, 'b');
  mpi_message(&c, 1, kMsgDouble, 0, 'b');
  double* xs = arena_alloc<double>(2 * S + 1);
  double* ys = xs + S;
  for (int64_t j = 0; j < oj; ++j) {
    if (!rsd_owns(j) || S == 0) continue;
    disk_read(Y, 8 * rsd_slice_slot(j) * S, ys, 8 * S);
    if (e != 0.0) {
      disk_read(X, 8 * rsd_slice_slot(j) * S, xs, 8 * S);
      scale(xs, S, e);
    } else {
      clear(xs, S, 0.0);
    }
    for (int64_t i = 0; i < oi; ++i)
      for (int64_t b = 0; b < vb; ++b)
        for (int64_t a = 0; a < va; ++a) {
          const int64_t x = a + va * (b + vb * i);
          const double d = ea[a] + eb[b] - ei[i] - ej[j];
          // With ea = 0.5, eb = 0.7, ei = -0.6 and ej = -0.4, d is 2.2; y = 0.44 and c = -1 add
          // -0.2 for mode -1 and -0.968 for mode 0.
          xs[x] += mode < 0 ? c * ys[x] / d : c * d * ys[x];
        }
    disk_write(X, 8 * rsd_slice_slot(j) * S, xs, 8 * S);
  }
  arena_free(xs);
}

void usd_dot_vvoo(const char* X, const char* Y, double* out, int kx, int ky, int K, int NoI, int NoJ, int NvA,
                  int NvB) {
  // Unlike rsd_dot_vvoo, a negative K gives no products at all.
  dot_slices(X, Y, out, kx, ky, K > 0 ? K : 0, int64_t{NvA} * NvB * NoI, rsd_local_slices(NoJ), NoJ, 0, 0, 0);
}

// X and R must be different records, because blocks of R are written while later blocks of X are
// still unread.
void usd_tpos(const char* R, const char* X, int Ni, int Nj, int Na, int Nb, double d0, double d1) {
  const int64_t B = int64_t{Na} * Nb;
  if (Ni <= 0 || Nj <= 0 || B == 0) return;
  double* in = arena_alloc<double>(2 * B);
  double* out = in + B;
  for (int64_t i = 0; i < Ni; ++i)
    for (int64_t j = 0; j < Nj; ++j) {
      // All processes walk the pairs in the same order, which matches each send to its receive.
      // With 2 processes, block i = 1, j = 2 goes from process 0 to process 1.
      const int u = rsd_slice_owner(j), t = rsd_slice_owner(i);
      if (Iproc == u) {
        disk_read(X, 8 * (rsd_slice_slot(j) * Ni + i) * B, in, 8 * B);
        if (t != u) mpi_message(in, B, kMsgDouble, t, 's');
      }
      if (Iproc != t) continue;
      if (t != u) mpi_message(in, B, kMsgDouble, u, 'r');
      // In R the slice is i and the block within it j, so the roles of the offset used for X are
      // exchanged.
      const int64_t at = 8 * (rsd_slice_slot(i) * Nj + j) * B;
      if (d0 != 0.0) {
        disk_read(R, at, out, 8 * B);
        scale(out, B, d0);
      } else {
        clear(out, B, 0.0);
      }
      for (int64_t b = 0; b < Nb; ++b)
        for (int64_t a = 0; a < Na; ++a) out[b + Nb * a] += d1 * in[a + Na * b];
      disk_write(R, at, out, 8 * B);
    }
  arena_free(in);
}

}  // namespace qv
