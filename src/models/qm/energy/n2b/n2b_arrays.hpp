// Arrays of the hybrid-orbital drivers: per-block layouts over offsets, and
// the sums and broadcasts that keep every process's copy the same.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "models/qm/hybrid/orbital_groups.hpp"
#include "models/qm/sparse/sparse_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

// The master's values on every process.
inline void bcast_ints(int32_t* v, int64_t n) {
  if (n > 0) mpi_message(v, n, kMsgInt32, 0, 'b');
}

// The sum over the processes on every process; the last slot is padding.
inline void sum_all(std::vector<double>& v) {
  const int64_t n = static_cast<int64_t>(v.size()) - 1;
  if (n <= 0) return;
  mpi_message(v.data(), n, kMsgDouble, 0, '+');
  mpi_message(v.data(), n, kMsgDouble, 0, 'b');
}

// sum a b over every process's share, in order, the same on every process.
inline double summed_dot(const double* a, const double* b, int64_t n) {
  double s = dotseq(a, b, n);
  mpi_message(&s, 1, kMsgDouble, 0, '+');
  mpi_message(&s, 1, kMsgDouble, 0, 'b');
  return s;
}

// Blocks over offsets: kind 0 packed, 1 square, 2 vector; with an owner
// array only the blocks of this process get room (the others null).
inline void lay_out(std::vector<double>& data, std::vector<double*>& p, const int32_t* off, int n, int kind,
                    const int32_t* owner = nullptr) {
  auto size = [&](int i) -> int64_t {
    if (owner && owner[i] != Iproc) return 0;
    const int64_t m = off[i + 1] - off[i];
    return kind == 0 ? packed_size(m) : kind == 1 ? m * m : m;
  };
  int64_t len = 0;
  for (int i = 0; i < n; ++i) len += size(i);
  data.assign(len + 1, 0.0);
  p.assign(std::max(n, 1), nullptr);
  for (int64_t i = 0, at = 0; i < n; ++i) {
    if (!owner || owner[i] == Iproc) p[i] = data.data() + at;
    at += size(i);
  }
}

// " Nc = " and the histogram of the cluster sizes.
inline void cluster_histogram(const std::vector<int32_t>& coff, int Nc) {
  std::printf(" Nc = %d\n", Nc);
  mi_n_print(coff.data(), Nc, 4, 7);
}

// The clusters of a coupling table on the master (qm_nHaa), with their
// histogram and " nmax = "; head = {Nc (below 0: not formed), the largest
// cluster} on every process.
inline void form_clusters(int32_t head[2], std::vector<int32_t>& members, std::vector<int32_t>& coff,
                          const std::vector<int32_t>& table, const std::vector<int32_t>& order, int nb, int N) {
  head[0] = head[1] = 0;
  if (master) {
    head[0] = qm_nHaa(members.data(), coff.data(), table.data(), order.data(), nb, N);
    if (head[0] >= 0) {
      cluster_histogram(coff, head[0]);
      for (int k = 0; k < head[0]; ++k) head[1] = std::max(head[1], coff[k + 1] - coff[k]);
      std::printf(" nmax = %d\n", head[1]);
    }
    std::fflush(stdout);
  }
  mpi_message(head, 2, kMsgInt32, 0, 'b');
}

}  // namespace qv
