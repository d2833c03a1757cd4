// Molecular grids with the def2-SVP basis at the default accuracy (1e-8 fine,
// 1e-5 coarse, analytic partition): construction plus fine weights
// (gridKbb + gridWbb), and one pass over the fine grid integrating rho and
// rho^(4/3) from a density matrix (basis values with gradients, density and
// gradient at every point), and the exchange-correlation energy with the
// Kohn-Sham matrix of one SCF iteration (gridFbb, restricted) for a local
// (VWN: Slater and VWN3) and a gradient-corrected (PBE) functional, and the
// fitted-density walk of gridVa with and without its kept values (one vector,
// and two of separate spins), and the response walks of gridV1a and gridU1a
// on their kept kernel blocks. Benzene
// and caffeine (bench/caffeine.xyz, or the file QV_XYZ names); the counters
// give the points and the time per point. The peer figures and how they were
// taken are in bench/README.md.
//
//   bench_grid --benchmark_filter=Build
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "dft/xc/functional_names.hpp"
#include "dft/grids/basis_values.hpp"
#include "dft/grids/density_kernels.hpp"
#include "dft/grids/fitted_xc.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/lebedev.hpp"
#include "dft/grids/orbital_grid.hpp"
#include "dft/grids/orbital_xc.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/radial.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "caffeine.hpp"
#include "process_main.hpp"

