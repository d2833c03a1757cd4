// Speed of the restricted doubles term in its two forms, the plain loops
// (rci_H2T2) and the matrix products (rci_H2T2_mm), at No = 10 occupied and
// Nv = 60 virtual orbitals, beside mulmm on a square product of the ring
// terms' order No Nv = 600.
//
// The counter GFLOPS counts the products of the matrix form for both
// kernels (Fock 2 Nv^3 No^2 + 2 Nv^2 No^3, rings 3 x 2 (No Nv)^3, ladders
// Nv^4 No (No + 1) + No^4 Nv (Nv + 1)), so the two rates compare times;
// mulmm counts 2 n^3.
//
//   bench_amplitude_terms --benchmark_filter=H2T2
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "numlib/numerics/mulmm.hpp"

namespace {

constexpr int kNo = 10;
constexpr int kNv = 60;

std::vector<double> fill(int64_t count, uint64_t seed) {
  std::vector<double> v(count);
  for (auto& x : v) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    x = static_cast<double>(seed >> 11) * 0x1.0p-52 - 1.0;
  }
  return v;
}

double products() {
  const double o = kNo, v = kNv;
  return 2 * v * v * v * o * o + 2 * v * v * o * o * o + 6 * (o * v) * (o * v) * (o * v) +
         v * v * v * v * o * (o + 1) + o * o * o * o * v * (v + 1);
}

struct Doubles {
  std::vector<double> t2, g2, foo, fvv, oooo, vovo, vvoo, vvvv;
  Doubles()
      : t2(fill(int64_t{kNv} * kNv * kNo * kNo, 1)),
        g2(t2.size(), 0.0),
        foo(fill(kNo * kNo, 2)),
        fvv(fill(kNv * kNv, 3)),
        oooo(fill(int64_t{kNo} * kNo * kNo * kNo, 4)),
        vovo(fill(int64_t{kNv} * kNo * kNv * kNo, 5)),
        vvoo(fill(int64_t{kNv} * kNv * kNo * kNo, 6)),
        vvvv(fill(int64_t{kNv} * kNv * kNv * kNv, 7)) {}
};

void H2T2_loops(benchmark::State& state) {
  Doubles d;
  for (auto _ : state) {
    qv::rci_H2T2(d.g2.data(), d.t2.data(), d.foo.data(), d.fvv.data(), d.oooo.data(), d.vovo.data(), d.vvoo.data(),
                 d.vvvv.data(), kNo, kNv);
    benchmark::DoNotOptimize(d.g2.data());
  }
  state.counters["GFLOPS"] = benchmark::Counter(products() * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(H2T2_loops)->Unit(benchmark::kMillisecond)->Iterations(2);

void H2T2_matrix_products(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 27, 0);
  Doubles d;
  for (auto _ : state) {
    qv::rci_H2T2_mm(d.g2.data(), d.t2.data(), d.foo.data(), d.fvv.data(), d.oooo.data(), d.vovo.data(),
                    d.vvoo.data(), d.vvvv.data(), kNo, kNv);
    benchmark::DoNotOptimize(d.g2.data());
  }
  state.counters["GFLOPS"] = benchmark::Counter(products() * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(H2T2_matrix_products)->Unit(benchmark::kMillisecond);

void mulmm_ring_order(benchmark::State& state) {
  const int n = kNo * kNv;
  const std::vector<double> a = fill(int64_t{n} * n, 8), b = fill(int64_t{n} * n, 9);
  std::vector<double> c(int64_t{n} * n);
  for (auto _ : state) {
    qv::mulmm(a.data(), b.data(), c.data(), n, n, n, 1, 0, -1, 1, 1);
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["GFLOPS"] =
      benchmark::Counter(2.0 * n * n * n * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(mulmm_ring_order)->Unit(benchmark::kMillisecond);

}  // namespace
