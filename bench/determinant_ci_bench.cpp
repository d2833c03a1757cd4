// Sigma kernels of the determinant CI on the blocks of a full CI of 4 + 4
// electrons in 12 orbitals (the size of water 6-31G with the O 1s frozen):
// class 00 on block (2, 2), the largest, and the class-2 kernels from it.
// Model integrals with the eightfold symmetry; one process.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "correlation/determinant_ci/determinant_ci.hpp"
#include "runtime/arena.hpp"

namespace {

constexpr int kN = 12, kNa = 4, kNb = 4;

struct Setup {
  std::vector<double> Fa, Fb, V, source, target;
  Setup() {
    qv::memm(nullptr, uint64_t{1} << 28, 0);
    const int64_t np = kN * (kN + 1) / 2;
    std::mt19937_64 g(5);
    std::uniform_real_distribution<double> u(-0.05, 0.05);
    Fa.resize(np);
    V.resize(np * (np + 1) / 2);
    for (auto& x : Fa) x = u(g);
    for (auto& x : V) x = u(g);
    Fb = Fa;
    source.resize(int64_t{1} << 17);
    target.assign(source.size(), 0.0);
    for (auto& x : source) x = u(g);
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_class00(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    qv::cin_H00(s.target.data(), s.source.data(), s.Fa.data(), s.Fb.data(), s.V.data(), kNa, kNb, kN, 2, 2);
    benchmark::DoNotOptimize(s.target.data());
  }
}
BENCHMARK(BM_class00)->Unit(benchmark::kMillisecond);

void BM_class2ab(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    qv::cin_H2ab(s.target.data(), s.source.data(), s.V.data(), kNa, kNb, kN, 2, 2);
    benchmark::DoNotOptimize(s.target.data());
  }
}
BENCHMARK(BM_class2ab)->Unit(benchmark::kMillisecond);

void BM_class2aa(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    qv::cin_H2aa(s.target.data(), s.source.data(), s.V.data(), kNa, kNb, kN, 2, 2);
    benchmark::DoNotOptimize(s.target.data());
  }
}
BENCHMARK(BM_class2aa)->Unit(benchmark::kMillisecond);

void BM_class_ab2(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    qv::cin_Hab2(s.target.data(), s.source.data(), s.V.data(), kNa, kNb, kN, 2, 2);
    benchmark::DoNotOptimize(s.target.data());
  }
}
BENCHMARK(BM_class_ab2)->Unit(benchmark::kMillisecond);

}  // namespace
