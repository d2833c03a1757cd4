// Point-group detection (symdet, the tolerance 0.01 bohr and the highest
// axis order 20 of the molecule input) on clusters of a few hundred to a few
// thousand atoms:
//   Generic      random atoms of four elements in a ball, no symmetry (C1);
//   Inversion    the same with every atom's inverted image added (Ci), the
//                case in which every atom asks for the two-fold fallback
//                candidates of all other atoms;
//   RockSalt     a ball of the rock-salt lattice about one ion (Oh), where
//                every candidate of a shell of equal radii is confirmed or
//                refused against the whole cluster.
// The argument is the number of atoms asked for (a lattice ball holds about
// that many); the counter "atoms" is the number used. BM_SymmetrisedRockSalt
// runs the whole analysis of the molecule input on the rock-salt ball
// (mol_symm: detection, the group's operations, the orbits and the
// symmetrised coordinates).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/orientation.hpp"
#include "molecule/molecule_basis/point_group.hpp"
#include "runtime/arena.hpp"

namespace {

constexpr uint64_t kArenaBytes = uint64_t{64} << 20;
constexpr double kTol = 0.01;      // bohr, the molecule input's default
constexpr int kMaxOrder = 20;      // as the molecule input asks
constexpr double kSpacing = 2.5;   // bohr between neighbouring random atoms
constexpr double kRockSalt = 5.3;  // bohr between neighbouring ions

struct Cluster {
  std::vector<double> xyz;
  std::vector<int32_t> z;
};

// Random atoms in a ball at least kSpacing apart, centred on their mean.
Cluster random_ball(int64_t n, bool inverted_pairs) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int64_t wanted = inverted_pairs ? n / 2 : n;
  const double radius = kSpacing * std::cbrt(static_cast<double>(wanted)) * 0.75;
  Cluster c;
  const int32_t elements[4] = {1, 6, 7, 8};
  while (static_cast<int64_t>(c.z.size()) < wanted) {
    const double p[3] = {radius * u(rng), radius * u(rng), radius * u(rng)};
    if (p[0] * p[0] + p[1] * p[1] + p[2] * p[2] > radius * radius) continue;
    bool clear = true;
    for (size_t a = 0; a < c.z.size() && clear; ++a) {
      double d2 = 0.0;
      for (int k = 0; k < 3; ++k) d2 += (c.xyz[3 * a + k] - p[k]) * (c.xyz[3 * a + k] - p[k]);
      clear = d2 > kSpacing * kSpacing * 0.25;
    }
    if (!clear) continue;
    c.xyz.insert(c.xyz.end(), p, p + 3);
    c.z.push_back(elements[c.z.size() % 4]);
  }
  if (inverted_pairs) {
    const size_t half = c.z.size();
    for (size_t a = 0; a < half; ++a) {
      for (int k = 0; k < 3; ++k) c.xyz.push_back(-c.xyz[3 * a + k]);
      c.z.push_back(c.z[a]);
    }
  } else {
    double mean[3] = {0, 0, 0};
    for (size_t a = 0; a < c.z.size(); ++a)
      for (int k = 0; k < 3; ++k) mean[k] += c.xyz[3 * a + k] / static_cast<double>(c.z.size());
    for (size_t a = 0; a < c.z.size(); ++a)
      for (int k = 0; k < 3; ++k) c.xyz[3 * a + k] -= mean[k];
  }
  return c;
}

// The rock-salt ions within the radius that holds about n of them.
Cluster rock_salt(int64_t n) {
  const double radius = std::cbrt(3.0 * static_cast<double>(n) / (4.0 * M_PI)) * kRockSalt;
  const int m = static_cast<int>(radius / kRockSalt) + 1;
  Cluster c;
  for (int i = -m; i <= m; ++i)
    for (int j = -m; j <= m; ++j)
      for (int k = -m; k <= m; ++k) {
        const double p[3] = {i * kRockSalt, j * kRockSalt, k * kRockSalt};
        if (p[0] * p[0] + p[1] * p[1] + p[2] * p[2] > radius * radius) continue;
        c.xyz.insert(c.xyz.end(), p, p + 3);
        c.z.push_back(((i + j + k) % 2 + 2) % 2 == 0 ? 11 : 17);
      }
  return c;
}

void run(benchmark::State& state, const Cluster& c) {
  qv::memm(nullptr, kArenaBytes, 0);
  const int natoms = static_cast<int>(c.z.size());
  int32_t letter = 0, order = 0, suffix = 0;
  double orient[9 * qv::kSymMaxOrient];
  for (auto _ : state) {
    const int k = qv::symdet(&letter, &order, &suffix, orient, c.z.data(), c.xyz.data(), kTol, natoms, kMaxOrder);
    benchmark::DoNotOptimize(k);
  }
  state.counters["atoms"] = natoms;
  state.SetLabel(qv::symstr(letter, order, suffix));
}

void BM_SymmetrisedRockSalt(benchmark::State& state) {
  const Cluster c = rock_salt(state.range(0));
  qv::memm(nullptr, kArenaBytes, 0);
  const int natoms = static_cast<int>(c.z.size());
  std::vector<double> xyz;
  std::vector<int32_t> classes(c.z.size());
  qv::MoleculeBlock block{};
  int32_t pgroup[3] = {}, order = 0;
  char symbol[8] = {};
  for (auto _ : state) {
    xyz = c.xyz;
    double moved = 0.0;
    const int orbits =
        qv::mol_symm(&block, &moved, classes.data(), pgroup, &order, symbol, kTol, c.z.data(), xyz.data(), natoms);
    benchmark::DoNotOptimize(orbits);
  }
  state.counters["atoms"] = natoms;
  state.SetLabel(symbol);
}

void BM_PointGroupGeneric(benchmark::State& state) { run(state, random_ball(state.range(0), false)); }
void BM_PointGroupInversion(benchmark::State& state) { run(state, random_ball(state.range(0), true)); }
void BM_PointGroupRockSalt(benchmark::State& state) { run(state, rock_salt(state.range(0))); }

void sizes(benchmark::internal::Benchmark* b) {
  for (int n : {250, 500, 1000, 2000, 4000}) b->Arg(n);
}

BENCHMARK(BM_PointGroupGeneric)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointGroupInversion)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointGroupRockSalt)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SymmetrisedRockSalt)->Apply(sizes)->Unit(benchmark::kMillisecond);

}  // namespace
