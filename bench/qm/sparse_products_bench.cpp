// Cost per atom of the distributed sparse product of the QM model's
// density-matrix SCF, on one process: C = B A of two symmetric matrices
// stored by half (word 0) over a chain of atoms (alternately 4 and 1
// functions, 1.45 bohr apart), pairs within 6 bohr, domains of 8
// consecutive atoms; the result by half over the product pattern, then
// filtered as the SCF does (mi_kmz / mi_amz, threshold 1e-7). Linear cost
// shows as a flat "per_atom" (seconds per atom) over the sizes.
//
//   bench_qm_sparse_products
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "runtime/arena.hpp"

namespace {

struct Chain {
  std::vector<int32_t> off, rs, cols, domain, owner;
  int n = 0, nd = 0;
};

Chain chain(int n) {
  Chain c;
  c.n = n;
  c.off.assign(1, 0);
  for (int a = 0; a < n; ++a) c.off.push_back(c.off.back() + (a % 2 ? 1 : 4));
  c.rs.assign(1, 0);
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k <= i; ++k)
      if (1.45 * (i - k) <= 6.0) c.cols.push_back(k);
    c.rs.push_back(static_cast<int32_t>(c.cols.size()));
  }
  c.nd = (n + 7) / 8;
  for (int a = 0; a < n; ++a) c.domain.push_back(a / 8);
  c.owner.assign(c.nd, 0);
  return c;
}

qv::SparseBlockMatrix* matrix(const Chain& c, double phase) {
  qv::SparseBlockMatrix* M = qv::mi_ma0(c.n);
  std::memcpy(M->row_start, c.rs.data(), sizeof(int32_t) * c.rs.size());
  M = qv::mi_ma1(M, c.n);
  std::memcpy(M->col_list, c.cols.data(), sizeof(int32_t) * c.cols.size());
  M = qv::mi_ma(M, c.off.data(), c.off.data(), c.n, 0);
  for (int i = 0; i < c.n; ++i)
    for (int e = c.rs[i]; e < c.rs[i + 1]; ++e) {
      const int k = c.cols[e], R = c.off[i + 1] - c.off[i], C = c.off[k + 1] - c.off[k];
      for (int q = 0; q < R * C; ++q) M->table[e][q] = std::exp(-0.8 * (i - k)) * std::sin(phase + 0.37 * q + i);
    }
  return M;
}

void BM_SymmetricProduct(benchmark::State& state) {
  static bool ready = false;
  if (!ready) {
    qv::memm(nullptr, uint64_t{1} << 30, 0);
    ready = true;
  }
  const Chain c = chain(static_cast<int>(state.range(0)));
  qv::SparseBlockMatrix* A = matrix(c, 0.3);
  qv::SparseBlockMatrix* B = matrix(c, 1.1);
  int64_t kept = 0;
  for (auto _ : state) {
    qv::SparseBlockMatrix* C = qv::mi_mulmma(A->table, B->table, nullptr, A->col_list, B->col_list, 1.0, 0.0, 1e-7,
                                             0.0, nullptr, A->row_start, B->row_start, nullptr, c.off.data(),
                                             c.off.data(), c.off.data(), c.domain.data(), c.owner.data(), c.n, c.nd, 0,
                                             0, 0, 2);
    kept = C->row_start[c.n];
    benchmark::DoNotOptimize(C->table[0][0]);
    qv::arena_free(C);
  }
  state.counters["atoms"] = c.n;
  state.counters["pairs_A"] = static_cast<double>(c.rs[c.n]);
  state.counters["pairs_C"] = static_cast<double>(kept);
  state.counters["per_atom"] = benchmark::Counter(
      static_cast<double>(c.n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  qv::arena_free(A);
}
BENCHMARK(BM_SymmetricProduct)->Arg(160)->Arg(320)->Arg(640)->Arg(1280)->Arg(2560)->Unit(benchmark::kMillisecond);

}  // namespace
