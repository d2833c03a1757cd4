// Speed of the in-memory CI's general-level blocks at the size of a CI(3)
// over ten occupied and ten virtual spin orbitals (B2 in STO-3G with every
// electron: 14400 triples, 2025 doubles): the same-level ovov, oooo and vvvv
// blocks of the triples and the ooov block gathered into the doubles, each
// one product of a sigma, the change lists kept as a CI run keeps them.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "correlation/in_memory/general_level_blocks.hpp"
#include "correlation/in_memory/string_lists.hpp"
#include "runtime/arena.hpp"

namespace {

constexpr int kNo = 10, kNv = 10, kLevel = 3;

std::vector<double> ramp(int64_t n, double seed) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k) v[k] = seed + 1e-3 * (k % 997) - 0.5;
  return v;
}

int64_t level(int m) { return qv::so_binomial(kNo, m) * qv::so_binomial(kNv, m); }

using Block = void (*)(double*, const double*, const double*, int, int, int);

// Y (level of the target) += the block (elements of size count) on X.
template <Block B>
void block(benchmark::State& state, int64_t count, int target) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const qv::KeptChanges kept(qv::kKeptChangesBytes);
  const auto v = ramp(count, 0.1), x = ramp(level(kLevel), 0.2);
  std::vector<double> y(static_cast<size_t>(level(target)), 0.0);
  for (auto _ : state) {
    B(y.data(), v.data(), x.data(), kNo, kNv, kLevel);
    benchmark::DoNotOptimize(y.data());
  }
}

const int64_t kOv = int64_t{kNo} * kNv, kPoo = kNo * (kNo - 1) / 2, kPvv = kNv * (kNv - 1) / 2;

void NNovov_10_10(benchmark::State& state) { block<qv::sCINNovov>(state, kOv * (kOv + 1) / 2, kLevel); }
void NNoooo_10_10(benchmark::State& state) { block<qv::sCINNoooo>(state, kPoo * (kPoo + 1) / 2, kLevel); }
void NNvvvv_10_10(benchmark::State& state) { block<qv::sCINNvvvv>(state, kPvv * (kPvv + 1) / 2, kLevel); }
void Into2ooov_10_10(benchmark::State& state) { block<qv::sCI1Nooov>(state, kPoo * kOv, kLevel - 1); }

BENCHMARK(NNovov_10_10)->Unit(benchmark::kMillisecond);
BENCHMARK(NNoooo_10_10)->Unit(benchmark::kMillisecond);
BENCHMARK(NNvvvv_10_10)->Unit(benchmark::kMillisecond);
BENCHMARK(Into2ooov_10_10)->Unit(benchmark::kMillisecond);

}  // namespace
