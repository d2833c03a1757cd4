// Speed of the innermost integral auxiliaries: Fint per call at top orders
// 0, 4, 12 and 40 over arguments spread across the table and the asymptotic
// branch; Wint per cube at L = 4, 8 and 16; wdot per dot product at degrees
// 2, 8 and 22, beside a plain loop; spharm2 per shell pair, Cartesian to
// harmonic (mode 0) and back (mode 1), at (la, lb) = (1, 1), (2, 2), (3, 3),
// (4, 4) and (2, 1).
//
//   bench_integrals --benchmark_filter=Fint
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/boys.hpp"
#include "integrals/auxiliary/hermite_coulomb.hpp"
#include "integrals/auxiliary/hermite_packed.hpp"
#include "integrals/auxiliary/solid_harmonics.hpp"
#include "uniform_values.hpp"

namespace {

using bench::fill;

// 1024 arguments b with c = 1: T spread over 0 .. 60 (mostly the table; the
// asymptotic branch for the lower orders beyond 2m + 36).
void BM_Fint(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0));
  std::vector<double> T = fill(1024, 1);
  for (auto& t : T) t = 30.0 * (t + 1.0);
  double F[qv::kBoysOrders];
  qv::Fint(F, m, 1.0, 1.0, 1.0);  // the table is built outside the timing
  size_t i = 0;
  for (auto _ : state) {
    qv::Fint(F, m, T[i], 1.0, 1.0);
    benchmark::DoNotOptimize(F);
    i = (i + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Fint)->Arg(0)->Arg(4)->Arg(12)->Arg(40);

void BM_Wint(benchmark::State& state) {
  const int L = static_cast<int>(state.range(0));
  std::vector<double> W(qv::kCubeSize, 0.0);
  double G[qv::kBoysOrders];
  qv::Fint(G, L, 2.3, 0.9, 1.0);
  const double PQ[3] = {0.6, -0.9, 1.2};
  for (auto _ : state) {
    qv::Wint(W.data(), G, PQ, L);
    benchmark::DoNotOptimize(W.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Wint)->Arg(4)->Arg(8)->Arg(16);

void BM_wdot(benchmark::State& state) {
  const int L = static_cast<int>(state.range(0));
  const std::vector<double> a = fill(qv::cartoff(L + 1), 2), b = fill(qv::cartoff(L + 1), 3);
  for (auto _ : state) {
    double d = qv::wdot[L](a.data(), b.data());
    benchmark::DoNotOptimize(d);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_wdot)->Arg(2)->Arg(8)->Arg(22);

// Yardstick for wdot: the same dot product as a plain loop.
void BM_dot_loop(benchmark::State& state) {
  const int n = qv::cartoff(static_cast<int>(state.range(0)) + 1);
  const std::vector<double> a = fill(n, 2), b = fill(n, 3);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.data());
    double d = 0.0;
    for (int i = 0; i < n; ++i) d += a[i] * b[i];
    benchmark::DoNotOptimize(d);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_dot_loop)->Arg(2)->Arg(8)->Arg(22);

// Arguments: la, lb, mode. Every call transforms one pair block.
void BM_spharm2(benchmark::State& state) {
  const int la = static_cast<int>(state.range(0)), lb = static_cast<int>(state.range(1));
  const int mode = static_cast<int>(state.range(2));
  std::vector<double> cart = fill(qv::ncart(la) * qv::ncart(lb), 4);
  std::vector<double> sph = fill(qv::nharm(la) * qv::nharm(lb), 5);
  for (auto _ : state) {
    qv::spharm2(cart.data(), sph.data(), la, lb, mode);
    benchmark::DoNotOptimize(cart.data());
    benchmark::DoNotOptimize(sph.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_spharm2)
    ->ArgNames({"la", "lb", "mode"})
    ->Args({1, 1, 0})
    ->Args({2, 2, 0})
    ->Args({3, 3, 0})
    ->Args({4, 4, 0})
    ->Args({2, 1, 0})
    ->Args({2, 2, 1})
    ->Args({4, 4, 1});

}  // namespace
