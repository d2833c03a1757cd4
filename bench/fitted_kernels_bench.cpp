// Speed of the fitted-density point kernels on a block the size of caffeine's
// with cc-pVDZ-JKFIT: 1210 fit functions, 400 of them listed at the point
// (sorted random indices), values with gradients (stride 4, flag 1) or values
// alone (stride 1, flag 0). grid_d0a and grid_v0a one vector at a time; the
// response walk's pattern: the densities of 20 perturbations at one point
// then their potentials back, one at a time or batched (grid_d0aN,
// grid_v0aN); the densities of two vectors at a point (both spins, or a
// reference and one perturbation), one call each or one pass (grid_d0aV);
// both spins' potentials, one call each or one pass (grid_v0a2);
// the density with its nuclear derivatives (grid_d1a), the listed functions
// on 8 atoms of 50, values with second derivatives (stride 10, flag 1) or
// gradients (stride 4, flag 0), as the gradient walks take them. Counters:
// values (listed functions times vectors) per second.
//
//   bench_fitted_kernels --benchmark_filter=d0a
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dft/grids/fitted_kernels.hpp"

namespace {

constexpr int kFit = 1210;
constexpr int kListed = 400;
constexpr int kPerturbations = 20;

struct Block {
  std::vector<double> values, c;
  std::vector<int32_t> index;
};

// Values in [-1, 1) and indices from a linear congruential sequence.
Block make_block(int s, int vectors) {
  uint64_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) * 0x1.0p-52 - 1.0;
  };
  Block b;
  b.values.resize(int64_t{kListed} * s);
  for (auto& x : b.values) x = next();
  b.c.resize(int64_t{kFit} * vectors);
  for (auto& x : b.c) x = next();
  std::vector<int32_t> all(kFit);
  for (int i = 0; i < kFit; ++i) all[i] = i;
  for (int i = kFit - 1; i > 0; --i) std::swap(all[i], all[static_cast<int>((next() + 1.0) * 0.5 * (i + 1))]);
  b.index.assign(all.begin(), all.begin() + kListed);
  std::sort(b.index.begin(), b.index.end());
  return b;
}

void BM_grid_d0a(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0)), flag = s == 4 ? 1 : 0;
  const Block b = make_block(s, 1);
  double out[qv::kDensityBlock];
  for (auto _ : state) {
    qv::grid_d0a(out, b.c.data(), b.values.data(), b.index.data(), s, kListed, flag);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kListed);
}

void BM_grid_v0a(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0)), flag = s == 4 ? 1 : 0;
  Block b = make_block(s, 1);
  const double v[4] = {0.3, -0.2, 0.1, 0.05}, w = 1e-3;
  for (auto _ : state) {
    qv::grid_v0a(v, &w, b.c.data(), b.values.data(), b.index.data(), s, kListed, flag);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kListed);
}

// The densities of every perturbation at a point, then their potentials: one
// vector at a time (second argument 0) or all in one pass (1).
void BM_response_point(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0)), flag = s == 4 ? 1 : 0;
  const bool batch = state.range(1) != 0;
  Block b = make_block(s, 2 * kPerturbations);
  std::vector<double> r(qv::kDensityBlock * kPerturbations);
  const double w = 1e-3;
  const double* X = b.c.data();
  double* V = b.c.data() + int64_t{kFit} * kPerturbations;
  for (auto _ : state) {
    if (batch) {
      qv::grid_d0aN(r.data(), X, kFit, kPerturbations, b.values.data(), b.index.data(), s, kListed, flag);
      qv::grid_v0aN(r.data(), &w, V, kFit, kPerturbations, b.values.data(), b.index.data(), s, kListed, flag);
    } else {
      for (int u = 0; u < kPerturbations; ++u)
        qv::grid_d0a(r.data() + qv::kDensityBlock * u, X + int64_t{kFit} * u, b.values.data(), b.index.data(), s,
                     kListed, flag);
      for (int u = 0; u < kPerturbations; ++u)
        qv::grid_v0a(r.data() + qv::kDensityBlock * u, &w, V + int64_t{kFit} * u, b.values.data(), b.index.data(),
                     s, kListed, flag);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kListed * kPerturbations);
}

// Two vectors' densities at a point: grid_d0a twice (second argument 0) or
// grid_d0aV of both (1).
void BM_two_densities(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0)), flag = s == 4 ? 1 : 0;
  const bool pass = state.range(1) != 0;
  const Block b = make_block(s, 2);
  double ua[qv::kDensityBlock], ub[qv::kDensityBlock];
  double* out[2] = {ua, ub};
  const double* c[2] = {b.c.data(), b.c.data() + kFit};
  for (auto _ : state) {
    if (pass) {
      qv::grid_d0aV(out, c, 2, b.values.data(), b.index.data(), s, kListed, flag);
    } else {
      qv::grid_d0a(ua, c[0], b.values.data(), b.index.data(), s, kListed, flag);
      qv::grid_d0a(ub, c[1], b.values.data(), b.index.data(), s, kListed, flag);
    }
    benchmark::DoNotOptimize(ua);
    benchmark::DoNotOptimize(ub);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kListed);
}

// Both spins' potentials at a point: grid_v0a twice (second argument 0) or
// grid_v0a2 (1).
void BM_two_potentials(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0)), flag = s == 4 ? 1 : 0;
  const bool pass = state.range(1) != 0;
  Block b = make_block(s, 2);
  const double va[4] = {0.3, -0.2, 0.1, 0.05}, vb[4] = {0.25, 0.1, -0.15, 0.02}, w = 1e-3;
  double* Va = b.c.data();
  double* Vb = b.c.data() + kFit;
  for (auto _ : state) {
    if (pass) {
      qv::grid_v0a2(va, vb, &w, Va, Vb, b.values.data(), b.index.data(), s, kListed, flag);
    } else {
      qv::grid_v0a(va, &w, Va, b.values.data(), b.index.data(), s, kListed, flag);
      qv::grid_v0a(vb, &w, Vb, b.values.data(), b.index.data(), s, kListed, flag);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kListed);
}

// range(0): stride (4: flag 0, 10: flag 1).
void BM_grid_d1a(benchmark::State& state) {
  constexpr int kAtoms = 8;
  const int s = static_cast<int>(state.range(0)), flag = s == 10 ? 1 : 0;
  const Block b = make_block(s, 1);
  int32_t offsets[kAtoms + 1];
  for (int j = 0; j <= kAtoms; ++j) offsets[j] = j * kListed / kAtoms;
  double out[qv::kDensityBlock];
  std::vector<double> d1(qv::kDensityBlock * 3 * kAtoms);
  for (auto _ : state) {
    qv::grid_d1a(out, d1.data(), b.c.data(), b.values.data(), b.index.data(), offsets, s, kAtoms, flag);
    benchmark::DoNotOptimize(out);
    benchmark::DoNotOptimize(d1.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kListed);
}

}  // namespace

BENCHMARK(BM_two_densities)->Args({1, 0})->Args({1, 1})->Args({4, 0})->Args({4, 1});
BENCHMARK(BM_grid_d1a)->Arg(4)->Arg(10);
BENCHMARK(BM_grid_d0a)->Arg(1)->Arg(4);
BENCHMARK(BM_grid_v0a)->Arg(1)->Arg(4);
BENCHMARK(BM_two_potentials)->Args({1, 0})->Args({1, 1})->Args({4, 0})->Args({4, 1});
BENCHMARK(BM_response_point)->Args({1, 0})->Args({1, 1})->Args({4, 0})->Args({4, 1});
