// What the contraction kernels share: their two timers, the batch size of
// the memory-blocked kernels, whole-slice reads and writes of sliced
// records, and the copies of strided pair blocks in and out of a slice.
//
// Conventions of every kernel: operands and results are records; a tensor
// X_pqrs is stored p fastest and, with three or four indices, cut into
// slices over its last index (correlation/sd/records/slice_record.hpp);
// one- and two-index tensors are whole records on the master. Kernels are
// collective: every process makes the same calls, broadcasts and reductions
// in the same order, whatever slices it owns. Factor forms: F0 R += S; F1
// R += c S; F2 R = e R + c S (e = 0 does not read R); F2s e = 0 gives R = c S,
// else R += c S; W R = c S without reading R.
#pragma once
#include <algorithm>
#include <cstdint>

#include "runtime/arena.hpp"

namespace qv::sd {

// This process owns slice s (slice_record.hpp; here for the templates).
bool owns_slice(int64_t s);

// The group timer of a cost class ("vvvvoo terms" ...) and the kernel's own
// timer, started on construction (group first) and stopped in reverse.
class KernelTimers {
 public:
  KernelTimers(const char* group, const char* own);
  ~KernelTimers();
  KernelTimers(const KernelTimers&) = delete;
  KernelTimers& operator=(const KernelTimers&) = delete;

 private:
  const char* group_;
  const char* own_;
};

inline constexpr char kVvvvoo[] = "vvvvoo terms";
inline constexpr char kVvvooo[] = "vvvooo terms";
inline constexpr char kVvoooo[] = "vvoooo terms";
inline constexpr char kVvvoo[] = "vvvoo  terms";
inline constexpr char kVvooo[] = "vvooo  terms";
inline constexpr char kVoooo[] = "voooo  terms";
inline constexpr char kVvoo[] = "vvoo   terms";

// Slices per batch of the memory-blocked kernels: (free doubles - fixed) /
// slot, at most `slices`, at least 1 (also for a slot of 0 doubles). The
// master's figure is broadcast so that every process runs the same batches.
int64_t batch_slices(int64_t slot, int64_t fixed, int64_t slices);

// Slice s (S doubles) of vector 0 of a sliced record, on its owner.
void read_slice(const char* name, int64_t s, int64_t S, double* buffer, int64_t count = -1);
void write_slice(const char* name, int64_t s, int64_t S, const double* buffer, int64_t count = -1);

// B (rows x cols) = the elements of T at base + r + row_stride q + col_stride c
// (in) or back (out); alpha scales what is added in add_block.
void get_block(const double* T, double* B, int64_t rows, int64_t cols, int64_t row_stride, int64_t col_stride);
void put_block(double* T, const double* B, int64_t rows, int64_t cols, int64_t row_stride, int64_t col_stride);

// Every n x n block of a stack of count blocks replaced by 2P - P^T.
void two_minus_transpose(double* X, int64_t n, int64_t count);

// A slice of count pair blocks X_ac(i), n x n, in the order a, i, c: out[a + n i
// + n count c] = X[a + n c + n^2 i] (the ring kernels' n count x n left
// operand over every i at once).
void slice_to_aic(const double* X, double* out, int64_t n, int64_t count);
// Back: R_ab(i) += P[a + n i + n count b], or R_ba(i) with transpose.
void add_from_aib(double* R, const double* P, int64_t n, int64_t count, bool transpose);

// Sum of a buffer onto the owner of slice s (one reduction, every process).
void reduce_to_owner(double* buffer, int64_t count, int64_t s);

// The owner's start of result slice j (S doubles) in Rj: e = 0 zeroes it
// without reading, else it is read and scaled by e; other processes zero it.
void start_result_slice(const char* R, int64_t j, int64_t S, double e, double* Rj);
// Slice j of Y (S doubles) read by its owner and broadcast to all.
void broadcast_slice(const char* Y, int64_t j, int64_t S, double* Yj);

// Reduction to the owner of each result slice j in turn (the result sliced
// over j): start the slice (start_result_slice), let every process add its
// share (body(j)), sum onto the owner, who writes it.
template <class Body>
void for_result_slices(const char* R, int64_t S, int64_t Nj, double e, double* Rj, Body body) {
  for (int64_t j = 0; j < Nj; ++j) {
    start_result_slice(R, j, S, e, Rj);
    body(j);
    reduce_to_owner(Rj, S, j);
    if (owns_slice(j)) write_slice(R, j, S, Rj);
  }
}

// The ring kernels' pass: their X slices held in memory, each read once, by
// batches of as many slots as fit; load(k, slot) fills the slot of an owned
// slice k (slot doubles each, the batch's in ascending k). Per batch one pass
// over the result slices (e for the first, 1 after); body(j, k0, k1, slots)
// adds the products of the batch's slices k0 <= k < k1.
template <class Load, class Body>
void for_ring_batches(const char* R, int64_t S, int64_t Nk, double e, double* Rj, int64_t slot, Load load, Body body) {
  const int64_t h = batch_slices(slot, 1, Nk);
  double* slots = arena_alloc<double>(h * slot + 1);
  for (int64_t k0 = 0; k0 < Nk; k0 += h) {
    const int64_t k1 = std::min(Nk, k0 + h);
    int64_t n = 0;
    for (int64_t k = k0; k < k1; ++k)
      if (owns_slice(k)) load(k, slots + slot * n++);
    for_result_slices(R, S, Nk, k0 == 0 ? e : 1.0, Rj, [&](int64_t j) { body(j, k0, k1, slots); });
  }
  arena_free(slots);
}

}  // namespace qv::sd
