// Random block sets for the sparse-matrix tests: a partition of uneven
// atom blocks, a pattern per process (every process builds the same global
// pattern from the same seed and keeps the entries a rule gives it), the
// matrix laid out in the arena and the dense matrix it stands for, built
// here element by element (the reference the library is checked against).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "models/qm/sparse/sparse_layout.hpp"

namespace qv::test {

struct Entry {
  int i, k;
};

struct BlockSet {
  std::vector<int32_t> off;    // atom offsets, n + 1
  std::vector<Entry> entries;  // global pattern, row by row, ascending columns
  int n() const { return static_cast<int>(off.size()) - 1; }
  int N() const { return off.back(); }
};

// Blocks of 1 to 5 functions; the diagonal entry of row skip_diagonal is left
// out; lower_only: entries k <= i only (a symmetric matrix stored by half).
inline BlockSet random_set(unsigned seed, int n, double density, bool lower_only, int skip_diagonal = -1) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> size(1, 5);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  BlockSet s;
  s.off.assign(1, 0);
  for (int i = 0; i < n; ++i) s.off.push_back(s.off.back() + size(gen));
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) {
      if (lower_only && k > i) continue;
      const bool keep = k == i ? i != skip_diagonal : u(gen) < density;
      if (keep) s.entries.push_back({i, k});
    }
  return s;
}

// The matrix of the entries e with keep(e) on this process.
inline SparseBlockMatrix* lay_out(const BlockSet& s, const std::function<bool(const Entry&)>& keep,
                                  const int32_t* row_offsets, int pair) {
  const int n = s.n();
  SparseBlockMatrix* M = mi_ma0(n);
  std::vector<int32_t> rs(n + 1, 0), cl;
  for (const Entry& e : s.entries)
    if (keep(e)) {
      ++rs[e.i + 1];
      cl.push_back(e.k);
    }
  for (int i = 0; i < n; ++i) rs[i + 1] += rs[i];
  std::memcpy(M->row_start, rs.data(), sizeof(int32_t) * rs.size());
  M = mi_ma1(M, n);
  if (!cl.empty()) std::memcpy(M->col_list, cl.data(), sizeof(int32_t) * cl.size());
  return mi_ma(M, s.off.data(), row_offsets, n, pair);
}

// A dense N x N table of values (row-major, element (a, b) at a N + b).
inline std::vector<double> random_values(unsigned seed, int N) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> V(static_cast<size_t>(N) * N);
  for (double& x : V) x = u(gen);
  return V;
}

// Block (i, k) of M from V: element (r, c) = V(off[i] + r, off[k] + c).
inline void fill(SparseBlockMatrix* M, const BlockSet& s, const std::vector<double>& V) {
  const int N = s.N();
  for (int i = 0; i < s.n(); ++i)
    for (int j = M->row_start[i]; j < M->row_start[i + 1]; ++j) {
      const int k = M->col_list[j], C = s.off[k + 1] - s.off[k];
      for (int r = 0; r < s.off[i + 1] - s.off[i]; ++r)
        for (int c = 0; c < C; ++c) M->table[j][r * C + c] = V[(s.off[i] + r) * N + s.off[k] + c];
    }
}

// V kept on the global pattern, zero elsewhere (row-major).
inline std::vector<double> on_pattern(const BlockSet& s, const std::vector<double>& V) {
  const int N = s.N();
  std::vector<double> D(V.size(), 0.0);
  for (const Entry& e : s.entries)
    for (int a = s.off[e.i]; a < s.off[e.i + 1]; ++a)
      for (int b = s.off[e.k]; b < s.off[e.k + 1]; ++b) D[a * N + b] = V[a * N + b];
  return D;
}

}  // namespace qv::test
