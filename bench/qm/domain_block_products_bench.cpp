// The block products of the QM model's sparse multiplications on domain
// blocks (mi_mulmm1, C += alpha Y X over whole patterns) in the dense regime
// of the water lattices: nd domains of 30 functions (five waters of six
// functions), every domain pair present in X, Y and C. "panels" runs the
// library routine (tall products over stacked X rows), "blocks" the route
// it replaced, one mulmm call per pair of blocks; both give the same bits.
// The sizes: 64, 125, 216 and 343 waters (nd 13, 25, 44, 69).
//
//   bench_qm_domain_block_products
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "models/qm/sparse/sparse_products.hpp"
#include "numlib/numerics/mulmm.hpp"

namespace {

constexpr int kDomain = 30;

struct Dense {
  std::vector<int32_t> off, cols, rs;
  std::vector<double> values;
  std::vector<double*> table;
};

Dense dense(int nd, double phase) {
  Dense d;
  for (int i = 0; i <= nd; ++i) d.off.push_back(kDomain * i);
  d.rs.push_back(0);
  for (int i = 0; i < nd; ++i) {
    for (int k = 0; k < nd; ++k) d.cols.push_back(k);
    d.rs.push_back(static_cast<int32_t>(d.cols.size()));
  }
  const size_t block = size_t{kDomain} * kDomain;
  d.values.resize(block * d.cols.size());
  for (size_t q = 0; q < d.values.size(); ++q) d.values[q] = 0.01 * static_cast<double>((q * 7 + 3) % 97) - phase;
  for (size_t b = 0; b < d.cols.size(); ++b) d.table.push_back(d.values.data() + b * block);
  return d;
}

void blocks(Dense& X, Dense& Y, Dense& C, int nd) {
  for (int i = 0; i < nd; ++i)
    for (int a = Y.rs[i]; a < Y.rs[i + 1]; ++a) {
      const int l = Y.cols[a];
      for (int b = X.rs[l]; b < X.rs[l + 1]; ++b)
        qv::mulmm(X.table[b], Y.table[a], C.table[C.rs[i] + X.cols[b]], kDomain, kDomain, kDomain, 0.5, 1.0, 1, 1,
                  1);
    }
}

void run(benchmark::State& state, bool panels) {
  const int nd = static_cast<int>(state.range(0));
  Dense X = dense(nd, 0.3), Y = dense(nd, 0.5), C = dense(nd, 0.0);
  for (auto _ : state) {
    if (panels)
      qv::mi_mulmm1(X.table.data(), Y.table.data(), C.table.data(), nullptr, nullptr, X.off.data(), 0.5, 0.0,
                    X.off.data(), X.off.data(), X.cols.data(), Y.cols.data(), C.cols.data(), X.rs.data(), Y.rs.data(),
                    C.rs.data(), nd);
    else
      blocks(X, Y, C, nd);
    benchmark::DoNotOptimize(C.values[0]);
  }
  const double flops = 2.0 * nd * nd * nd * kDomain * kDomain * kDomain;
  state.counters["GFLOPS"] = benchmark::Counter(flops * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DomainBlockProductPanels(benchmark::State& state) { run(state, true); }
void BM_DomainBlockProductBlocks(benchmark::State& state) { run(state, false); }

}  // namespace

BENCHMARK(BM_DomainBlockProductPanels)->Arg(13)->Arg(25)->Arg(44)->Arg(69)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DomainBlockProductBlocks)->Arg(13)->Arg(25)->Arg(44)->Arg(69)->Unit(benchmark::kMillisecond);
