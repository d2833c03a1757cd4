// Speed of the solid-harmonic evaluators per grid point: shval1 and shval2
// at degrees L = 2, 4, 6 and 9 over 1024 points spread in a box of
// 8 bohr, each call one point (the monomial stack rebuilt every time, as on a
// grid).
//
//   bench_harmonics --benchmark_filter=shval1
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "integrals/harmonics/harmonic_values.hpp"

namespace {

constexpr int kPoints = 1024;
constexpr int kWork = 220;     // monomials of degrees 0 .. 9
constexpr int kRecords = 100;  // harmonics of degrees 0 .. 9

// Coordinates in [-4, 4) bohr from a linear congruential sequence.
std::vector<double> points(uint64_t seed) {
  std::vector<double> v(3 * kPoints);
  for (auto& x : v) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    x = static_cast<double>(seed >> 11) * 0x1.0p-50 - 4.0;
  }
  return v;
}

template <void (*Eval)(double*, double*, int), int Components>
void BM_shval(benchmark::State& state) {
  const int L = static_cast<int>(state.range(0));
  const std::vector<double> p = points(7);
  std::vector<double> out(kRecords * Components), w(kWork);
  int i = 0;
  for (auto _ : state) {
    w[1] = p[3 * i];
    w[2] = p[3 * i + 1];
    w[3] = p[3 * i + 2];
    Eval(out.data(), w.data(), L);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    i = (i + 1) & (kPoints - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_shval<qv::shval1, 4>)->Name("BM_shval1")->Arg(2)->Arg(4)->Arg(6)->Arg(9);
BENCHMARK(BM_shval<qv::shval2, 10>)->Name("BM_shval2")->Arg(2)->Arg(4)->Arg(6)->Arg(9);
