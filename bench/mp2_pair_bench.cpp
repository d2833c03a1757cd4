// The density-fitted MP2 pair energies: the whole closed-shell kernel on
// synthetic (m|vo) blocks (one process, memory store) for growing sizes up
// to about caffeine's frozen-core cc-pVDZ/cc-pVDZ-JKFIT shape scaled down,
// and the per-pair amplitude step alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "scf/ri/mp2_pair_energies.hpp"

namespace {

// The library enters a benchmark function several times, for each argument set and while it
// settles the iteration count, so the static flag keeps the arena and the store from being set up
// again.
void open_once() {
  static bool open = false;
  if (open) return;
  qv::memm(nullptr, uint64_t{1} << 31, 0);
  char path[] = "";
  qv::disk_open(path, -4096);
  open = true;
}

// Reproducible values within -1 .. 1; the quadratic phase keeps them from repeating with a short
// period.
double wave(double seed, int64_t k) { return std::sin(seed + 0.7 * k + 0.013 * k * k); }

// Args: active occupied, virtual, fit functions.
void BM_riE2mvoc(benchmark::State& state) {
  open_once();
  const int no = static_cast<int>(state.range(0)), nv = static_cast<int>(state.range(1));
  const int M = static_cast<int>(state.range(2));
  const int64_t block = int64_t{nv} * M;
  // V is a packed triangle: M = 400 gives 400 * 401 / 2 = 80200 doubles.
  std::vector<double> B(block * no), V(int64_t{M} * (M + 1) / 2, 0.0), e(no + nv);
  for (int64_t k = 0; k < block * no; ++k) B[k] = 0.1 * wave(0.3, k);
  // Diagonal element p sits at p(p+1)/2 + p, that is 0, 2, 5, ..., so V becomes the packed
  // identity.
  for (int p = 0; p < M; ++p) V[int64_t{p} * (p + 1) / 2 + p] = 1.0;
  // Occupied energies stay below zero (-0.64 at the highest for no = 37) and virtual ones above
  // 0.2, so no occupied-minus-virtual denominator can vanish.
  for (int k = 0; k < no + nv; ++k) e[k] = k < no ? -1.0 + 0.01 * k : 0.2 + 0.01 * k;
  qv::disk_write("mvo", 0, B.data(), 8 * block * no);
  qv::disk_write("VMM", 0, V.data(), 8 * static_cast<int64_t>(V.size()));
  qv::disk_write("ea", 0, e.data(), 8 * static_cast<int64_t>(e.size()));
  qv::disk_write("ri.pa", 0, e.data(), 8 * static_cast<int64_t>(e.size()));
  qv::disk_write("PMM", 0, V.data(), 8 * static_cast<int64_t>(V.size()));
  double Eos = 0.0, Ess = 0.0;
  for (auto _ : state) {
    qv::riE2mvoc("mvo", "Fmvo", "Cmvo", "VMM", "PMM", "ea", "ri.pa", &Eos, &Ess, 0, no, nv, M);
    benchmark::DoNotOptimize(Eos);
  }
  // Counts ordered pairs: no = 8 gives 64 per call, not the 36 distinct ones.
  state.counters["pairs/s"] = benchmark::Counter(double(no) * no * state.iterations(), benchmark::Counter::kIsRate);
  // The next argument set writes these names again with other lengths.
  qv::disk_free("Fmvo");
  qv::disk_free("PMM");
  qv::disk_free("ri.pa");
  qv::disk_free("ea");
  qv::disk_free("VMM");
  qv::disk_free("mvo");
}
BENCHMARK(BM_riE2mvoc)->Args({8, 100, 400})->Args({16, 150, 800})->Args({37, 195, 1200})->Unit(benchmark::kMillisecond);

// One pair on plain vectors, without records or open_once.
void BM_riE2vvc(benchmark::State& state) {
  const int nv = static_cast<int>(state.range(0));
  std::vector<double> K(int64_t{nv} * nv), T(K.size()), pv(nv, 0.0), ev(nv);
  for (size_t k = 0; k < K.size(); ++k) K[k] = 0.01 * wave(0.9, k);
  for (int a = 0; a < nv; ++a) ev[a] = 0.2 + 0.01 * a;
  // With ev from 0.2 up, the pair's denominator is at most -1.9 - 0.4 = -2.3.
  const double eo[2] = {-1.0, -0.9};
  double po[2] = {0.0, 0.0}, e1 = 0.0, e2 = 0.0;
  for (auto _ : state) {
    qv::riE2vvc(&e1, &e2, T.data(), po, pv.data(), K.data(), eo, ev.data(), 0, 1, nv);
    benchmark::DoNotOptimize(e1);
  }
}
BENCHMARK(BM_riE2vvc)->Arg(100)->Arg(195);

}  // namespace
