// The FREP energy and gradient alone (the kernel frep at level 1, what one
// step of DYNAMIC or THERMOSTAT spends in Energy) on the structure of
// bench/dynamics/inputs.py: two slabs of 500 atoms, O and H alternating on a
// 2.6 bohr lattice of 8 x 8 layers, 5 bohr apart. The drivers' own step cost
// comes from that script's timed runs; their ratio is the overhead.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/structures/pair_repulsion.hpp"

namespace {

constexpr int kSlab = 500;
constexpr double kSpacing = 2.6, kGap = 5.0;

struct Structure {
  std::vector<double> xyz;
  std::vector<int32_t> z, frag;
};

void add_slab(Structure* s, double z0, int32_t frag) {
  for (int k = 0; k < kSlab; ++k) {
    const int layer = k / 64, i = (k % 64) / 8, j = k % 8;
    s->z.push_back((i + j + layer) % 2 == 0 ? 8 : 1);
    s->frag.push_back(frag);
    s->xyz.insert(s->xyz.end(), {i * kSpacing, j * kSpacing, z0 + layer * kSpacing});
  }
}

Structure slabs() {
  Structure s;
  add_slab(&s, 0.0, 1);
  add_slab(&s, ((kSlab - 1) / 64) * kSpacing + kGap, 2);
  return s;
}

void BM_FrepEnergyGradient(benchmark::State& state) {
  const Structure s = slabs();
  const int n = static_cast<int>(s.z.size());
  std::vector<double> table(103, 0.0), g(3 * s.z.size());
  table[1] = 2.0;
  table[8] = 3.0;
  double E = 0.0;
  for (auto _ : state) {
    qv::frep(&E, g.data(), nullptr, s.xyz.data(), s.z.data(), s.frag.data(), table.data(), n, 1);
    benchmark::DoNotOptimize(E);
    benchmark::DoNotOptimize(g.data());
  }
  state.counters["atoms"] = n;
  state.counters["E"] = E;
}
BENCHMARK(BM_FrepEnergyGradient)->Unit(benchmark::kMillisecond);

}  // namespace
