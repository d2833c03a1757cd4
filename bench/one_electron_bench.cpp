// Speed of the one-electron stage on caffeine in cc-pVDZ (24 atoms, 246
// functions; geometry bench/caffeine.xyz, angstrom): SbbNN, TbbNN,
// VbbqNN and the gradient drivers SbbxDNN, TbbxDNN, VbbqxDNN with a fixed
// density, and the whole stage (S, T, V and the three gradients). Runs as
// one process or under mpiexec (every process runs the same fixed number of
// iterations, since the drivers are collective; the master reports).
//
// When libint2 is installed (libint2-dev) and the run is one process, its
// one-body engines (overlap, kinetic, nuclear attraction of the 24 nuclei;
// precision 1e-15, one call per unique contracted shell pair, general
// contractions split into segmented shells) build the same three matrices,
// timed only after they agree with ours (largest difference printed): a
// yardstick of this program only, nothing else links it.
//
//   bench_one_electron [--benchmark_filter=VbbqNN] [caffeine.xyz]
// (default: bench/caffeine.xyz, a copy of the benchmark geometry)
//   mpiexec.mpich -n 4 bench_one_electron
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "caffeine.hpp"
#include "runtime/process.hpp"
#ifdef QV_BENCH_LIBINT2
#include <algorithm>
#include <array>
#include <utility>

#include "eri_classes.hpp"
#endif
#include "integrals/one_electron/one_electron.hpp"
#include "process_main.hpp"
#include "runtime/record_store.hpp"

