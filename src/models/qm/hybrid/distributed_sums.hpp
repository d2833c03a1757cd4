// Sums over the process group for the distributed hybrid-orbital routines:
// a vector or a block store summed onto process 0 and, where every process
// needs the whole, broadcast from it. Blocks that lie behind one another go
// in one message, others through a copy. Collective.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv::hybrid {

inline void sum0(double* v, int64_t n) {
  if (n > 0) mpi_message(v, n, kMsgDouble, 0, '+');
}

inline void bcast(double* v, int64_t n) {
  if (n > 0) mpi_message(v, n, kMsgDouble, 0, 'b');
}

inline void sum_all(double* v, int64_t n) {
  sum0(v, n);
  bcast(v, n);
}

// The blocks of a store, block i of size(i) doubles.
template <class Size>
void sum_blocks(double* const* B, int n, Size size, bool broadcast = true) {
  if (Nproc == 1 || n < 1) return;
  bool contiguous = true;
  int64_t total = size(0);
  for (int i = 1; i < n; ++i) contiguous &= B[i] == B[i - 1] + size(i - 1), total += size(i);
  if (contiguous) {
    sum0(B[0], total);
    if (broadcast) bcast(B[0], total);
    return;
  }
  std::vector<double> w(total + 1);
  int64_t at = 0;
  for (int i = 0; i < n; ++i) std::copy_n(B[i], size(i), w.data() + at), at += size(i);
  sum0(w.data(), total);
  if (broadcast) bcast(w.data(), total);
  at = 0;
  for (int i = 0; i < n; ++i) std::copy_n(w.data() + at, size(i), B[i]), at += size(i);
}

// Square blocks over offsets (n_i x n_i) and packed ones.
inline void sum_square(double* const* B, const int32_t* off, int n, bool broadcast = true) {
  sum_blocks(
      B, n, [off](int i) { return int64_t{off[i + 1] - off[i]} * (off[i + 1] - off[i]); }, broadcast);
}

inline void sum_packed(double* const* B, const int32_t* off, int n, bool broadcast = true) {
  sum_blocks(
      B, n, [off](int i) { return int64_t{off[i + 1] - off[i]} * (off[i + 1] - off[i] + 1) / 2; }, broadcast);
}

}  // namespace qv::hybrid
