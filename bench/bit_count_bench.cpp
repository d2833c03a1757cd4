// The set bits of the string masks the CI walks compare: bit_count (inline
// bit fields) against std::popcount (a library call in the baseline build,
// one instruction where the processor's popcnt is enabled); the same
// integers. Masks of eight orbitals of sixteen, as in a CAS(8,16) walk.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "numlib/numerics/bit_count.hpp"

namespace {

std::vector<uint64_t> masks() {
  std::vector<uint64_t> m;  // 12870 of them: i ^ 1 stays inside
  for (uint64_t w = 0; w < (uint64_t{1} << 16); ++w)
    if (std::popcount(w) == 8) m.push_back(w);
  return m;
}

void BM_popcount(benchmark::State& state) {
  const auto m = masks();
  for (auto _ : state) {
    int s = 0;
    for (size_t i = 0; i < m.size(); ++i) s += std::popcount(m[i] & ~m[i ^ 1]);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(m.size()));
}

void BM_bit_count(benchmark::State& state) {
  const auto m = masks();
  for (auto _ : state) {
    int s = 0;
    for (size_t i = 0; i < m.size(); ++i) s += qv::bit_count(m[i] & ~m[i ^ 1]);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(m.size()));
}

BENCHMARK(BM_popcount);
BENCHMARK(BM_bit_count);

}  // namespace