namespace {

constexpr double kBohr = 0.529177210903;  // angstrom per bohr (CODATA 2018)

struct Atom {
  int z;
  double x, y, z_;  // angstrom
};

std::vector<Atom> benzene() {
  std::vector<Atom> a;
  for (int k = 0; k < 6; ++k) a.push_back({6, 1.39 * std::cos(k * M_PI / 3), 1.39 * std::sin(k * M_PI / 3), 0.0});
  for (int k = 0; k < 6; ++k) a.push_back({1, 2.48 * std::cos(k * M_PI / 3), 2.48 * std::sin(k * M_PI / 3), 0.0});
  return a;
}

std::vector<Atom> caffeine() {
  std::vector<Atom> a;
  // QV_XYZ names another molecule of C, H, N and O (xyz file, angstrom).
  const char* path = std::getenv("QV_XYZ");
  FILE* f = std::fopen(path != nullptr ? path : QV_BENCH_DIR "/caffeine.xyz", "r");
  if (f == nullptr) return a;
  char line[256], sym[8];
  std::fgets(line, sizeof line, f);
  std::fgets(line, sizeof line, f);
  double x, y, z;
  while (std::fscanf(f, "%7s %lf %lf %lf", sym, &x, &y, &z) == 4)
    a.push_back({sym[0] == 'H' ? 1 : sym[0] == 'C' ? 6 : sym[0] == 'N' ? 7 : 8, x, y, z});
  std::fclose(f);
  return a;
}

// The records of one molecule and its grid.
struct Setup {
  qv::MoleculeBlock* mol;
  qv::BasisBlock* basis;
  qv::GridBlock* grid;
  std::vector<double> D;
};

// Writes the records of molecule `which` once (names suffixed with it, so
// that both molecules live in the one store); every call reads a fresh Grid
// of the default input, as the grid input group writes it.
Setup prepare(int which) {
  static bool written[2] = {false, false};
  char molecule[16], basis[16], nbasis[16], grid[16];
  std::snprintf(molecule, sizeof molecule, "Molecule%d", which);
  std::snprintf(basis, sizeof basis, "Basis%d", which);
  std::snprintf(nbasis, sizeof nbasis, "Nbasis%d", which);
  std::snprintf(grid, sizeof grid, "Grid%d", which);
  if (!written[which]) {
    written[which] = true;
    const std::vector<Atom> atoms = which == 0 ? benzene() : caffeine();
    const int n = static_cast<int>(atoms.size());
    auto* e = qv::arena_alloc<qv::AtomEntry>(n);
    std::memset(e, 0, n * sizeof *e);
    for (int i = 0; i < n; ++i) {
      e[i].xyz[0] = atoms[i].x / kBohr;
      e[i].xyz[1] = atoms[i].y / kBohr;
      e[i].xyz[2] = atoms[i].z_ / kBohr;
      e[i].z = atoms[i].z;
      e[i].fragmult = 1;
      for (int s = 0; s < qv::kMolMaxBond; ++s) e[i].bonds[s] = -1;
    }
    qv::MoleculeBlock* m = qv::mol_conv(e, n, n);
    qv::wrmol(molecule, m);
    qv::arena_free(e);
    int32_t nucleus = -1;
    qv::inpbas(QV_DATA_DIR "/basis.lib", "basis", basis, molecule, nbasis, nullptr, 137.0359895, &nucleus, 0, 0, 0,
               -1);
    static const int32_t degree[qv::kGridLevels] = {7,  11, 17, 23, 29, 35,  41,  47,  53,  59,  65,
                                                    71, 77, 83, 89, 95, 101, 107, 113, 119, 125, 131};
    std::vector<int32_t> nr(n), natpt(2 * n), pairs;
    std::vector<double> axes(9 * n, 0.0), rscale(n, 5.0);
    for (int i = 0; i < n; ++i) {
      nr[i] = atoms[i].z <= 2 ? 56 : 64;
      for (int j = 0; j < nr[i]; ++j) {
        pairs.push_back(1202);
        pairs.push_back(302);
      }
    }
    std::vector<int32_t*> shell(n);
    for (int i = 0, first = 0; i < n; first += nr[i], ++i) shell[i] = pairs.data() + 2 * first;
    qv::GridBlock g{};
    g.accuracy[0] = 1e-8;
    g.accuracy[1] = 1e-5;
    g.cutoff[0] = 1e-10;
    g.cutoff[1] = 1e-7;
    g.type = -1;
    g.natom = n;
    g.nshell = static_cast<int32_t>(pairs.size() / 2);
    g.ngrid[0] = g.ngrid[1] = 5810 * g.nshell;
    for (int l = 0; l < qv::kGridLevels; ++l) {
      g.degree[l] = degree[l];
      g.npoint[l] = qv::nsphere(degree[l]);
    }
    g.nlevel = qv::kGridLevels;
    g.use43 = 1;
    g.nr = nr.data();
    g.axes = axes.data();
    g.rscale = rscale.data();
    g.shell = shell.data();
    g.natpt = natpt.data();
    qv::wrgrid(grid, &g);
  }
  Setup s;
  s.mol = qv::rdmol(1, molecule);
  s.basis = qv::rdbas(1, basis, s.mol);
  s.grid = qv::rdgrid(1, grid);
  // A density matrix with the basis's sparsity: 0.1 on the diagonal, small
  // couplings inside each atom.
  const int nbf = s.basis->nbf;
  s.D.assign(static_cast<size_t>(nbf) * (nbf + 1) / 2, 0.0);
  for (int i = 0; i < nbf; ++i)
    for (int j = 0; j <= i; ++j) s.D[static_cast<size_t>(i) * (i + 1) / 2 + j] = i == j ? 0.1 : 0.01 / (1 + i - j);
  return s;
}

qv::FunctionalDescriptor slater() {
  qv::FunctionalDescriptor f{};
  f.zero[0] = 7.62939453125e-06;
  f.rho_floor = qv::kRhoFloor;
  qv::xcname(&f, "S");
  return f;
}

// Silences stdout (the construction lines) while alive.
struct Quiet {
  int saved;
  Quiet() {
    std::fflush(stdout);
    saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~Quiet() {
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
  }
};

void BM_Build(benchmark::State& state) {
  Setup s = prepare(static_cast<int>(state.range(0)));
  std::vector<double> W;
  Quiet quiet;
  for (auto _ : state) {
    qv::gridKbb(s.basis, s.grid, s.D.data(), s.D.data(), 1, 1, slater());
    W.resize(s.grid->ngrid[0]);
    qv::gridWbb(W.data(), nullptr, nullptr, s.basis, s.grid, 1);
    benchmark::DoNotOptimize(W.data());
  }
  state.counters["points"] = static_cast<double>(s.grid->ngrid[0]);
  state.counters["s/point"] =
      benchmark::Counter(static_cast<double>(s.grid->ngrid[0]), benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
}
BENCHMARK(BM_Build)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Integrate(benchmark::State& state) {
  Setup s = prepare(static_cast<int>(state.range(0)));
  {
    Quiet quiet;
    qv::gridKbb(s.basis, s.grid, s.D.data(), s.D.data(), 1, 1, slater());
  }
  const qv::GridBlock* g = s.grid;
  std::vector<double> W(g->ngrid[0]), X(3 * static_cast<size_t>(g->ngrid[0]));
  qv::gridWbb(W.data(), X.data(), nullptr, s.basis, g, 1);
  qv::bfsiz(s.basis, g->cutoff[0]);
  const int nbf = s.basis->nbf, natom = g->natom;
  std::vector<double> values(4 * static_cast<size_t>(nbf));
  std::vector<int32_t> index(nbf), offs(natom + 1), list(natom + 1);
  double rho_sum = 0.0, x_sum = 0.0;
  for (auto _ : state) {
    rho_sum = x_sum = 0.0;
    int64_t k = 0;
    for (int i = 0; i < natom; ++i)
      for (int j = 0; j < g->nr[i]; ++j) {
        double r, wr;
        qv::radq(&r, &wr, g->nr[i], j, g->rscale[i]);
        int32_t pos;
        qv::grid_nadj(list.data(), &pos, s.mol->xyz, s.basis->r2max, i, natom, r);
        for (int p = 0; p < g->shell[i][2 * j]; ++p, ++k) {
          const int n = qv::bfval1(s.basis, X.data() + 3 * k, list.data(), values.data(), index.data(), offs.data());
          double d[4];
          qv::grid_D1bbNN(d, s.D.data(), values.data(), index.data(), 4, n);
          rho_sum += W[k] * d[0];
          x_sum += W[k] * std::cbrt(d[0]) * d[0];
        }
      }
    benchmark::DoNotOptimize(rho_sum);
    benchmark::DoNotOptimize(x_sum);
  }
  state.counters["points"] = static_cast<double>(g->ngrid[0]);
  state.counters["s/point"] = benchmark::Counter(static_cast<double>(g->ngrid[0]),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  state.counters["electrons"] = rho_sum;
}
BENCHMARK(BM_Integrate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

qv::FunctionalDescriptor named(const char* name) {
  qv::FunctionalDescriptor f{};
  f.zero[0] = 7.62939453125e-06;
  f.rho_floor = qv::kRhoFloor;
  qv::xcname(&f, name);
  return f;
}

// range(0): molecule (0 benzene, 1 caffeine); range(1): 0 VWN, 1 PBE.
void BM_XcMatrix(benchmark::State& state) {
  Setup s = prepare(static_cast<int>(state.range(0)));
  {
    Quiet quiet;
    qv::gridKbb(s.basis, s.grid, s.D.data(), s.D.data(), 1, 1, slater());
  }
  std::vector<double> W(s.grid->ngrid[0]), F(s.D.size());
  qv::gridWbb(W.data(), nullptr, nullptr, s.basis, s.grid, 1);
  const qv::FunctionalDescriptor f = named(state.range(1) == 0 ? "VWN" : "PBE");
  double e[3];
  for (auto _ : state) {
    qv::gridFbb(e, F.data(), F.data(), s.D.data(), s.D.data(), s.basis, s.grid, W.data(), f, 1, 1);
    benchmark::DoNotOptimize(F.data());
  }
  state.counters["points"] = static_cast<double>(s.grid->ngrid[0]);
  state.counters["s/point"] = benchmark::Counter(static_cast<double>(s.grid->ngrid[0]),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  state.counters["Exc"] = e[0] + e[1] + e[2];
}
BENCHMARK(BM_XcMatrix)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

// gridVa, the walk of a fitted-density SCF iteration (PBE), with the def2-SVP
// functions standing in for a fit set and a density of each atom's first
// function: range(1) 0 repeats the walk over one structure (every walk after
// the first takes the values kept from it), 1 moves the first atom by 1e-9
// bohr and back between walks (every walk forms its values).
void BM_FittedXc(benchmark::State& state) {
  Setup s = prepare(static_cast<int>(state.range(0)));
  {
    Quiet quiet;
    qv::gridKbb(s.basis, s.grid, s.D.data(), s.D.data(), 1, 1, slater());
  }
  std::vector<double> W(s.grid->ngrid[0]);
  qv::gridWbb(W.data(), nullptr, nullptr, s.basis, s.grid, 1);
  const int nfit = s.basis->nbf;
  std::vector<double> c(nfit, 0.0), va(nfit), vb(nfit);
  for (int A = 0; A < s.grid->natom; ++A) c[s.basis->fatom[A]] = 1.0;
  const qv::FunctionalDescriptor f = named("PBE");
  const double x0 = s.mol->xyz[0];
  double ee[3];
  int64_t calls = 0;
  for (auto _ : state) {
    if (state.range(1) != 0) s.mol->xyz[0] = ++calls % 2 == 0 ? x0 : x0 + 1e-9;
    qv::gridVa(s.mol, s.basis, s.grid, W.data(), c.data(), c.data(), va.data(), vb.data(), ee, f, 1, 1, 1);
    benchmark::DoNotOptimize(va.data());
  }
  s.mol->xyz[0] = x0;
  state.counters["points"] = static_cast<double>(s.grid->ngrid[0]);
  state.counters["s/point"] = benchmark::Counter(static_cast<double>(s.grid->ngrid[0]),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  state.counters["Exc"] = ee[0] + ee[1] + ee[2];
}
BENCHMARK(BM_FittedXc)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

// gridVa on two vectors of separate spins (as the open-shell singlet's mixed
// and triplet densities), on the values kept from a first walk: range(0) the
// molecule, range(1) 0 PBE, 1 VWN.
void BM_FittedXcPair(benchmark::State& state) {
  Setup s = prepare(static_cast<int>(state.range(0)));
  {
    Quiet quiet;
    qv::gridKbb(s.basis, s.grid, s.D.data(), s.D.data(), 1, 1, slater());
  }
  std::vector<double> W(s.grid->ngrid[0]);
  qv::gridWbb(W.data(), nullptr, nullptr, s.basis, s.grid, 1);
  const int nfit = s.basis->nbf;
  std::vector<double> ca(2 * nfit, 0.0), cb(2 * nfit, 0.0), va(2 * nfit), vb(2 * nfit);
  for (int A = 0; A < s.grid->natom; ++A) {
    const int f = s.basis->fatom[A];
    ca[f] = 0.6;
    cb[f] = 0.4;
    ca[nfit + f] = 0.5;
    cb[nfit + f] = 0.5;
  }
  const qv::FunctionalDescriptor f = named(state.range(1) != 0 ? "VWN" : "PBE");
  double ee[6];
  const auto walk = [&] {
    qv::gridVa(s.mol, s.basis, s.grid, W.data(), ca.data(), cb.data(), va.data(), vb.data(), ee, f, 2, 0, 1);
  };
  walk();  // forms and keeps the values the timed calls take
  for (auto _ : state) {
    walk();
    benchmark::DoNotOptimize(va.data());
  }
  state.counters["points"] = static_cast<double>(s.grid->ngrid[0]);
  state.counters["s/point"] = benchmark::Counter(static_cast<double>(s.grid->ngrid[0]),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  state.counters["Exc"] = ee[0] + ee[1] + ee[2] + ee[3] + ee[4] + ee[5];
}
BENCHMARK(BM_FittedXcPair)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

// gridV1a and gridU1a, the response walks of a fitted density (one
// perturbation, closed shell) as a response solver calls them again and
// again on one reference: every call after the first takes the values and
// the reference's kernel blocks kept from it. range(0) the molecule,
// range(1) 0 PBE (gradient level), 1 VWN (values alone), range(2) 0 the
// second derivatives (gridV1a), 1 the third (gridU1a).
void BM_FittedResponse(benchmark::State& state) {
  Setup s = prepare(static_cast<int>(state.range(0)));
  {
    Quiet quiet;
    qv::gridKbb(s.basis, s.grid, s.D.data(), s.D.data(), 1, 1, slater());
  }
  std::vector<double> W(s.grid->ngrid[0]);
  qv::gridWbb(W.data(), nullptr, nullptr, s.basis, s.grid, 1);
  const int nfit = s.basis->nbf;
  std::vector<double> c(nfit, 0.0), x(nfit), outA(nfit), outB(nfit);
  for (int A = 0; A < s.grid->natom; ++A) c[s.basis->fatom[A]] = 1.0;
  for (int k = 0; k < nfit; ++k) x[k] = 1e-3 * (1 + k % 7);
  const qv::FunctionalDescriptor f = named(state.range(1) != 0 ? "VWN" : "PBE");
  const bool third = state.range(2) != 0;
  const auto walk = [&] {
    if (third)
      qv::gridU1a(s.mol, s.basis, s.grid, W.data(), c.data(), c.data(), x.data(), x.data(), outA.data(), outB.data(),
                  f, 1, 1, 1, 1);
    else
      qv::gridV1a(s.mol, s.basis, s.grid, W.data(), c.data(), c.data(), x.data(), x.data(), outA.data(), outB.data(),
                  f, 1, 1, 1, 1);
  };
  walk();  // forms and keeps what the timed calls take
  for (auto _ : state) {
    walk();
    benchmark::DoNotOptimize(outA.data());
  }
  state.counters["points"] = static_cast<double>(s.grid->ngrid[0]);
  state.counters["s/point"] = benchmark::Counter(static_cast<double>(s.grid->ngrid[0]),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  double sum = 0.0;
  for (double v : outA) sum += v;
  state.counters["sum"] = sum;
}
BENCHMARK(BM_FittedResponse)
    ->Args({0, 0, 0})
    ->Args({0, 0, 1})
    ->Args({0, 1, 0})
    ->Args({0, 1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return qv_bench::process_main(
      argc, argv, [](int, char**) { qv_bench::open_memory_store(256); },
      [] { std::printf("Molecular grids, def2-SVP: %d processes\n", qv::Nproc); });
}
