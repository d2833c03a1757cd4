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

#include "stored_caffeine.hpp"
#include "process_main.hpp"
#include "runtime/message.hpp"
#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/second_quarter.hpp"
#include "integrals/two_electron/two_electron.hpp"

namespace {

using namespace qv;

constexpr double kTau = 1e-10;
int nbf = 0;
int64_t stored = 0;

void setup(int argc, char** argv) {
  const qv_bench::StoredCaffeine c = qv_bench::stored_caffeine(argc, argv, kTau);
  nbf = c.nbf;
  stored = c.stored;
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
