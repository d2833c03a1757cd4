// Speed of the first and second quarter transformations of the stored-
// integral MP2 (RnnnoI: (mu nu|la si) -> (mu nu|la i); RnnooI: -> (mu k|la i)
// and (mu nu|k i)) on a mid-size record: the first `atoms` atoms of caffeine
// (default 10: C4N3O... 140 cc-pVDZ functions; geometry
// shared/data/caffeine.xyz, angstrom), real integrals written by VbbbbI at
// tau = 1e-10, orbitals without structure. A process-group program:
//   bench_mp2_transform [--benchmark_filter=RnnnoI] [caffeine.xyz [atoms]]
//   mpiexec.mpich -n 4 bench_mp2_transform
// The counters give the slices per second and the record's values.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "caffeine.hpp"
#include "process_main.hpp"
#include "control/runtime/message.hpp"
#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/second_quarter.hpp"
#include "integrals/two_electron/two_electron.hpp"

namespace {

using namespace qv;

constexpr double kTau = 1e-10;
int nbf = 0;
int64_t stored = 0;

int64_t tri(int64_t i) { return i * (i + 1) / 2; }

void setup(int argc, char** argv) {
  qv_bench::open_memory_store(3072, uint64_t{1} << 31);
  const char* xyz = argc > 1 ? argv[1] : QV_CAFFEINE;
  const int atoms = argc > 2 ? std::atoi(argv[2]) : 10;
  BasisBlock* b = qv_bench::library_basis(QV_DATA_DIR "/basis.lib", qv_bench::caffeine_molecule(xyz, atoms));
  nbf = b->nbf;
  const int nsh = b->nshell;
  std::vector<double> Q(tri(nsh));
  QffNN(b, Q.data(), kTau);
  mpi_message(Q.data(), static_cast<int64_t>(Q.size()), kMsgDouble, 0, 'b');
  std::vector<int32_t> table(tri(b->natom));
  std::vector<int64_t> blocks(Nproc + 1), values(Nproc + 1);
  Nbbbb(Q.data(), b->fshell, b->satom, table.data(), blocks.data(), values.data(), kTau, nsh, b->natom, 1);
  VbbbbI("VNNNN", b, Q.data(), table.data(), values.data(), blocks.data(), kTau, pair_threshold(Q.data(), tri(nsh), kTau));
  stored = values[Nproc];
  std::vector<double> C(int64_t{nbf} * nbf);
  for (int64_t p = 0; p < nbf; ++p)
    for (int64_t mu = 0; mu < nbf; ++mu) C[mu + nbf * p] = 0.1 * std::sin(0.9 * mu + 1.7 * p + 0.3 * mu * p);
  if (master) disk_write("C", 0, C.data(), 8 * int64_t{nbf} * nbf);
}

// Arg: occupied orbitals transformed.
void BM_RnnnoI(benchmark::State& state) {
  const int no = static_cast<int>(state.range(0));
  for (auto _ : state) {
    RnnnoI("Rnnno", "VNNNN", "C", nbf, 0, no);
    disk_free("Rnnno");
  }
  state.counters["slices/s"] = benchmark::Counter(double(no) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["values"] = double(stored);
}
BENCHMARK(BM_RnnnoI)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RnnooI(benchmark::State& state) {
  const int no = static_cast<int>(state.range(0));
  RnnnoI("Rnnno", "VNNNN", "C", nbf, 0, no);
  for (auto _ : state) {
    RnnooI("Rnono", "Rnnoo", "Rnnno", "C", nbf, 0, no);
    disk_free("Rnnoo");
    disk_free("Rnono");
  }
  disk_free("Rnnno");
  state.counters["slices/s"] = benchmark::Counter(double(no) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RnnooI)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return qv_bench::process_main(argc, argv, setup, [] {
    std::printf("stored-integral MP2 transformations: %d functions, %lld stored values on %d processes\n", nbf,
                static_cast<long long>(stored), Nproc);
  });
}
