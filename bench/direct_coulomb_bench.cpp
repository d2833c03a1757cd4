// Speed of the direct Coulomb drivers on caffeine in cc-pVDZ (24 atoms, 246
// functions; geometry shared/data/caffeine.xyz, angstrom): one JbbNN and one
// FJbbNN build and one JbbxDNN gradient for a fixed density, threshold
// 1e-10 as a direct SCF would pass. Runs as one process or under mpiexec
// (every process runs the same fixed number of iterations, since the
// drivers are collective; the master reports):
//
//   bench_direct_coulomb [--benchmark_filter=JbbNN] [caffeine.xyz]
//   mpiexec.mpich -n 8 bench_direct_coulomb
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "caffeine.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "integrals/two_electron/direct_coulomb.hpp"

namespace {

using namespace qv;

constexpr double kThr = 1e-10;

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

void BM_JbbNN(benchmark::State& state) {
  std::vector<double> J(packed(), 0.0);
  for (auto _ : state) JbbNN(J.data(), density.data(), basis, 1, kThr);
}
void BM_FJbbNN(benchmark::State& state) {
  std::vector<double> J(packed(), 0.0);
  for (auto _ : state) FJbbNN(J.data(), density.data(), basis, 1, kThr);
}
void BM_JbbxDNN(benchmark::State& state) {
  std::vector<double> g(3 * basis->natom, 0.0);
  for (auto _ : state) JbbxDNN(g.data(), density.data(), basis, kThr);
}

BENCHMARK(BM_JbbNN)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FJbbNN)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_JbbxDNN)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

class Silent : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  beginp(&argc, &argv);
  benchmark::Initialize(&argc, argv);
  setup(argc > 1 ? argv[1] : QV_CAFFEINE);
  if (master) {
    std::printf("caffeine: %d atoms, %d functions, %d processes\n", basis->natom, basis->nbf, Nproc);
    benchmark::RunSpecifiedBenchmarks();
  } else {
    Silent silent;
    benchmark::RunSpecifiedBenchmarks(&silent);
  }
  disk_close();
  endp();
  return 0;
}
