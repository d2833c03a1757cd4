// Basis values at the points of atom grids on caffeine (bench/caffeine.xyz):
// cc-pVDZ (246 functions) and its fit set cc-pVDZ-JKFIT, extents of bfsiz at
// 1e-10 as the fine grid's cutoff gives them. Every atom carries 32 radial
// shells of scale 5 with the 110-point sphere, and each shell the atoms that
// grid_nadj lists for it, as the grid walks take them. bfval0, bfval1,
// bfval2 at every point, and bfrho0 of one coefficient vector on the fit
// basis; a walk over kept fit values (BM_kept_walk). Counters: points and
// the time per point.
//
//   bench_basis_values --benchmark_filter=bfval1
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "caffeine.hpp"
#include "dft/grids/basis_values.hpp"
#include "dft/grids/fit_values_kept.hpp"
#include "dft/grids/fitted_kernels.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/lebedev.hpp"
#include "dft/grids/radial.hpp"
#include "dft/grids/xc_walk.hpp"
#include "process_main.hpp"
#include "runtime/arena.hpp"

namespace {

constexpr int kShells = 32;
constexpr int kSphere = 110;
constexpr double kScale = 5.0;

// The points of one basis: per radial shell its points and its atom list.
struct Points {
  qv::BasisBlock* basis = nullptr;
  std::vector<double> xyz;     // 3 per point
  std::vector<int32_t> lists;  // per shell natom + 1 entries, ended by -1
  int natom = 0;
  int64_t count() const { return static_cast<int64_t>(xyz.size() / 3); }
};

Points points_of(qv::BasisBlock* basis, const double* coords, int natom) {
  qv::bfsiz(basis, 1e-10);
  Points p;
  p.basis = basis;
  p.natom = natom;
  std::vector<double> u(3 * kSphere), w(kSphere);
  qv::sphere(u.data(), w.data(), kSphere);
  std::vector<int32_t> list(natom + 1);
  for (int i = 0; i < natom; ++i)
    for (int j = 0; j < kShells; ++j) {
      double r, wr;
      qv::radq(&r, &wr, kShells, j, kScale);
      int32_t pos = 0;
      qv::grid_nadj(list.data(), &pos, coords, basis->r2max, i, natom, r);
      p.lists.insert(p.lists.end(), list.begin(), list.end());
      for (int k = 0; k < kSphere; ++k)
        for (int c = 0; c < 3; ++c) p.xyz.push_back(coords[3 * i + c] + r * u[3 * k + c]);
    }
  return p;
}

// Orbital basis (0) and fit basis (1), made once.
const Points& points(int which) {
  static Points set[2];
  static bool made = false;
  if (!made) {
    made = true;
    qv::MoleculeBlock* m = qv_bench::caffeine_molecule(QV_CAFFEINE);
    qv::BasisBlock* basis = qv_bench::library_basis(QV_DATA_DIR "/basis.lib", m);
    int32_t nucleus = -1;
    if (qv::master)
      qv::inpbas(QV_DATA_DIR "/basis.lib", "basis2", "Basis2", "Molecule", "Nfit", nullptr, 137.0359895, &nucleus, 0, 0,
                 0, -1);
    qv::BasisBlock* fit = qv::rdbas(1, "Basis2", m);
    set[0] = points_of(basis, m->xyz, m->natom);
    set[1] = points_of(fit, m->xyz, m->natom);
  }
  return set[which];
}

void counters(benchmark::State& state, const Points& p) {
  state.counters["points"] = static_cast<double>(p.count());
  state.counters["s/point"] = benchmark::Counter(
      static_cast<double>(p.count()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// range(0): basis (0 cc-pVDZ, 1 cc-pVDZ-JKFIT); range(1): derivative order.
void BM_bfval(benchmark::State& state) {
  const Points& p = points(static_cast<int>(state.range(0)));
  const int order = static_cast<int>(state.range(1));
  const auto eval = order == 0 ? qv::bfval0 : order == 1 ? qv::bfval1 : qv::bfval2;
  const int nbf = p.basis->nbf;
  std::vector<double> values(static_cast<size_t>(qv::ncomp(order)) * nbf);
  std::vector<int32_t> index(nbf), offsets(p.natom + 1);
  for (auto _ : state) {
    int64_t listed = 0;
    for (int64_t k = 0; k < p.count(); ++k) {
      const int32_t* list = p.lists.data() + (k / kSphere) * (p.natom + 1);
      listed += eval(p.basis, p.xyz.data() + 3 * k, list, values.data(), index.data(), offsets.data());
    }
    benchmark::DoNotOptimize(listed);
    benchmark::DoNotOptimize(values.data());
  }
  counters(state, p);
}
BENCHMARK(BM_bfval)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

// The fitted density of one vector on the fit basis, as the grid
// construction takes it at every trial point.
void BM_bfrho0(benchmark::State& state) {
  const Points& p = points(1);
  std::vector<double> c(p.basis->nbf);
  for (size_t f = 0; f < c.size(); ++f) c[f] = 0.01 * std::sin(0.37 * static_cast<double>(f));
  for (auto _ : state) {
    double sum = 0.0;
    for (int64_t k = 0; k < p.count(); ++k) {
      const int32_t* list = p.lists.data() + (k / kSphere) * (p.natom + 1);
      double rho[2];
      qv::bfrho0(rho, p.basis, p.xyz.data() + 3 * k, list, c.data(), nullptr);
      sum += rho[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  counters(state, p);
}
BENCHMARK(BM_bfrho0)->Unit(benchmark::kMillisecond);

// A walk over points whose fit values the store holds (fit_kept_values), as
// an SCF iteration after its first takes them: per point the fitted density
// and its gradient (grid_d0a), a stand-in for the functional (range(1)
// exponentials of the density), and the potential back (grid_v0a). range(0)
// thousands of points (16 thousand: about 190 MB of kept values, past the
// last-level cache). The first walk, outside the timing, fills the store.
void BM_kept_walk(benchmark::State& state) {
  const Points& p = points(1);
  const int64_t n = std::min<int64_t>(1000 * state.range(0), p.count());
  const int work = static_cast<int>(state.range(1));
  qv::BasisBlock* fit = p.basis;
  const int nbf = fit->nbf;
  std::vector<double> c(nbf), V(nbf, 0.0);
  for (int f = 0; f < nbf; ++f) c[f] = 0.01 * std::sin(0.37 * f);
  qv::XcWalk s = qv::xc_walk_take(p.natom, nbf, qv::ncomp(1));
  auto walk = [&] {
    qv::fit_kept_start(fit, 1, 0, n);
    double sum = 0.0;
    for (int64_t k = 0; k < n; ++k) {
      const int32_t* list = p.lists.data() + (k / kSphere) * (p.natom + 1);
      for (int a = 0; a <= p.natom; ++a) s.list[a] = list[a];
      const qv::FitPointValues v = qv::fit_kept_values(fit, p.xyz.data() + 3 * k, s, 1, k);
      double d[4];
      qv::grid_d0a(d, c.data(), v.values, v.index, 4, v.nv, 1);
      double f[4] = {d[0], d[1], d[2], d[3]};
      for (int j = 0; j < work; ++j) f[0] = std::exp(-std::fabs(f[0]) - 1e-3 * j);
      const double w = 1e-3;
      qv::grid_v0a(f, &w, V.data(), v.values, v.index, 4, v.nv, 1);
      sum += f[0];
    }
    return sum;
  };
  benchmark::DoNotOptimize(walk());
  for (auto _ : state) benchmark::DoNotOptimize(walk());
  qv::arena_free(s.block);
  state.counters["points"] = static_cast<double>(n);
  state.counters["s/point"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_kept_walk)->ArgsProduct({{16}, {0, 20}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return qv_bench::process_main(
      argc, argv, [](int, char**) { qv_bench::open_memory_store(256); },
      [] { std::printf("Basis values on caffeine, cc-pVDZ and cc-pVDZ-JKFIT: %d processes\n", qv::Nproc); });
}
