// Speed of the one-electron stage on caffeine in cc-pVDZ (24 atoms, 246
// functions; geometry shared/data/caffeine.xyz, angstrom): SbbNN, TbbNN,
// VbbqNN and the gradient drivers SbbxDNN, TbbxDNN, VbbqxDNN with a fixed
// density, and the whole stage (S, T, V and the three gradients). Runs as
// one process or under mpiexec (every process runs the same fixed number of
// iterations, since the drivers are collective; the master reports):
//
//   bench_one_electron [--benchmark_filter=VbbqNN] [caffeine.xyz]
// (default: bench/caffeine.xyz, a copy of the benchmark geometry)
//   mpiexec.mpich -n 4 bench_one_electron
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "caffeine.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "integrals/one_electron/one_electron.hpp"
#include "process_main.hpp"

namespace {

using namespace qv;

constexpr double kThr = 1e-15;

MoleculeBlock* molecule = nullptr;
BasisBlock* basis = nullptr;
std::vector<double> density;

void setup(const char* xyz) {
  basis = qv_bench::caffeine_basis(xyz, QV_DATA_DIR "/basis.lib", &molecule);
  const int64_t N = basis->nbf;
  density.resize(N * (N + 1) / 2);
  for (size_t k = 0; k < density.size(); ++k) density[k] = 0.01 * std::sin(0.37 * static_cast<double>(k));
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

BENCHMARK(BM_SbbNN)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_TbbNN)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_VbbqNN)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SbbxDNN)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_TbbxDNN)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_VbbqxDNN)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Stage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return qv_bench::process_main(
      argc, argv, [](int n, char** args) { setup(n > 1 ? args[1] : QV_CAFFEINE); },
      [] { std::printf("caffeine: %d atoms, %d functions, %d processes\n", basis->natom, basis->nbf, Nproc); });
}