namespace {

using namespace qv;

constexpr double kThr = 1e-15;

MoleculeBlock* molecule = nullptr;
BasisBlock* basis = nullptr;
std::vector<double> density;

void setup(const char* xyz) {
  basis = qv_bench::caffeine_basis(xyz, QV_DATA_DIR "/basis.lib", &molecule);
  density = qv_bench::model_density(int64_t{basis->nbf} * (basis->nbf + 1) / 2);
}

int64_t packed() { return int64_t{basis->nbf} * (basis->nbf + 1) / 2; }

void BM_SbbNN(benchmark::State& state) {
  std::vector<double> S(packed());
  for (auto _ : state) SbbNN(S.data(), basis, kThr);
}
void BM_TbbNN(benchmark::State& state) {
  std::vector<double> T(packed());
  for (auto _ : state) TbbNN(T.data(), basis, kThr);
}
void BM_VbbqNN(benchmark::State& state) {
  std::vector<double> V(packed(), 0.0);
  for (auto _ : state) VbbqNN(V.data(), basis, molecule, kThr);
}
void BM_SbbxDNN(benchmark::State& state) {
  std::vector<double> g(3 * basis->natom, 0.0);
  for (auto _ : state) SbbxDNN(g.data(), density.data(), basis, kThr);
}
void BM_TbbxDNN(benchmark::State& state) {
  std::vector<double> g(3 * basis->natom, 0.0);
  for (auto _ : state) TbbxDNN(g.data(), density.data(), basis, kThr);
}
void BM_VbbqxDNN(benchmark::State& state) {
  std::vector<double> g(3 * basis->natom, 0.0), gn(3 * basis->natom, 0.0);
  for (auto _ : state) VbbqxDNN(g.data(), gn.data(), density.data(), basis, molecule, kThr);
}
// The one-electron stage of an SCF with its gradient.
void BM_Stage(benchmark::State& state) {
  std::vector<double> S(packed()), T(packed()), g(3 * basis->natom, 0.0), gn(3 * basis->natom, 0.0);
  for (auto _ : state) {
    SbbNN(S.data(), basis, kThr);
    TbbNN(T.data(), basis, kThr);
    VbbqNN(T.data(), basis, molecule, kThr);
    Enn(g.data(), nullptr, molecule->xyz, molecule->charge, molecule->natom);
    SbbxDNN(g.data(), density.data(), basis, kThr);
    TbbxDNN(g.data(), density.data(), basis, kThr);
    VbbqxDNN(g.data(), gn.data(), density.data(), basis, molecule, kThr);
  }
}

#ifdef QV_BENCH_LIBINT2
// Our shells as libint2 shells (atom by atom, l ascending, as our functions
// run) and the first of our functions of each.
std::vector<libint2::Shell> lshells;
std::vector<int64_t> lfirst;

// The packed matrix (our function order) of one libint2 one-body engine over
// the unique shell pairs.
void libint_matrix(libint2::Engine& e, double* P) {
  const auto& buf = e.results();
  for (size_t a = 0; a < lshells.size(); ++a)
    for (size_t b = 0; b <= a; ++b) {
      e.compute(lshells[a], lshells[b]);
      const int la = lshells[a].contr[0].l, lb = lshells[b].contr[0].l, nb = 2 * lb + 1;
      for (int i = 0; i < 2 * la + 1; ++i)
        for (int j = 0; j < nb; ++j) {
          const int64_t I = lfirst[a] + i, J = lfirst[b] + j;
          if (J > I) continue;
          const double v = buf[0] == nullptr ? 0.0 : buf[0][eri_classes::libint_index(la, i) * nb + eri_classes::libint_index(lb, j)];
          P[I * (I + 1) / 2 + J] = v;
        }
    }
}

struct LibintEngines {
  libint2::Engine S, T, V;
};
LibintEngines* engines = nullptr;

void BM_Libint2(benchmark::State& state, libint2::Engine* e) {
  std::vector<double> P(packed());
  for (auto _ : state) libint_matrix(*e, P.data());
}

void BM_Libint2Matrices(benchmark::State& state) {
  std::vector<double> P(packed());
  for (auto _ : state) {
    libint_matrix(engines->S, P.data());
    libint_matrix(engines->T, P.data());
    libint_matrix(engines->V, P.data());
  }
}

// The engines, a check of their matrices against ours, and their runs.
void libint_peer() {
  libint2::initialize();
  size_t nprim = 0;
  int lmax = 0;
  for (int a = 0; a < basis->natom; ++a) {
    const AtomicBasisBlock* b = basis->atoms[a];
    for (int l = 0; l <= b->lmax; ++l)
      for (const libint2::Shell& sh : eri_classes::to_libint(b, basis->xyz + 3 * a, l)) {
        lfirst.push_back(lshells.empty() ? 0 : lfirst.back() + 2 * lshells.back().contr[0].l + 1);
        lshells.push_back(sh);
        nprim = std::max(nprim, sh.nprim());
        lmax = std::max(lmax, l);
      }
  }
  std::vector<std::pair<double, std::array<double, 3>>> q;
  for (int i = 0; i < molecule->natom; ++i)
    q.push_back({molecule->charge[i], {molecule->xyz[3 * i], molecule->xyz[3 * i + 1], molecule->xyz[3 * i + 2]}});
  engines = new LibintEngines{libint2::Engine(libint2::Operator::overlap, nprim, lmax, 0, kThr),
                              libint2::Engine(libint2::Operator::kinetic, nprim, lmax, 0, kThr),
                              libint2::Engine(libint2::Operator::nuclear, nprim, lmax, 0, kThr)};
  engines->V.set_params(q);
  std::vector<double> ours(packed()), theirs(packed());
  double worst = 0.0;
  for (int m = 0; m < 3; ++m) {
    std::fill(ours.begin(), ours.end(), 0.0);
    if (m == 0) SbbNN(ours.data(), basis, kThr);
    if (m == 1) TbbNN(ours.data(), basis, kThr);
    if (m == 2) VbbqNN(ours.data(), basis, molecule, kThr);
    libint_matrix(m == 0 ? engines->S : m == 1 ? engines->T : engines->V, theirs.data());
    for (size_t k = 0; k < ours.size(); ++k) worst = std::max(worst, std::fabs(ours[k] - theirs[k]));
  }
  std::printf("libint2 %s one-body engines: S, T and V differ from ours by at most %.1e\n", LIBINT_VERSION, worst);
  if (worst > 1e-10) {
    std::printf("libint2: values differ; not timed\n");
    return;
  }
  benchmark::RegisterBenchmark("BM_Libint2S", BM_Libint2, &engines->S)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
  benchmark::RegisterBenchmark("BM_Libint2T", BM_Libint2, &engines->T)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
  benchmark::RegisterBenchmark("BM_Libint2V", BM_Libint2, &engines->V)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
  benchmark::RegisterBenchmark("BM_Libint2Matrices", BM_Libint2Matrices)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
}
#endif

// Ours for the same three matrices as BM_Libint2Matrices.
void BM_Matrices(benchmark::State& state) {
  std::vector<double> S(packed()), T(packed());
  for (auto _ : state) {
    SbbNN(S.data(), basis, kThr);
    TbbNN(T.data(), basis, kThr);
    VbbqNN(T.data(), basis, molecule, kThr);
  }
}

BENCHMARK(BM_SbbNN)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_TbbNN)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_VbbqNN)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SbbxDNN)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_TbbxDNN)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_VbbqxDNN)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Stage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Matrices)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return qv_bench::process_main(
      argc, argv,
      [](int n, char** args) {
        setup(n > 1 ? args[1] : QV_CAFFEINE);
#ifdef QV_BENCH_LIBINT2
        if (Nproc == 1) libint_peer();
#endif
      },
      [] { std::printf("caffeine: %d atoms, %d functions, %d processes\n", basis->natom, basis->nbf, Nproc); });
}
