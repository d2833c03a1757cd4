// Speed of the magnetic-moment London set Cxyzmh (nine components, index
// margin 3) per call at the direction degrees (lx, ly, lz) = (0, 0, 0),
// (2, 2, 2), (4, 2, 0) and (4, 4, 4), over rows of values in [-1, 1).
//
//   bench_cartesian_assembly --benchmark_filter=Cxyzmh
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "integrals/auxiliary/cartesian_assembly.hpp"
#include "uniform_values.hpp"

namespace {

using bench::fill;

void BM_Cxyzmh(benchmark::State& state) {
  const int lx = static_cast<int>(state.range(0)), ly = static_cast<int>(state.range(1));
  const int lz = static_cast<int>(state.range(2));
  // Positions of the triples of margin 3 in visiting order.
  std::vector<int32_t> idx(qv::kPosTable, -1);
  const int top = lx + ly + lz + 3;
  int n = 0;
  for (int t = 0; t <= lx + 3; ++t)
    for (int u = 0; u <= ly + 3 && t + u <= top; ++u)
      for (int v = 0; v <= lz + 3 && t + u + v <= top; ++v)
        idx[t + qv::kPosStride * u + qv::kPosStride * qv::kPosStride * v] = n++;
  const std::vector<double> rows = fill(27 * qv::kPosStride, 3);
  auto R = [&](int k) { return rows.data() + k * qv::kPosStride; };
  std::vector<double> out(9 * static_cast<size_t>(n));
  for (auto _ : state) {
    qv::Cxyzmh(out.data(), R(0), R(1), R(2), R(3), R(4), R(5), R(6), R(7), R(8), R(9), R(10), R(11), R(12), R(13),
               R(14), R(15), R(16), R(17), R(18), R(19), R(20), R(21), R(22), R(23), R(24), R(25), R(26), 0.1, -0.2,
               0.3, 1.1, 0.4, -0.5, idx.data(), lx, ly, lz, n);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_Cxyzmh)->Args({0, 0, 0})->Args({2, 2, 2})->Args({4, 2, 0})->Args({4, 4, 4});
