// H c (ciHMMT) and the transition densities (ciDMMT) of the complete
// determinant layout: 4 + 4 electrons in 12 orbitals (water 6-31G with the
// O 1s frozen, 245,025 determinants) and in 14 (water cc-pVDZ CASCI(8,14),
// 1,002,001). Model integrals with the eightfold symmetry; one process.
//   bench_full_space_ci --benchmark_filter=ciHMMT/12
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/fci/full_space_ci.hpp"

namespace {

constexpr int kNa = 4, kNb = 4;

struct Setup {
  std::vector<double> h, V, x, y, sigma, D1, D2;
  explicit Setup(int n) {
    const int64_t np = n * (n + 1) / 2, NE = int64_t{qv::ncomb(n, kNa)} * qv::ncomb(n, kNb);
    std::mt19937_64 g(5);
    std::uniform_real_distribution<double> u(-0.05, 0.05);
    h.resize(np);
    V.resize(np * (np + 1) / 2);
    x.resize(NE);
    y.resize(NE);
    for (auto* v : {&h, &V, &x, &y})
      for (auto& t : *v) t = u(g);
    sigma.assign(NE, 0.0);
    D1.resize(np);
    D2.resize(V.size());
  }
};

void BM_ciHMMT(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Setup s(n);
  for (auto _ : state) {
    qv::ciHMMT(s.sigma.data(), s.x.data(), s.h.data(), s.V.data(), kNa, kNb, n);
    benchmark::DoNotOptimize(s.sigma.data());
  }
  state.counters["determinants"] = static_cast<double>(s.x.size());
}
BENCHMARK(BM_ciHMMT)->Arg(12)->Arg(14)->Unit(benchmark::kMillisecond);

void BM_ciDMMT(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Setup s(n);
  for (auto _ : state) {
    qv::ciDMMT(s.x.data(), s.y.data(), s.D1.data(), s.D2.data(), kNa, kNb, n);
    benchmark::DoNotOptimize(s.D2.data());
  }
  state.counters["determinants"] = static_cast<double>(s.x.size());
}
BENCHMARK(BM_ciDMMT)->Arg(12)->Arg(14)->Unit(benchmark::kMillisecond);

}  // namespace
