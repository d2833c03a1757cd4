// Speed of the batched restricted quartet kernel mFJKNr (2 J - K of N
// densities at once, the Hessian products of CASSCF take N = 2) on one
// quartet of shell sizes ni nj nk nl, random values: "apart" gives six
// disjoint blocks (four different shells, the register path), "coincident"
// passes one block for (ik) and (jk) as a repeated shell does (the generic
// walk). Reports the values walked per second.
//
//   bench_batched_fock [--benchmark_filter=apart]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "scf/kernels/block_kernels.hpp"

namespace {

using namespace qv;

void run(benchmark::State& state, bool apart) {
  const int n = static_cast<int>(state.range(0)), N = static_cast<int>(state.range(1));
  const int64_t block = int64_t{n} * n * N, values = int64_t{n} * n * n * n;
  std::mt19937_64 g(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> v(values), D(6 * block), F(6 * block, 0.0);
  for (double& x : v) x = u(g);
  for (double& x : D) x = u(g);
  double* f = F.data();
  const double* d = D.data();
  const int64_t jk = apart ? 3 * block : 2 * block;
  for (auto _ : state) {
    mFJKNr(v.data(), d, d + block, d + 2 * block, d + jk, d + 4 * block, d + 5 * block, f, f + block, f + 2 * block,
           f + jk, f + 4 * block, f + 5 * block, n, n, n, n, N);
    benchmark::DoNotOptimize(f);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * values);
}

void apart(benchmark::State& state) { run(state, true); }
void coincident(benchmark::State& state) { run(state, false); }

}  // namespace

BENCHMARK(apart)->Args({1, 2})->Args({3, 2})->Args({5, 2})->Args({3, 1})->Args({3, 4});
BENCHMARK(coincident)->Args({1, 2})->Args({3, 2})->Args({5, 2})->Args({3, 1})->Args({3, 4});
